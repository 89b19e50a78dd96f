// refpage.h: the class reference data inside the application: which of a
// class's messages are documented and in what order, the names types have
// on a reference page, the name a class's help is filed under, the list
// searches the reference pages use, and the module's start-up and shutdown.
#pragma once

#include "kiv/kernel.h"
#include "kiv/refpage.h"
#include "kiv/xmltree.h"

extern "C" {

// Bits of object_refpage_messlist.
enum {
    REFPAGE_MESSLIST_STRICT = 0x1,        // strict filtering of ordinary entries
    REFPAGE_MESSLIST_BRX = 0x2,           // the video family's rules
    REFPAGE_MESSLIST_NOTCALLABLE = 0x4,   // entries no message reaches are considered
    REFPAGE_MESSLIST_BRXSPECIAL = 0x8,    // the family's special selectors are kept
    REFPAGE_MESSLIST_GROUPRULE = 0x10,    // drawing and group selectors follow 0x40
    REFPAGE_MESSLIST_CLEARRULE = 0x20,    // "clear" and "bang" follow 0x80
    REFPAGE_MESSLIST_KEEPGROUP = 0x40,
    REFPAGE_MESSLIST_KEEPCLEAR = 0x80,
    REFPAGE_MESSLIST_SPECIALONLY = 0x100
};

// A merged page's node: its path (parent path, "/", key) and its element.
typedef struct _refpage_node {
    t_symbol* path;
    t_object* element;
} t_refpage_node;

// Adds the documentable messages among entries[1 .. count-1] to *out (made
// when null; it holds the class's own entries, never copies, and does not
// own them). 0, or -1 with *out untouched without entries, result or count.
long object_refpage_messlist(t_class* c, t_object* x, t_messlist* entries, long count,
                             t_linklist** out, long flags);
// True when an ordinary entry is not to be documented.
long object_refpage_filter_message(t_object* x, t_messlist* entry, long strict);
// "(MIDI)", "(mouse)" or "(drag)" for the selectors listed under them, else
// the selector.
t_symbol* object_refpage_mess2sym(t_symbol* selector);
long object_refpage_mess_can_have_args(t_symbol* name);
t_symbol* object_refpage_argtype2sym(long code);
t_symbol* object_refpage_attr2kivtype(t_symbol* type);
// List-sort comparisons: of two message entries (bang, int, float, list and
// anything first, the rest by name) and of two dictionary entries by key.
long object_refpage_messlist_sort(void* a, void* b);
long object_refpage_sort_bykey(void* a, void* b);
// The names of a class's attribute table (a new array, the caller frees it),
// when the class takes attribute messages; otherwise nothing is written. 0.
t_kiv_err class_attr_getnames(t_class* c, long* count, t_symbol*** names);
// Class-info lookups: always null in this edition.
t_dictionary* object_refpage_get_class_info_fromclassname_ex(t_symbol* name_space,
                                                              t_symbol* classname);
t_dictionary* object_refpage_get_fallback_dictionary_item(t_object* x, t_symbol* kind,
                                                          t_symbol* name);
// The help file name of an object: this edition knows none, so the buffer
// stays as it was.
void object_gethelpfilename(t_object* x, char* name);
// The name an object's help and reference are filed under: the name table's
// help name, else "patcher" for "jpatcher", else the name itself.
t_symbol* object_refpage_objname2objname(t_symbol* name);
// ---- reading pages ----

// The class-info dictionary of the page "NAME.kivref.xml" (the name mapped
// through object_refpage_objname2objname) found on the search path; null when
// it cannot be read or has no root. The caller owns it.
t_dictionary* object_refpage_getdictionary(t_symbol* name);
// The same for a page held in memory, which is read under the same limits.
t_dictionary* object_refpage_getdictionary_frombuffer(const char* text, long length);
// Reads a reference page from a file found on the search path, or from
// bytes, refusing document type declarations. 0 or an error (posted).
t_kiv_err object_refpage_read(t_xmltree_document* doc, const char* filename);
t_kiv_err object_refpage_read_frombuffer(t_xmltree_document* doc, const char* text,
                                         long length);
// The class-info dictionary of a read page, or null without a root.
t_dictionary* object_refpage_dictionary_fromdocument(t_xmltree_document* doc);
// A new block (sysmem_freeptr) with an element's plain text (raw 0) or its
// mark-up (raw non-zero), *length set to its size with the NUL; null when
// the text is empty or holds the placeholder.
char* object_refpage_xmltree_text_fromelement(t_xmltree_element* e, long* length, long raw);
// The two passes of each: the length pass bounds what the writing pass
// writes from position on; both answer the new position.
long object_refpage_xmltree_text_length(t_xmltree_node* x);
long object_refpage_xmltree_text_fromnode(t_xmltree_node* x, char* text, long position);
long object_refpage_xmltree_rawtext_length(t_xmltree_node* x);
long object_refpage_xmltree_rawtext_fromnode(t_xmltree_node* x, char* text, long position);
// The argument dictionary of an arglist's children (first child given),
// made into *result when null. 0.
long object_refpage_getdictionary_args(t_xmltree_node* first, t_dictionary** result);
long object_refpage_getdictionary_doargs(t_xmltree_node* first, t_dictionary* result,
                                         long* index);
// Appends the search text of a node and its descendants to *buffer (made
// when null, grown as needed, always terminated) and answers the new
// position; with want_title, a page's title goes to *title (a new block).
long object_refpage_text_from_node(t_xmltree_node* x, char** buffer, long position,
                                   char** title, long want_title);
long object_refpage_text_from_node_append(char** buffer, long position, const char* text,
                                          long length);

// ---- merging ----

// Appends a record (t_refpage_node, sysmem) for every element below x.
void object_refpage_xmltree_to_nodelist(t_xmltree_node* x, t_linklist* list, const char* prefix);
void object_refpage_nodelist_free(t_linklist* list);
long object_refpage_merge(t_xmltree_document* generated, t_xmltree_document* edits);
t_xmltree_node* object_refpage_xmltree_clone(t_xmltree_document* doc, t_xmltree_node* x);
void object_refpage_replace_node(t_xmltree_document* edits, t_xmltree_document* generated,
                                 t_symbol* name, long insert);
void object_refpage_replace_node_multiple(t_xmltree_document* edits,
                                          t_xmltree_document* generated, t_symbol* name);
void object_refpage_manual_merge(short source_folder, short target_folder,
                                 const char* source_name, const char* target_name, long rewrite);
// Writes a page in reference-page style as NAME in a folder, replacing what
// was there only once the page is whole. 0, or an error (posted).
t_kiv_err object_refpage_write(t_xmltree_document* doc, short folder, const char* name);
// Adds the object database's categories of a name to the page's metadata
// list as "tag" entries; answers how many there were.
long object_refpage_insert_finderdata(t_xmltree_document* doc, t_symbol* name);
// The video family's group pages, read on first need: which 0 the matrix
// operators' page, 1 the 3D objects' page. Null lists when it cannot be read.
void object_refpage_grouppage(long which, t_linklist** methods, t_linklist** attributes);

// ---- generating pages ----

// Fills a document with the page of a class (instance and box may be null;
// the name "jbox" makes the box base's page). 0, or -1 without class or
// document.
long object_refpage_generate(t_class* c, t_object* x, t_object* box, t_symbol* name,
                             t_xmltree_document* doc, long merging);
// Generates, merges the edits page from the edits folder when merging and
// one is there, and writes the page to the output folder.
long object_refpage_genprep(t_object* patcher, t_class* c, t_object* x, t_object* box,
                            t_symbol* name, short editsfolder, short outputfolder, long merging);
t_xmltree_node* object_refpage_attributelist(t_class* c, t_object* x, t_xmltree_document* doc,
                                             t_xmltree_node* parent, long boxpage, long flags);
long object_refpage_sortchildnodes(void* a, void* b);
// The class of the object a box made from that text holds, else the "box"
// class named arg; the box is freed.
t_class* object_refpage_resolve_class(t_object* patcher, const char* text, t_symbol* arg);
// Generates the page of one name in the hidden patcher (errors posted).
void object_refpage_fromname(t_object* patcher, t_symbol* name, short editsfolder,
                             short outputfolder, long merging);
// The pages of every name of a list, of the built-in classes or of a folder
// of externals; folders missing are asked for.
void object_refpage_fromlist(void* unused, long ac, t_atom* av);
void object_refpage_fromfolder(void* unused, long kind, long merging, const char* editspath,
                               const char* outputpath);
// Frees the hidden patcher handed as the one object atom.
void object_refpage_kill_jpatcher(void* unused, t_symbol* s, long ac, t_atom* av);
// Element operations: each finds the element (or comment) before adding one.
t_xmltree_node* object_refpage_addelement(t_xmltree_document* doc, t_xmltree_node* parent,
                                          t_symbol* name);
t_xmltree_node* object_refpage_addelement_nameattr(t_xmltree_document* doc,
                                                   t_xmltree_node* parent, t_symbol* name,
                                                   t_symbol* key);
t_xmltree_node* object_refpage_addelement_idattr(t_xmltree_document* doc, t_xmltree_node* parent,
                                                 t_symbol* name, t_symbol* key);
t_xmltree_node* object_refpage_addtext(t_xmltree_document* doc, t_xmltree_node* parent,
                                       t_symbol* name, const char* text);
t_xmltree_node* object_refpage_addtext_nameattr(t_xmltree_document* doc, t_xmltree_node* parent,
                                                t_symbol* name, t_symbol* key, const char* text);
t_xmltree_node* object_refpage_addcomment(t_xmltree_document* doc, t_xmltree_node* parent,
                                          const char* text);
void object_refpage_removeelement(t_xmltree_document* doc, t_xmltree_node* parent,
                                  t_symbol* name);

// Module state: the class-info table and the cached group pages. Freeing
// sends "killjargon" to the application object.
void object_refpage_init(void);
void object_refpage_free(void);

// Searches for linklist_findfirst, the searched symbol as the argument.
long object_refpage_find_by_messlistsym(void* entry, void* selector);
long object_refpage_refnode_find(void* node, void* path);
long object_refpage_find_nameattr(void* attribute, void* unused);
long object_refpage_find_bynameattr(void* element, void* name);
long object_refpage_matchparent_find(void* element, void* name);

}  // extern "C"
