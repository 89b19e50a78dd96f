/* xmltree.h: a small document object model: a document node owning a tree
   of element, attribute, text, comment and CDATA nodes, read from and
   written to XML. */
#ifndef KIV_XMLTREE_H
#define KIV_XMLTREE_H

#include "kiv/base.h"

/* Declares a C interface to an XML tree whose document, element, attribute and character nodes
   begin with the same record, so a pointer to one of them can be cast to a node pointer and handed
   to the node functions. That record carries the links to parent, siblings, children, attributes
   and document, besides the value. XML comes in through callbacks shaped like Expat's handlers,
   which get a bare pointer as their context, and goes out through a write function given a file
   handle and a depth. Values can be exchanged as atoms, as text, or as single numbers, symbols and
   arrays. */
KIV_EXTERN_C_BEGIN

struct _linklist;
/* Declared at file scope because a struct tag first met inside a parameter list is local to that
   prototype in C, and callers' pointers would then not match it. */
struct filehandle;
struct kivclass;

/* The record every node class shares, after the object header. */
typedef struct _xmltree_node {
    /* Has to stay first, so that a node pointer is also a valid object pointer. The derived
       records embed this struct whole, so adding a field here moves their own fields and calls for
       recompiling their users. */
    t_object ob;
    t_symbol* name;
    t_atom* value;
    long valuecount;
    char* valuetext;
    t_symbol* type;
    struct _xmltree_node* parent;
    /* The children can be reached by this list and by the chain from firstchild along nextsibling,
       so a change to the tree has to keep both in step. Putting B between A and C touches A's
       nextsibling, both sibling links of B, C's previoussibling and B's parent, besides the list. */
    struct _linklist* children;
    struct _xmltree_node* firstchild;
    struct _xmltree_node* lastchild;
    struct _xmltree_node* previoussibling;
    struct _xmltree_node* nextsibling;
    struct _linklist* attributes;
    /* Typed as a plain node because the document record is defined further down; reaching the
       document's own fields takes a cast, which works since its node comes first. */
    struct _xmltree_node* ownerdocument;
    /* Tells which form of the value counts, so code that changes the form has to set this together
       with value and valuecount, or with valuetext. */
    char valuekind; /* 0 none, 1 atoms, 2 text */
} t_xmltree_node;

typedef struct _xmltree_document {
    t_xmltree_node node;
    t_symbol* filename;
    /* A file is held as a name plus this short number, not as one path string; neither is enough
       without the other. */
    short path;
    t_xmltree_node* current;
    long depth;
    char header;
    t_symbol* encoding;
    char pi;
    t_symbol* pitarget;
    t_symbol* pidata;
    t_object* converter;
} t_xmltree_document;

/* Adds nothing to the node record, but being a distinct type it lets the compiler reject another
   kind of node where an element is wanted. */
typedef struct _xmltree_element {
    t_xmltree_node node;
} t_xmltree_element;

typedef struct _xmltree_attribute {
    t_xmltree_node node;
    long specified;
} t_xmltree_attribute;

/* Has its own text and length beside the valuetext of the embedded record, so code that alters
   characters must keep length in step with text. */
typedef struct _xmltree_charnode {
    t_xmltree_node node;
    long length;
    char* text;
} t_xmltree_charnode;

/* These three are one type to the compiler, which will not notice a comment passed for a text; the
   kind has to be told at run time, as by the node's type symbol. */
typedef t_xmltree_charnode t_xmltree_text;
typedef t_xmltree_charnode t_xmltree_comment;
typedef t_xmltree_charnode t_xmltree_cdata;

