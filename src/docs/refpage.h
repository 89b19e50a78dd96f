// refpage.h: the class reference data inside the application: which of a
// class's messages are documented and in what order, the names types have
// on a reference page, the name a class's help is filed under, the list
// searches the reference pages use, and the module's start-up and shutdown.
#pragma once

#include "kiv/kernel.h"
#include "kiv/refpage.h"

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