/* ---- nodes ---- */
KIV_API void* xmltree_document_new(t_symbol* s, long ac, t_atom* av);
KIV_API void* xmltree_element_new(t_symbol* s, long ac, t_atom* av);
KIV_API void* xmltree_attribute_new(t_symbol* s, long ac, t_atom* av);
KIV_API void* xmltree_text_new(t_symbol* s, long ac, t_atom* av);
KIV_API void* xmltree_comment_new(t_symbol* s, long ac, t_atom* av);
KIV_API void* xmltree_cdata_new(t_symbol* s, long ac, t_atom* av);
/* Takes an existing record and returns nothing, so the memory must be there before the call. */
KIV_API void xmltree_node_new(t_xmltree_node* x, t_symbol* type);
KIV_API void xmltree_charnode_new(t_xmltree_charnode* x, t_symbol* type);
KIV_API void xmltree_node_free(t_xmltree_node* x);
KIV_API void xmltree_document_free(t_xmltree_document* x);
KIV_API void xmltree_element_free(t_xmltree_element* x);
KIV_API void xmltree_attribute_free(t_xmltree_attribute* x);
KIV_API void xmltree_text_free(t_xmltree_text* x);
KIV_API void xmltree_comment_free(t_xmltree_comment* x);
KIV_API void xmltree_cdata_free(t_xmltree_cdata* x);
KIV_API void xmltree_charnode_free(t_xmltree_charnode* x);
KIV_API void xmltree_init(void);
/* Works on a class, not on a node, as does the character-node variant after it. */
KIV_API void xmltree_node_addinterface(struct kivclass* c);
KIV_API void xmltree_charnode_addinterface(struct kivclass* c);

/* ---- documents ---- */
KIV_API t_xmltree_element* xmltree_document_createelement(t_xmltree_document* x, t_symbol* tag);
KIV_API t_xmltree_attribute* xmltree_document_createattribute(t_xmltree_document* x,
                                                              t_symbol* name);
/* The text comes without a length, so as a C string it ends at its first null byte. */
KIV_API t_xmltree_text* xmltree_document_createtextnode(t_xmltree_document* x, const char* s);
KIV_API t_xmltree_comment* xmltree_document_createcomment(t_xmltree_document* x, const char* s);
KIV_API t_xmltree_cdata* xmltree_document_createcdatasection(t_xmltree_document* x,
                                                             const char* s);
KIV_API void xmltree_document_createheader(t_xmltree_document* x, t_symbol* encoding);
/* New linklists that do not own the nodes: free them with linklist_chuck. */
KIV_API struct _linklist* xmltree_document_getelementsbytagname(t_xmltree_document* x,
                                                                t_symbol* tag);
/* The list only borrows its nodes, so freeing one of them while the list is in use leaves a
   dangling pointer in it. */
KIV_API struct _linklist* xmltree_element_getelementsbytagname(t_xmltree_element* x,
                                                               t_symbol* tag);

/* ---- the tree ---- */
KIV_API long xmltree_node_haschildnodes(t_xmltree_node* x);
KIV_API t_kiv_err xmltree_node_appendchild(t_xmltree_node* x, t_xmltree_node* child);
/* The new node comes before the reference node, and in replacechild before the old one. Both have
   the same type, so swapped arguments still compile. */
KIV_API t_kiv_err xmltree_node_insertbefore(t_xmltree_node* x, t_xmltree_node* child,
                                            t_xmltree_node* ref);
KIV_API t_kiv_err xmltree_node_replacechild(t_xmltree_node* x, t_xmltree_node* newchild,
                                            t_xmltree_node* oldchild);
KIV_API t_kiv_err xmltree_node_removechild(t_xmltree_node* x, t_xmltree_node* child);
KIV_API t_kiv_err xmltree_node_removeallchildren(t_xmltree_node* x);
/* The comparison returns long and takes plain void pointers, so one written for qsort does not fit
   unchanged. */
KIV_API t_kiv_err xmltree_node_sortchildnodes(t_xmltree_node* x, long (*cmp)(void*, void*));
/* Hands back an error code only; the prototype has no way to return a pointer to the copy. */
KIV_API t_kiv_err xmltree_node_clonenode(t_xmltree_node* x);
KIV_API t_kiv_err xmltree_text_splittext(t_xmltree_text* x);
KIV_API t_kiv_err xmltree_cdata_splittext(t_xmltree_cdata* x);

/* ---- values ---- */
KIV_API t_kiv_err xmltree_node_nodevalue(t_xmltree_node* x, void* attr, long ac, t_atom* av);
KIV_API t_kiv_err xmltree_node_getnodevalue(t_xmltree_node* x, void* attr, long* ac,
                                            t_atom** av);
KIV_API t_kiv_err xmltree_node_setnodevalasstring(t_xmltree_node* x, const char* s);
KIV_API t_kiv_err xmltree_node_getnodevalasstring(t_xmltree_node* x, long* size, char** s);
KIV_API t_kiv_err xmltree_node_nodevalue_long(t_xmltree_node* x, t_atom_long v);
KIV_API t_kiv_err xmltree_node_nodevalue_float(t_xmltree_node* x, double v);
KIV_API t_kiv_err xmltree_node_nodevalue_sym(t_xmltree_node* x, t_symbol* v);
KIV_API t_kiv_err xmltree_node_nodevalue_long_array(t_xmltree_node* x, long count,
                                                    t_atom_long* vals);
/* Elements are float while the single-value call takes a double, so precision differs: 16777217
   passes intact there but becomes 16777216 here. */
KIV_API t_kiv_err xmltree_node_nodevalue_float_array(t_xmltree_node* x, long count, float* vals);
KIV_API t_kiv_err xmltree_node_nodevalue_sym_array(t_xmltree_node* x, long count,
                                                   t_symbol** vals);
/* The value is the return itself, leaving no room for an error code; a caller who must tell a
   failure from a real 0 needs xmltree_node_getnodevalue. */
KIV_API t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node* x);
KIV_API double xmltree_node_getnodevalue_float(t_xmltree_node* x);
KIV_API t_symbol* xmltree_node_getnodevalue_sym(t_xmltree_node* x);
/* The array is the caller's, and max counts elements, not bytes: for room for four values pass 4,
   not 32. */
KIV_API long xmltree_node_getnodevalue_long_array(t_xmltree_node* x, long max, t_atom_long* vals);
KIV_API long xmltree_node_getnodevalue_float_array(t_xmltree_node* x, long max, float* vals);
KIV_API long xmltree_node_getnodevalue_sym_array(t_xmltree_node* x, long max, t_symbol** vals);

/* ---- attributes of elements ---- */
KIV_API t_xmltree_attribute* xmltree_element_getattributenode(t_xmltree_element* x,
                                                              t_symbol* name);
KIV_API t_kiv_err xmltree_element_setattributenode(t_xmltree_element* x,
                                                   t_xmltree_attribute* attr);
KIV_API t_kiv_err xmltree_element_removeattributenode(t_xmltree_element* x,
                                                      t_xmltree_attribute* attr);
KIV_API t_kiv_err xmltree_element_removeattribute(t_xmltree_element* x, t_symbol* name);
KIV_API t_kiv_err xmltree_element_getattribute(t_xmltree_element* x, t_symbol* name, long* ac,
                                               t_atom** av);
KIV_API t_kiv_err xmltree_element_setattribute(t_xmltree_element* x, t_symbol* name, long ac,
                                               t_atom* av);
KIV_API t_atom_long xmltree_element_getattribute_long(t_xmltree_element* x, t_symbol* name);
KIV_API double xmltree_element_getattribute_float(t_xmltree_element* x, t_symbol* name);
KIV_API t_symbol* xmltree_element_getattribute_sym(t_xmltree_element* x, t_symbol* name);
KIV_API long xmltree_element_getattribute_long_array(t_xmltree_element* x, t_symbol* name,
                                                     long max, t_atom_long* vals);
KIV_API long xmltree_element_getattribute_float_array(t_xmltree_element* x, t_symbol* name,
                                                      long max, float* vals);
KIV_API long xmltree_element_getattribute_sym_array(t_xmltree_element* x, t_symbol* name,
                                                    long max, t_symbol** vals);
KIV_API t_kiv_err xmltree_element_setattribute_long(t_xmltree_element* x, t_symbol* name,
                                                    t_atom_long v);
KIV_API t_kiv_err xmltree_element_setattribute_float(t_xmltree_element* x, t_symbol* name,
                                                     double v);
KIV_API t_kiv_err xmltree_element_setattribute_sym(t_xmltree_element* x, t_symbol* name,
                                                   t_symbol* v);
KIV_API t_kiv_err xmltree_element_setattribute_long_array(t_xmltree_element* x, t_symbol* name,
                                                          long count, t_atom_long* vals);
KIV_API t_kiv_err xmltree_element_setattribute_float_array(t_xmltree_element* x, t_symbol* name,
                                                           long count, float* vals);
KIV_API t_kiv_err xmltree_element_setattribute_sym_array(t_xmltree_element* x, t_symbol* name,
                                                         long count, t_symbol** vals);
/* Compares a node with a name, not with a second node, so it cannot serve as the comparison of
   xmltree_node_sortchildnodes. */
KIV_API long xmltree_element_symcompare(t_xmltree_element* x, t_symbol* name);
KIV_API long xmltree_attr_symcompare(t_xmltree_attribute* x, t_symbol* name);

/* ---- text of character nodes ---- */
KIV_API t_kiv_err xmltree_charnode_appenddata(t_xmltree_charnode* x, const char* s);
KIV_API t_kiv_err xmltree_charnode_insertdata(t_xmltree_charnode* x, long offset, const char* s);
KIV_API t_kiv_err xmltree_charnode_deletedata(t_xmltree_charnode* x, long offset, long count);
/* In the DOM, replacing means deleting count characters and inserting the new text at the same
   offset: "abcd" with offset 1, count 2 and "X" gives "aXd". */
KIV_API t_kiv_err xmltree_charnode_replacedata(t_xmltree_charnode* x, long offset, long count,
                                               const char* s);
/* A new text freed with sysmem_freeptr, or null when the node has none. */
KIV_API char* xmltree_charnode_substringdata(t_xmltree_charnode* x, long offset, long count);

/* ---- reading and writing ---- */
KIV_API t_kiv_err xmltree_document_read(t_xmltree_document* x, t_symbol* s, long ac, t_atom* av);
KIV_API t_kiv_err xmltree_document_write(t_xmltree_document* x, t_symbol* s, long ac,
                                         t_atom* av);
KIV_API t_kiv_err xmltree_document_read_frombuffer(t_xmltree_document* x, const char* text,
                                                   long length);
/* The depth is passed in because a plain node record stores none; only the document has such a
   field. */
KIV_API void xmltree_node_write(t_xmltree_node* x, struct filehandle* fh, long depth);
KIV_API void xmltree_document_print(t_xmltree_document* x);
/* Expat calls its handlers through pointers, so these signatures must stay as they are. It passes
   attributes as alternating names and values ended by a null: x="1" y="2" arrives as x, 1, y, 2,
   null. */
KIV_API void xmltree_document_xmlparse_element_start(void* x, const char* name,
                                                     const char** atts);
/* Expat reports an empty element such as <a/> as a start followed by an end, so the two calls
   balance. */
KIV_API void xmltree_document_xmlparse_element_end(void* x, const char* name);
/* Expat's text here is not null-terminated, so only len bytes may be read, and one run of text may
   arrive over several calls. */
KIV_API void xmltree_document_xmlparse_characterdata(void* x, const char* s, int len);
KIV_API void xmltree_document_xmlparse_comment(void* x, const char* s);
/* Carries no text: Expat delivers the section's characters through the character data handler
   between this call and the end call. */
KIV_API void xmltree_document_xmlparse_cdata_start(void* x);
KIV_API void xmltree_document_xmlparse_cdata_end(void* x);
/* Expat sends markup without a handler of its own here, again unterminated and possibly in pieces. */
KIV_API void xmltree_document_xmlparse_default(void* x, const char* s, int len);
/* Expat passes null for an identifier that is absent: <!DOCTYPE note SYSTEM "n.dtd"> gives name
   note, sysid n.dtd, a null pubid and 0 for the subset. */
KIV_API void xmltree_document_xmlparse_doctype_start(void* x, const char* name,
                                                     const char* sysid, const char* pubid,
                                                     int has_internal_subset);
KIV_API void xmltree_document_xmlparse_doctype_end(void* x);

/* New prototypes belong above this line, or C++ callers would look for them under mangled names. */
KIV_EXTERN_C_END

#endif
