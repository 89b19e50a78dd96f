// xmltree.cpp: the XML tree's node classes and the operations on the tree:
// children, attributes of elements, node values as atoms or text, and the
// text of character nodes.

#include <cstdlib>
#include <cstring>
#include <string>

#include "kiv/atom_format.h"
#include "kiv/kernel.h"
#include "kiv/xmltree.h"
#include "object/containers_internal.h"
#include "object/xmltree_internal.h"

namespace {

// Builds and edits an XML tree of document, element, attribute, text, comment and cdata nodes,
// which share one node layout. Children sit in an owning list mirrored by first, last and sibling
// links, and the edit methods change both together. Attributes live in a separate list on their
// element and reuse the same value storage as other nodes. A value is held as atoms or as text and
// converted on reading, with the typed getters and setters passing through the atom form.
// xmltree_init must run first, because the constructors take their classes from the pointers it
// fills.
t_class* _xmltree_document_class = nullptr;
t_class* _xmltree_element_class = nullptr;
t_class* _xmltree_attribute_class = nullptr;
t_class* _xmltree_text_class = nullptr;
t_class* _xmltree_comment_class = nullptr;
t_class* _xmltree_cdata_class = nullptr;

// Upper bound on the atoms in one value. Longer input is cut rather than refused: 3000 atoms
// passed to a setter leave 2048 in the node.
constexpr long kMaxAtoms = 2048;
// Limit for a value rendered from atoms, terminator included, so at most 8191 characters come out.
// Values stored as text are not subject to it.
constexpr size_t kValueText = 8192;

t_symbol* sym(const char* s) { return gensym(s); }

// Looked up once: every node made names its type and an empty name.
struct NodeSyms {
    t_symbol* empty = gensym("");
    t_symbol* document = gensym("document");
    t_symbol* element = gensym("element");
    t_symbol* attribute = gensym("attribute");
    t_symbol* text = gensym("text");
    t_symbol* comment = gensym("comment");
    t_symbol* cdata = gensym("cdata");
};

// The symbols are made on the first call rather than at program load, so gensym is not run during
// static initialisation. The local static is also initialised just once when several threads
// arrive together.
const NodeSyms& nsyms()
{
    static const NodeSyms s;
    return s;
}

// Holds the global critical region for a scope. The destructor leaves it on each return path, so
// an edit can return early with an error without an explicit exit call.
struct Region {
    Region() { critical_enter(0); }
    ~Region() { critical_exit(0); }
};

// Drops the value in either form and returns the node to kind 0, meaning no value. Kind 1 is atoms
// in value and kind 2 is text in valuetext. Objects inside the atoms belong to the node and are
// freed with it, so this loop must run before the atom block goes. The pointers must be valid or
// null on entry, which xmltree_node_new arranges.
void clear_value(t_xmltree_node* x)
{
    if (x->value)
        for (long i = 0; i < x->valuecount; i++)
            if (x->value[i].type == A_OBJ && x->value[i].value.w_obj)
                object_free(x->value[i].value.w_obj);
    sysmem_freeptr(x->value);
    sysmem_freeptr(x->valuetext);
    x->value = nullptr;
    x->valuecount = 0;
    x->valuetext = nullptr;
    x->valuekind = 0;
}

// A document has no ownerdocument of its own, so it stands as the owner for its direct children.
// Below that level the owner is handed down from parent to child. The type symbols are compared by
// pointer.
t_xmltree_node* owner_for(t_xmltree_node* parent)
{
    return parent->type == ps_xml_document() ? parent : parent->ownerdocument;
}

// The first and last child and every sibling link follow the list again.
void relink(t_xmltree_node* x)
{
    // Both ends are reset first, so an absent or empty list leaves the node with no first or last
    // child.
    x->firstchild = x->lastchild = nullptr;
    if (!x->children)
        return;
    long n = (long)linklist_getsize(x->children);
    t_xmltree_node* prev = nullptr;
    for (long i = 0; i < n; i++) {
        auto* c = (t_xmltree_node*)linklist_getindex(x->children, i);
        // Each pass sets the back link and clears the forward link, which the next pass fills in.
        // The last node therefore keeps a null nextsibling, whatever it pointed to before the
        // sort.
        c->previoussibling = prev;
        c->nextsibling = nullptr;
        if (prev)
            prev->nextsibling = c;
        else
            x->firstchild = c;
        prev = c;
    }
    x->lastchild = prev;
}

// Updates the child alone. Nodes below it keep the ownerdocument they already had.
void adopt(t_xmltree_node* parent, t_xmltree_node* child)
{
    child->parent = parent;
    child->ownerdocument = owner_for(parent);
}

// Makes the child list on first use, so leaf nodes carry none. False means that no list could be
// made, and callers must stop before touching any links.
bool ensure_children(t_xmltree_node* x, t_xmltree_node* child)
{
    // Edits already run inside the global region, so the list needs no
    // lock of its own.
    if (!x->children && child)
        x->children = linklist_new_readonly();
    return x->children != nullptr;
}

t_symbol* attr_type(t_xmltree_node* x) { return x->type; }

// Writes the atoms as text separated by spaces, where most kinds add their own trailing space and
// the last one is trimmed at the end. The length is tested before each atom, so a single long
// symbol can overshoot, and the resize after the loop cuts the result back to the limit.
void render_atoms(const t_atom* av, long ac, std::string& out)
{
    // Large enough for a double printed with %f, whose longest form has 309 digits before the
    // point and six after it.
    char piece[512];
    for (long i = 0; i < ac && out.size() < kValueText - 1; i++) {
        const t_atom* a = av + i;
        switch (a->type) {
        case A_LONG:
            snprintf_zero(piece, sizeof piece, "%lld ", (long long)a->value.w_long);
            out += piece;
            break;
        case A_FLOAT: {
            snprintf_zero(piece, sizeof piece, "%f", a->value.w_float);
            size_t n = strlen(piece);
            // Trailing zeros go but the point stays: 0.5 prints as "0.500000" and becomes "0.5",
            // while 2 becomes "2." and still reads as a float. Without the test for a point, zeros
            // that belong to a whole number could be stripped.
            if (strchr(piece, '.'))
                while (n > 0 && piece[n - 1] == '0')
                    piece[--n] = 0;
            out += piece;
            out += ' ';
            break;
        }
        case A_SYM:
            out += a->value.w_sym ? a->value.w_sym->name : "";
            out += ' ';
            break;
        case A_OBJ:
            // The magic number tells a live kernel object, which is written by its class name,
            // from some other pointer, which is written as the word "pointer".
            if (a->value.w_obj && a->value.w_obj->magic == KIV_OBJECT_MAGIC) {
                out += object_classname(a->value.w_obj)->name;
                out += ' ';
            } else {
                out += "pointer ";
            }
            break;
        case A_COMMA:
            // Removes the space left by the previous atom so that the comma sits against it. The
            // atoms 1, comma, 2 grow as "1 ", then "1, ", then "1, 2 ", and end as "1, 2".
            if (!out.empty())
                out.pop_back();
            out += ", ";
            break;
        case A_DOLLAR:
            snprintf_zero(piece, sizeof piece, "$%lld ", (long long)a->value.w_long);
            out += piece;
            break;
        case A_DOLLSYM:
            out += "$";
            out += a->value.w_sym ? a->value.w_sym->name : "";
            break;
        default:
            break;
        }
    }
    // The cut comes before the trim, so a space that ends up last because of the cut is removed
    // too.
    if (out.size() > kValueText - 1)
        out.resize(kValueText - 1);
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
}

// ---- the methods' and attributes' shapes ----

t_kiv_err nodevalue_set(t_xmltree_node* x, void* attr, long ac, t_atom* av)
{
    return xmltree_node_nodevalue(x, attr, ac, av);
}

t_kiv_err nodevalue_get(t_xmltree_node* x, void* attr, long* ac, t_atom** av)
{
    return xmltree_node_getnodevalue(x, attr, ac, av);
}

// An empty atom list resets the file name to the empty symbol, so the field holds a symbol rather
// than null after a reset.
t_kiv_err filename_set(t_xmltree_document* x, void*, long ac, t_atom* av)
{
    x->filename = ac > 0 && av ? atom_getsym(av) : sym("");
    return 0;
}

void add_object_attr(t_class* c, const char* name, long offset)
{
    class_addattr(c, attr_offset_new(name, sym("object"), 0, nullptr, nullptr, offset));
}

// Allocates an object of the class and fills in the node part. The class is null until
// xmltree_init has registered it, and the constructor then yields null. The cast requires the node
// to be the first member of each concrete type, a layout the attribute offsets depend on as well.
void* make_node(t_class* c, t_symbol* type)
{
    if (!c)
        return nullptr;
    auto* x = (t_xmltree_node*)object_alloc(c);
    if (!x)
        return nullptr;
    xmltree_node_new(x, type);
    return x;
}

// Counterpart of make_node for nodes that carry text. It goes through xmltree_charnode_new so that
// text and length are set as well as the node part.
t_xmltree_charnode* make_charnode(t_class* c, t_symbol* type)
{
    auto* x = (t_xmltree_charnode*)(c ? object_alloc(c) : nullptr);
    if (x)
        xmltree_charnode_new(x, type);
    return x;
}

// Walks the subtree depth first and tests a node before its children, so matches come out in
// document order and the starting node itself can be among them. Names match by symbol pointer.
// Recursion goes as deep as the tree does.
void collect(t_xmltree_node* x, t_symbol* tag, t_linklist** out)
{
    if (x->name == tag) {
        // The list is made at the first match, so a search without a match leaves it null. It is
        // flagged as holding references because the tree goes on owning the nodes.
        if (!*out) {
            *out = linklist_new();
            if (*out)
                linklist_flags(*out, OBJ_FLAG_REF);
        }
        if (*out)
            linklist_append(*out, x);
    }
    for (t_xmltree_node* c = x->firstchild; c; c = c->nextsibling)
        collect(c, tag, out);
}

// Makes a detached attribute, through the document when the element has one so that ownerdocument
// is set at once. An element without a document gets a plain attribute. The caller owns the result
// until it is attached.
t_xmltree_attribute* new_attribute(t_xmltree_element* x, t_symbol* name)
{
    auto* doc = (t_xmltree_document*)x->node.ownerdocument;
    t_xmltree_attribute* a = doc ? xmltree_document_createattribute(doc, name)
                                 : (t_xmltree_attribute*)xmltree_attribute_new(nullptr, 0, nullptr);
    if (a)
        a->node.name = name;
    return a;
}

}  // namespace

// Gives the one symbol that document nodes carry as their type, so code can recognise a document
// by comparing pointers.
t_symbol* ps_xml_document() { return nsyms().document; }

// ---- nodes ----

extern "C" KIV_API void xmltree_node_new(t_xmltree_node* x, t_symbol* type)
{
    if (!x)
        return;
    // Sets each node field explicitly. The value pointers matter most, since clear_value frees
    // whatever they hold the first time a value is set.
    x->name = nsyms().empty;
    x->value = nullptr;
    x->valuecount = 0;
    x->valuetext = nullptr;
    x->type = type ? type : nsyms().empty;
    x->parent = nullptr;
    x->children = nullptr;
    x->firstchild = x->lastchild = nullptr;
    x->previoussibling = x->nextsibling = nullptr;
    x->attributes = nullptr;
    x->ownerdocument = nullptr;
    x->valuekind = 0;
}

extern "C" KIV_API void xmltree_charnode_new(t_xmltree_charnode* x, t_symbol* type)
{
    if (!x)
        return;
    xmltree_node_new(&x->node, type);
    // A character node has no name of its own, so it takes its type as its name, "text" for a text
    // node for example. A search by tag name compares that name like any other.
    x->node.name = type ? type : nsyms().empty;
    x->length = 0;
    x->text = nullptr;
}

extern "C" KIV_API void* xmltree_document_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_xmltree_document*)make_node(_xmltree_document_class, nsyms().document);
    if (!x)
        return nullptr;
    // A new document has no header and no processing instruction, and its encoding starts at
    // utf-8. Symbol fields begin as the empty symbol rather than null.
    x->filename = sym("");
    x->path = 0;
    x->current = nullptr;
    x->depth = 0;
    x->header = 0;
    x->encoding = sym("utf-8");
    x->pi = 0;
    x->pitarget = sym("");
    x->pidata = sym("");
    x->converter = nullptr;
    return x;
}

extern "C" KIV_API void* xmltree_element_new(t_symbol*, long, t_atom*)
{
    // The element starts with an empty name. xmltree_document_createelement sets the tag
    // afterwards.
    return make_node(_xmltree_element_class, nsyms().element);
}

extern "C" KIV_API void* xmltree_attribute_new(t_symbol*, long, t_atom*)
{
    auto* x = (t_xmltree_attribute*)make_node(_xmltree_attribute_class, nsyms().attribute);
    if (x)
        x->specified = 0;
    return x;
}

extern "C" KIV_API void* xmltree_text_new(t_symbol*, long, t_atom*)
{
    return make_charnode(_xmltree_text_class, nsyms().text);
}

extern "C" KIV_API void* xmltree_comment_new(t_symbol*, long, t_atom*)
{
    return make_charnode(_xmltree_comment_class, nsyms().comment);
}

extern "C" KIV_API void* xmltree_cdata_new(t_symbol*, long, t_atom*)
{
    return make_charnode(_xmltree_cdata_class, nsyms().cdata);
}

// Frees the subtree, the attributes and the value, in that order, then clears the links. It does
// not take the node out of its parent's list, so a node that is still attached should leave
// through the parent's edit methods instead.
extern "C" KIV_API void xmltree_node_free(t_xmltree_node* x)
{
    if (!x)
        return;
    // The lists own their nodes: freeing them frees the subtree.
    if (x->children)
        object_free(x->children);
    if (x->attributes)
        object_free(x->attributes);
    clear_value(x);
    x->children = x->attributes = nullptr;
    x->firstchild = x->lastchild = x->previoussibling = x->nextsibling = nullptr;
    x->parent = x->ownerdocument = nullptr;
}

// Releases the text first and then hands over to xmltree_node_free, which knows nothing of the
// fields added by character nodes.
extern "C" KIV_API void xmltree_charnode_free(t_xmltree_charnode* x)
{
    if (!x)
        return;
    sysmem_freeptr(x->text);
    x->text = nullptr;
    x->length = 0;
    xmltree_node_free(&x->node);
}

// These wrappers give each class a free method of its own type, and the work is done in the two
// shared functions above.
extern "C" KIV_API void xmltree_document_free(t_xmltree_document* x) { xmltree_node_free(&x->node); }
extern "C" KIV_API void xmltree_element_free(t_xmltree_element* x) { xmltree_node_free(&x->node); }
extern "C" KIV_API void xmltree_attribute_free(t_xmltree_attribute* x) { xmltree_node_free(&x->node); }
extern "C" KIV_API void xmltree_text_free(t_xmltree_text* x) { xmltree_charnode_free(x); }
extern "C" KIV_API void xmltree_comment_free(t_xmltree_comment* x) { xmltree_charnode_free(x); }
extern "C" KIV_API void xmltree_cdata_free(t_xmltree_cdata* x) { xmltree_charnode_free(x); }

// ---- documents ----

extern "C" KIV_API t_xmltree_element* xmltree_document_createelement(t_xmltree_document* x,
                                                                     t_symbol* tag)
{
    auto* e = (t_xmltree_element*)xmltree_element_new(nullptr, 0, nullptr);
    if (e) {
        e->node.name = tag ? tag : sym("");
        e->node.ownerdocument = (t_xmltree_node*)x;
    }
    return e;
}

// Makes a detached attribute that already knows its document. xmltree_element_setattributenode
// later keeps that owner and fills in the parent.
extern "C" KIV_API t_xmltree_attribute* xmltree_document_createattribute(t_xmltree_document* x,
                                                                         t_symbol* name)
{
    auto* a = (t_xmltree_attribute*)xmltree_attribute_new(nullptr, 0, nullptr);
    if (a) {
        a->node.name = name ? name : sym("");
        a->node.ownerdocument = (t_xmltree_node*)x;
    }
    return a;
}

namespace {
// Common end of the three character node factories. With a null string the node keeps a null text
// and length 0, while an empty string gives it an allocated empty text.
t_xmltree_charnode* charnode_with(t_xmltree_charnode* c, t_xmltree_document* x, const char* s)
{
    if (!c)
        return nullptr;
    c->node.ownerdocument = (t_xmltree_node*)x;
    if (s)
        xmltree_charnode_appenddata(c, s);
    return c;
}
}  // namespace

extern "C" KIV_API t_xmltree_text* xmltree_document_createtextnode(t_xmltree_document* x,
                                                                   const char* s)
{
    return charnode_with((t_xmltree_charnode*)xmltree_text_new(nullptr, 0, nullptr), x, s);
}

extern "C" KIV_API t_xmltree_comment* xmltree_document_createcomment(t_xmltree_document* x,
                                                                     const char* s)
{
    return charnode_with((t_xmltree_charnode*)xmltree_comment_new(nullptr, 0, nullptr), x, s);
}

extern "C" KIV_API t_xmltree_cdata* xmltree_document_createcdatasection(t_xmltree_document* x,
                                                                        const char* s)
{
    return charnode_with((t_xmltree_charnode*)xmltree_cdata_new(nullptr, 0, nullptr), x, s);
}

// Accepts only the four listed encodings, compared exactly and with case, so "utf-8" turns the
// header on and "UTF-8" does not match. A null or unlisted encoding turns the header off and puts
// utf-8 back.
extern "C" KIV_API void xmltree_document_createheader(t_xmltree_document* x, t_symbol* encoding)
{
    if (!x)
        return;
    static const char* const known[] = {"utf-8", "utf-16", "iso-8859-1", "us-ascii"};
    for (const char* k : known)
        if (encoding && !strcmp(encoding->name, k)) {
            x->header = 1;
            x->encoding = encoding;
            return;
        }
    x->header = 0;
    x->encoding = sym("utf-8");
}

// A document has room for one processing instruction, so a second call replaces the first.
extern "C" void xmltree_document_createprocessinginstruction(t_xmltree_document* x,
                                                             t_symbol* target, t_symbol* data)
{
    if (!x)
        return;
    x->pi = 1;
    x->pitarget = target ? target : sym("");
    x->pidata = data ? data : sym("");
}

// Returns null when nothing matches as well as on a missing argument, so callers must test the
// result before using it as a list. The caller owns the list but not the nodes in it, and edits
// that free nodes leave its entries stale.
extern "C" KIV_API t_linklist* xmltree_document_getelementsbytagname(t_xmltree_document* x,
                                                                     t_symbol* tag)
{
    t_linklist* out = nullptr;
    if (x && tag)
        collect(&x->node, tag, &out);
    return out;
}

// The search starts at the element itself, so it appears in its own result when its name equals
// the tag.
extern "C" KIV_API t_linklist* xmltree_element_getelementsbytagname(t_xmltree_element* x,
                                                                    t_symbol* tag)
{
    t_linklist* out = nullptr;
    if (x && tag)
        collect(&x->node, tag, &out);
    return out;
}

// Looks at direct children only, unlike the search above that covers the whole subtree, and never
// includes the element itself. Null stands for no match and also for a list that could not be
// made.
t_linklist* xmltree_element_getchildrenbytagname(t_xmltree_element* x, t_symbol* tag)
{
    t_linklist* out = nullptr;
    if (!x || !tag)
        return nullptr;
    for (t_xmltree_node* c = x->node.firstchild; c; c = c->nextsibling)
        if (c->name == tag) {
            if (!out) {
                out = linklist_new();
                if (!out)
                    return nullptr;
                linklist_flags(out, OBJ_FLAG_REF);
            }
            linklist_append(out, c);
        }
    return out;
}

// ---- the tree ----

extern "C" KIV_API long xmltree_node_haschildnodes(t_xmltree_node* x)
{
    return x && x->children && linklist_getsize(x->children) > 0 ? 1 : 0;
}

// Adds at the end in a fixed number of link changes, with no need for relink. The child must not
// be in another parent's list, because nothing here takes it out of one.
extern "C" KIV_API t_kiv_err xmltree_node_appendchild(t_xmltree_node* x, t_xmltree_node* child)
{
    if (!x || !child)
        return -1;
    Region region;
    if (!ensure_children(x, child))
        return -1;
    linklist_append(x->children, child);
    adopt(x, child);
    // The old last child has to be read before lastchild is overwritten below. In an empty parent
    // it is null, and the child becomes both first and last.
    child->previoussibling = x->lastchild;
    child->nextsibling = nullptr;
    if (x->lastchild)
        x->lastchild->nextsibling = child;
    else
        x->firstchild = child;
    x->lastchild = child;
    return 0;
}

namespace {
// Links a node just placed in the list between its list neighbours.
void link_in(t_xmltree_node* x, t_xmltree_node* child, t_xmltree_node* prev, t_xmltree_node* next)
{
    child->previoussibling = prev;
    child->nextsibling = next;
    if (prev)
        prev->nextsibling = child;
    else
        x->firstchild = child;
    if (next)
        next->previoussibling = child;
    else
        x->lastchild = child;
}

// Closes the gap around a child and moves the parent's first or last pointer when the child was at
// an end. It reads the child's own links, so callers run it before deleting the list entry.
void link_out(t_xmltree_node* x, t_xmltree_node* child)
{
    t_xmltree_node* prev = child->previoussibling;
    t_xmltree_node* next = child->nextsibling;
    if (prev)
        prev->nextsibling = next;
    else
        x->firstchild = next;
    if (next)
        next->previoussibling = prev;
    else
        x->lastchild = prev;
    child->previoussibling = child->nextsibling = nullptr;
}
}  // namespace

// Inserts the child in front of ref in both the list and the links. With children A and B,
// inserting C before B finds index 1, makes the list A, C, B and links C between the two.
extern "C" KIV_API t_kiv_err xmltree_node_insertbefore(t_xmltree_node* x, t_xmltree_node* child,
                                                       t_xmltree_node* ref)
{
    if (!x || !child)
        return -1;
    Region region;
    if (!ensure_children(x, child))
        return -1;
    long at = ref ? (long)linklist_objptr2index(x->children, ref) : -1;
    // A null ref, or one that is not a child of this node, places the new child at the front. In
    // an empty parent ref stays null here, and the child becomes the last one as well.
    if (at < 0) {
        at = 0;
        ref = x->firstchild;
    }
    linklist_insertindex(x->children, child, at);
    adopt(x, child);
    // The previous sibling is read from ref as an argument, before link_in redirects ref to the
    // new child.
    link_in(x, child, ref ? ref->previoussibling : x->lastchild, ref);
    return 0;
}

extern "C" KIV_API t_kiv_err xmltree_node_replacechild(t_xmltree_node* x, t_xmltree_node* newchild,
                                                       t_xmltree_node* oldchild)
{
    if (!x || !x->children || !oldchild || !newchild)
        return -1;
    Region region;
    long at = (long)linklist_objptr2index(x->children, oldchild);
    // An oldchild that is not in the list changes nothing and still counts as success.
    if (at < 0)
        return 0;
    // The neighbours are saved first because link_out clears them on the old node. Replacing B by
    // D in A, B, C first joins A to C, then puts D at index 1 and links it between A and C.
    t_xmltree_node* prev = oldchild->previoussibling;
    t_xmltree_node* next = oldchild->nextsibling;
    link_out(x, oldchild);
    linklist_deleteindex(x->children, at);
    linklist_insertindex(x->children, newchild, at);
    adopt(x, newchild);
    link_in(x, newchild, prev, next);
    return 0;
}

extern "C" KIV_API t_kiv_err xmltree_node_removechild(t_xmltree_node* x, t_xmltree_node* child)
{
    if (!x || !x->children || !child)
        return -1;
    Region region;
    long at = (long)linklist_objptr2index(x->children, child);
    if (at >= 0) {
        // Unlinking comes first because it needs the child's sibling pointers, which must not be
        // read once the list entry is deleted. A child that is not found is left alone, and the
        // call returns 0.
        link_out(x, child);
        linklist_deleteindex(x->children, at);
    }
    return 0;
}

// Freeing the list frees the nodes in it with their subtrees, so pointers to former children are
// dead afterwards. The next insertion makes a new list.
extern "C" KIV_API t_kiv_err xmltree_node_removeallchildren(t_xmltree_node* x)
{
    if (!x)
        return -1;
    Region region;
    if (x->children)
        object_free(x->children);
    x->children = nullptr;
    x->firstchild = x->lastchild = nullptr;
    return 0;
}

extern "C" KIV_API t_kiv_err xmltree_node_sortchildnodes(t_xmltree_node* x,
                                                         long (*cmp)(void*, void*))
{
    if (!x || !x->children || !cmp)
        return -1;
    linklist_sort(x->children, cmp);
    // Sorting reorders the list only, so the sibling links would still give the old order without
    // this step.
    relink(x);
    return 0;
}

extern "C" KIV_API t_kiv_err xmltree_node_clonenode(t_xmltree_node*) { return 0; }
extern "C" KIV_API t_kiv_err xmltree_text_splittext(t_xmltree_text*) { return 0; }
extern "C" KIV_API t_kiv_err xmltree_cdata_splittext(t_xmltree_cdata*) { return 0; }

// ---- values ----

extern "C" KIV_API t_kiv_err xmltree_node_nodevalue(t_xmltree_node* x, void*, long ac, t_atom* av)
{
    if (!x)
        return -1;
    clear_value(x);
    if (ac <= 0 || !av)
        return 0;
    if (ac > kMaxAtoms)
        ac = kMaxAtoms;
    x->value = (t_atom*)sysmem_newptr(ac * (long)sizeof(t_atom));
    if (!x->value)
        return -4;
    memcpy(x->value, av, ac * sizeof(t_atom));
    // The count and kind are set only after the copy is in place. If the allocation fails, the
    // node stays at kind 0 and reads as having no value.
    x->valuecount = ac;
    x->valuekind = 1;
    return 0;
}

// Returns the value as atoms, parsing it anew on each call when it is held as text. The atoms are
// a flat copy, so objects in them still belong to the node and last no longer than its value.
extern "C" KIV_API t_kiv_err xmltree_node_getnodevalue(t_xmltree_node* x, void*, long* ac,
                                                       t_atom** av)
{
    if (!x || !ac || !av)
        return -1;
    long n = 0;
    t_atom* parsed = nullptr;
    const t_atom* src = nullptr;
    // Kind 1 is read in place and needs no temporary. Kind 2 fills parsed, which is freed before
    // returning, and the cap on n only limits how much of it is copied.
    if (x->valuekind == 1) {
        src = x->value;
        n = x->valuecount;
    } else if (x->valuekind == 2) {
        atom_setparse(&n, &parsed, x->valuetext ? x->valuetext : "");
        if (n > kMaxAtoms)
            n = kMaxAtoms;
        src = parsed;
    } else {
        // With no value the outputs are left as they were, so callers should set the count to 0
        // and the pointer to null beforehand.
        return 0;
    }
    // A caller that passes a block and its capacity gets at most that many atoms: five held and
    // room for three gives three, with the count set to 3. Otherwise a block is allocated that the
    // caller must release with sysmem_freeptr. It has room for at least one atom, so an empty
    // value still yields a block.
    if (*ac > 0 && *av) {
        if (n > *ac)
            n = *ac;
    } else {
        *av = (t_atom*)sysmem_newptr((n ? n : 1) * (long)sizeof(t_atom));
        if (!*av) {
            sysmem_freeptr(parsed);
            *ac = 0;
            return -4;
        }
    }
    if (n > 0 && src)
        memcpy(*av, src, n * sizeof(t_atom));
    *ac = n;
    sysmem_freeptr(parsed);
    return 0;
}

// Stores the text unparsed, and parsing waits until atoms are asked for. A null string is stored
// as empty text of kind 2, which differs from a node with no value at all.
extern "C" KIV_API t_kiv_err xmltree_node_setnodevalasstring(t_xmltree_node* x, const char* s)
{
    if (!x)
        return -1;
    clear_value(x);
    size_t n = s ? strlen(s) : 0;
    x->valuetext = (char*)sysmem_newptr((long)n + 1);
    if (!x->valuetext)
        return -4;
    memcpy(x->valuetext, s ? s : "", n + 1);
    x->valuekind = 2;
    return 0;
}

// Sizes count the terminator, both on entry and on return. The pointer must be null or a usable
// block on entry, because it decides whether the text is copied there or a new block is allocated
// for the caller to free. A node without a value gives an empty string.
extern "C" KIV_API t_kiv_err xmltree_node_getnodevalasstring(t_xmltree_node* x, long* size,
                                                             char** s)
{
    if (!x || !size || !s)
        return -1;
    std::string text;
    if (x->valuekind == 1)
        render_atoms(x->value, x->valuecount, text);
    else if (x->valuekind == 2 && x->valuetext)
        text = x->valuetext;
    if (*s && *size > 0) {
        // Copies what fits and leaves one byte for the terminator. For "hello" and a size of 4,
        // three characters are copied, the result is "hel" and the size stays 4. The test above
        // ensures the size is at least 1, so the subtraction cannot wrap.
        size_t n = text.size() < (size_t)*size - 1 ? text.size() : (size_t)*size - 1;
        memcpy(*s, text.data(), n);
        (*s)[n] = 0;
        *size = (long)n + 1;
        return 0;
    }
    *s = (char*)sysmem_newptr((long)text.size() + 1);
    if (!*s)
        return -4;
    memcpy(*s, text.c_str(), text.size() + 1);
    *size = (long)text.size() + 1;
    return 0;
}

// The single atom can live on the stack because xmltree_node_nodevalue takes its own copy. The
// float and symbol forms work the same way.
extern "C" KIV_API t_kiv_err xmltree_node_nodevalue_long(t_xmltree_node* x, t_atom_long v)
{
    if (!x)
        return -1;
    t_atom a;
    atom_setlong(&a, v);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

extern "C" KIV_API t_kiv_err xmltree_node_nodevalue_float(t_xmltree_node* x, double v)
{
    if (!x)
        return -1;
    t_atom a;
    atom_setfloat(&a, v);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

extern "C" KIV_API t_kiv_err xmltree_node_nodevalue_sym(t_xmltree_node* x, t_symbol* v)
{
    if (!x)
        return -1;
    t_atom a;
    // A null symbol is replaced by the empty one, so a symbol atom stored through this setter
    // holds a real symbol.
    atom_setsym(&a, v ? v : sym(""));
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

namespace {
// Turns a plain array into atoms and stores them through xmltree_node_nodevalue, so the three
// typed array setters differ only in the conversion passed as set. A count of 0 or less clears the
// value, though vals must still be non-null.
template <typename T, typename Set>
t_kiv_err set_array(t_xmltree_node* x, long count, T* vals, Set set)
{
    if (!x || !vals)
        return -1;
    if (count > kMaxAtoms)
        count = kMaxAtoms;
    if (count < 0)
        count = 0;
    // At least one atom is allocated, so a count of 0 does not ask for an empty block whose null
    // result would look like a failure.
    auto* av = (t_atom*)sysmem_newptr((count ? count : 1) * (long)sizeof(t_atom));
    if (!av)
        return -4;
    for (long i = 0; i < count; i++)
        set(av + i, vals[i]);
    t_kiv_err err = xmltree_node_nodevalue(x, nullptr, count, av);
    // The block is only scratch space, since the node has copied it by now.
    sysmem_freeptr(av);
    return err;
}

// The value as atoms, whatever way it is held; count 0 when there is none.
struct Atoms {
    long n = 0;
    t_atom* av = nullptr;
    // The null pointer and zero count make xmltree_node_getnodevalue allocate a block, which the
    // destructor frees. Keep instances local and uncopied, because a copy would free the same
    // block again.
    explicit Atoms(t_xmltree_node* x)
    {
        if (x && x->valuekind)
            xmltree_node_getnodevalue(x, nullptr, &n, &av);
    }
    ~Atoms() { sysmem_freeptr(av); }
};

// Copies at most max values but returns how many the node holds. With five atoms and a max of 3,
// three are written and 5 is returned, so a caller must not read as many entries as the result
// says. A null vals just asks for the count.
template <typename T, typename Get>
long get_array(t_xmltree_node* x, long max, T* vals, Get get)
{
    Atoms a(x);
    for (long i = 0; i < a.n && i < max && vals; i++)
        vals[i] = get(a.av + i);
    return a.n;
}
}  // namespace

extern "C" KIV_API t_kiv_err xmltree_node_nodevalue_long_array(t_xmltree_node* x, long count,
                                                               t_atom_long* vals)
{
    return set_array(x, count, vals, [](t_atom* a, t_atom_long v) { atom_setlong(a, v); });
}

extern "C" KIV_API t_kiv_err xmltree_node_nodevalue_float_array(t_xmltree_node* x, long count,
                                                                float* vals)
{
    return set_array(x, count, vals, [](t_atom* a, float v) { atom_setfloat(a, v); });
}

extern "C" KIV_API t_kiv_err xmltree_node_nodevalue_sym_array(t_xmltree_node* x, long count,
                                                              t_symbol** vals)
{
    return set_array(x, count, vals,
                     [](t_atom* a, t_symbol* v) { atom_setsym(a, v ? v : gensym("")); });
}

// Reads the first atom only. A node without a value gives 0, so the result alone does not tell
// that case from a stored 0.
extern "C" KIV_API t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node* x)
{
    Atoms a(x);
    return a.n > 0 ? atom_getlong(a.av) : 0;
}

extern "C" KIV_API double xmltree_node_getnodevalue_float(t_xmltree_node* x)
{
    Atoms a(x);
    return a.n > 0 ? atom_getfloat(a.av) : 0.0;
}

extern "C" KIV_API t_symbol* xmltree_node_getnodevalue_sym(t_xmltree_node* x)
{
    Atoms a(x);
    // The value is parsed or copied, read and released within the call. The symbol is returned by
    // pointer and does not depend on the block being freed.
    return a.n > 0 ? atom_getsym(a.av) : sym("");
}

extern "C" KIV_API long xmltree_node_getnodevalue_long_array(t_xmltree_node* x, long max,
                                                             t_atom_long* vals)
{
    return get_array(x, max, vals, [](const t_atom* a) { return atom_getlong(a); });
}

extern "C" KIV_API long xmltree_node_getnodevalue_float_array(t_xmltree_node* x, long max,
                                                              float* vals)
{
    return get_array(x, max, vals, [](const t_atom* a) { return (float)atom_getfloat(a); });
}

extern "C" KIV_API long xmltree_node_getnodevalue_sym_array(t_xmltree_node* x, long max,
                                                            t_symbol** vals)
{
    return get_array(x, max, vals, [](const t_atom* a) { return atom_getsym(a); });
}

// ---- attributes of elements ----

extern "C" KIV_API t_xmltree_attribute* xmltree_element_getattributenode(t_xmltree_element* x,
                                                                         t_symbol* name)
{
    if (!x || !x->node.attributes || !name)
        return nullptr;
    for (long i = 0, n = (long)linklist_getsize(x->node.attributes); i < n; i++) {
        auto* a = (t_xmltree_attribute*)linklist_getindex(x->node.attributes, i);
        if (a && a->node.name == name)
            return a;
    }
    return nullptr;
}

extern "C" KIV_API t_kiv_err xmltree_element_setattributenode(t_xmltree_element* x,
                                                              t_xmltree_attribute* attr)
{
    if (!x || !attr)
        return -1;
    // Attribute edits do not lock (they run on the thread that owns the
    // document), and a list lock costs a mutex per element.
    if (!x->node.attributes) {
        x->node.attributes = linklist_new_readonly();
        if (!x->node.attributes)
            return -1;
    }
    t_xmltree_attribute* same = xmltree_element_getattributenode(x, attr->node.name);
    // Attaching an attribute that is already there is a no-op. Going on would delete that very
    // node from the list before appending it.
    if (same == attr)
        return 0;
    // Another attribute of the same name gives way first, which keeps one entry per name. The new
    // one goes to the end of the list rather than into the old position.
    if (same)
        linklist_deleteobject(x->node.attributes, same);
    linklist_append(x->node.attributes, attr);
    attr->node.parent = &x->node;
    // An owner set by the document's factory is kept, and only an attribute without one takes the
    // element's. Sibling links are not used for attributes, whose order is that of the list.
    if (!attr->node.ownerdocument)
        attr->node.ownerdocument = x->node.ownerdocument;
    return 0;
}

extern "C" KIV_API t_kiv_err xmltree_element_removeattributenode(t_xmltree_element* x,
                                                                 t_xmltree_attribute* attr)
{
    if (!x || !attr)
        return -1;
    if (t_xmltree_attribute* same = xmltree_element_getattributenode(x, attr->node.name))
        linklist_deleteobject(x->node.attributes, same);
    return 0;
}

// Returns an error when there is no such attribute, so the caller can tell a removal from a name
// that was never set.
extern "C" KIV_API t_kiv_err xmltree_element_removeattribute(t_xmltree_element* x, t_symbol* name)
{
    t_xmltree_attribute* a = xmltree_element_getattributenode(x, name);
    if (!a)
        return -1;
    linklist_deleteobject(x->node.attributes, a);
    return 0;
}

// Follows the output rules of xmltree_node_getnodevalue. An attribute that exists without a value
// returns 0 and leaves both outputs untouched, while a missing attribute returns -1.
extern "C" KIV_API t_kiv_err xmltree_element_getattribute(t_xmltree_element* x, t_symbol* name,
                                                          long* ac, t_atom** av)
{
    t_xmltree_attribute* a = xmltree_element_getattributenode(x, name);
    if (!a)
        return -1;
    return xmltree_node_getnodevalue(&a->node, nullptr, ac, av);
}

extern "C" KIV_API t_kiv_err xmltree_element_setattribute(t_xmltree_element* x, t_symbol* name,
                                                          long ac, t_atom* av)
{
    if (!x || !name)
        return -1;
    // An existing attribute keeps its node and position and only has its value replaced, so
    // pointers to the node remain good.
    if (t_xmltree_attribute* a = xmltree_element_getattributenode(x, name))
        return xmltree_node_nodevalue(&a->node, nullptr, ac, av);
    t_xmltree_attribute* a = new_attribute(x, name);
    if (!a)
        return -1;
    // The value is set before the attribute is attached, so a failed allocation does not put an
    // unfinished attribute on the element.
    t_kiv_err err = xmltree_node_nodevalue(&a->node, nullptr, ac, av);
    if (!err)
        err = xmltree_element_setattributenode(x, a);
    // On failure no list has taken the attribute, as xmltree_element_setattributenode fails only
    // before its append. It is therefore still ours to free.
    if (err)
        object_free(a);
    return err;
}

namespace {
// Turns a missing attribute, element or name into a plain null, so the typed getters below need
// one test before reading the value.
t_xmltree_node* attr_node(t_xmltree_element* x, t_symbol* name)
{
    t_xmltree_attribute* a = xmltree_element_getattributenode(x, name);
    return a ? &a->node : nullptr;
}

t_kiv_err set_attr_atoms(t_xmltree_element* x, t_symbol* name, long n, t_atom* av)
{
    if (!x || !name)
        return -1;
    xmltree_element_setattribute(x, name, n, av);
    return 0;
}
}  // namespace

// A missing attribute gives 0, just as a stored 0 does. Use xmltree_element_getattributenode where
// the difference matters.
extern "C" KIV_API t_atom_long xmltree_element_getattribute_long(t_xmltree_element* x,
                                                                 t_symbol* name)
{
    t_xmltree_node* a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_long(a) : 0;
}

extern "C" KIV_API double xmltree_element_getattribute_float(t_xmltree_element* x, t_symbol* name)
{
    t_xmltree_node* a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_float(a) : 0.0;
}

extern "C" KIV_API t_symbol* xmltree_element_getattribute_sym(t_xmltree_element* x, t_symbol* name)
{
    t_xmltree_node* a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_sym(a) : sym("");
}

// Returns the number of values the attribute holds, which may exceed max, and writes no more than
// max of them. A missing attribute counts as 0.
extern "C" KIV_API long xmltree_element_getattribute_long_array(t_xmltree_element* x,
                                                                t_symbol* name, long max,
                                                                t_atom_long* vals)
{
    t_xmltree_node* a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_long_array(a, max, vals) : 0;
}

extern "C" KIV_API long xmltree_element_getattribute_float_array(t_xmltree_element* x,
                                                                 t_symbol* name, long max,
                                                                 float* vals)
{
    t_xmltree_node* a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_float_array(a, max, vals) : 0;
}

extern "C" KIV_API long xmltree_element_getattribute_sym_array(t_xmltree_element* x,
                                                               t_symbol* name, long max,
                                                               t_symbol** vals)
{
    t_xmltree_node* a = attr_node(x, name);
    return a ? xmltree_node_getnodevalue_sym_array(a, max, vals) : 0;
}

extern "C" KIV_API t_kiv_err xmltree_element_setattribute_long(t_xmltree_element* x,
                                                               t_symbol* name, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return set_attr_atoms(x, name, 1, &a);
}

extern "C" KIV_API t_kiv_err xmltree_element_setattribute_float(t_xmltree_element* x,
                                                                t_symbol* name, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return set_attr_atoms(x, name, 1, &a);
}

extern "C" KIV_API t_kiv_err xmltree_element_setattribute_sym(t_xmltree_element* x,
                                                              t_symbol* name, t_symbol* v)
{
    t_atom a;
    atom_setsym(&a, v ? v : sym(""));
    return set_attr_atoms(x, name, 1, &a);
}

namespace {
// Attribute counterpart of set_array, with the same clamping of the count to between 0 and 2048. A
// count of 0 keeps or creates the attribute but leaves it without a value.
template <typename T, typename Set>
t_kiv_err set_attr_array(t_xmltree_element* x, t_symbol* name, long count, T* vals, Set set)
{
    if (!x || !name || !vals)
        return -1;
    if (count > kMaxAtoms)
        count = kMaxAtoms;
    if (count < 0)
        count = 0;
    auto* av = (t_atom*)sysmem_newptr((count ? count : 1) * (long)sizeof(t_atom));
    if (!av)
        return -4;
    for (long i = 0; i < count; i++)
        set(av + i, vals[i]);
    t_kiv_err err = set_attr_atoms(x, name, count, av);
    sysmem_freeptr(av);
    return err;
}
}  // namespace

extern "C" KIV_API t_kiv_err xmltree_element_setattribute_long_array(t_xmltree_element* x,
                                                                     t_symbol* name, long count,
                                                                     t_atom_long* vals)
{
    return set_attr_array(x, name, count, vals, [](t_atom* a, t_atom_long v) { atom_setlong(a, v); });
}

extern "C" KIV_API t_kiv_err xmltree_element_setattribute_float_array(t_xmltree_element* x,
                                                                      t_symbol* name, long count,
                                                                      float* vals)
{
    return set_attr_array(x, name, count, vals, [](t_atom* a, float v) { atom_setfloat(a, v); });
}

extern "C" KIV_API t_kiv_err xmltree_element_setattribute_sym_array(t_xmltree_element* x,
                                                                    t_symbol* name, long count,
                                                                    t_symbol** vals)
{
    return set_attr_array(x, name, count, vals,
                          [](t_atom* a, t_symbol* v) { atom_setsym(a, v ? v : gensym("")); });
}

// Compares symbol pointers, not characters, so case matters and both names must be gensym symbols.
// A null argument counts as different.
extern "C" KIV_API long xmltree_element_symcompare(t_xmltree_element* x, t_symbol* name)
{
    return x && name && x->node.name == name ? 1 : 0;
}

extern "C" KIV_API long xmltree_attr_symcompare(t_xmltree_attribute* x, t_symbol* name)
{
    return x && name && x->node.name == name ? 1 : 0;
}

// ---- text of character nodes ----
// Offsets and counts from callers are clamped to the text, so no edit reads
// or writes outside it.

namespace {
// Replaces the whole text. The new block is filled before the old one is freed, so a failed
// allocation leaves the node's text and length as they were. The length excludes the terminator.
t_kiv_err charnode_settext(t_xmltree_charnode* x, const std::string& text)
{
    char* block = (char*)sysmem_newptr((long)text.size() + 1);
    if (!block)
        return -4;
    memcpy(block, text.c_str(), text.size() + 1);
    sysmem_freeptr(x->text);
    x->text = block;
    x->length = (long)text.size();
    return 0;
}

// Builds the string from the stored length rather than by looking for a terminator. A node that
// has never had text gives an empty string.
std::string charnode_text(const t_xmltree_charnode* x)
{
    return x->text ? std::string(x->text, (size_t)x->length) : std::string();
}

// Needs lo no greater than hi. Callers meet this by clamping the offset first and then limiting
// the count to what remains after it.
long clamp(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

extern "C" KIV_API t_kiv_err xmltree_charnode_appenddata(t_xmltree_charnode* x, const char* s)
{
    if (!x || !s)
        return -1;
    return charnode_settext(x, charnode_text(x) + s);
}

// Appends a piece of known length (expat's pieces are not terminated).
t_kiv_err xmltree_charnode_appendbytes(t_xmltree_charnode* x, const char* s, long n)
{
    if (!x || !s || n < 0)
        return -1;
    // The old length must be taken before the block changes, as it is where the new bytes go. The
    // text is extended directly here, without the full string copies that
    // xmltree_charnode_appenddata makes for each piece.
    long len = x->text ? x->length : 0;
    char* block = (char*)sysmem_resizeptr(x->text, len + n + 1);
    // A node without text has no block to resize, so a fresh one is allocated if the resize call
    // gave nothing.
    if (!block && !x->text)
        block = (char*)sysmem_newptr(len + n + 1);
    if (!block)
        return -4;
    memcpy(block + len, s, (size_t)n);
    // The piece arrives without a terminator, so one is written here, in the extra byte that was
    // allocated. A piece of length 0 still leaves a valid empty text.
    block[len + n] = 0;
    x->text = block;
    x->length = len + n;
    return 0;
}

extern "C" KIV_API t_kiv_err xmltree_charnode_insertdata(t_xmltree_charnode* x, long offset,
                                                         const char* s)
{
    if (!x || !s)
        return -1;
    std::string t = charnode_text(x);
    // An offset outside the text moves to the nearest end. For "hello", an offset of 9 becomes 5
    // and appends, and -2 becomes 0 and inserts at the front.
    t.insert((size_t)clamp(offset, 0, (long)t.size()), s);
    return charnode_settext(x, t);
}

extern "C" KIV_API t_kiv_err xmltree_charnode_deletedata(t_xmltree_charnode* x, long offset,
                                                         long count)
{
    if (!x)
        return -1;
    std::string t = charnode_text(x);
    // The count is limited by what follows the clamped offset. For "hello" with offset 3 and count
    // 10, only 2 characters go and "hel" remains. A negative count removes nothing.
    long from = clamp(offset, 0, (long)t.size());
    long n = clamp(count, 0, (long)t.size() - from);
    t.erase((size_t)from, (size_t)n);
    return charnode_settext(x, t);
}

extern "C" KIV_API t_kiv_err xmltree_charnode_replacedata(t_xmltree_charnode* x, long offset,
                                                          long count, const char* s)
{
    // Deletes and then inserts at the same offset: "hello" with offset 1, count 3 and "ipp"
    // becomes "ho" and then "hippo". Clamping picks the same place both times, because the
    // deletion never shortens the text to below the offset it started from. A null x is caught by
    // the first call.
    if (t_kiv_err err = xmltree_charnode_deletedata(x, offset, count))
        return err;
    return xmltree_charnode_insertdata(x, offset, s ? s : "");
}

// Returns a terminated copy that the caller frees with sysmem_freeptr. For "hello", offset 1 and
// count 3 give "ell". A range outside the text gives an empty string, whereas a node that has no
// text gives null.
extern "C" KIV_API char* xmltree_charnode_substringdata(t_xmltree_charnode* x, long offset,
                                                        long count)
{
    if (!x || !x->text)
        return nullptr;
    long from = clamp(offset, 0, x->length);
    long n = clamp(count, 0, x->length - from);
    char* out = (char*)sysmem_newptr(n + 1);
    if (!out)
        return nullptr;
    memcpy(out, x->text + from, (size_t)n);
    out[n] = 0;
    return out;
}

// ---- the classes ----

extern "C" KIV_API void xmltree_node_addinterface(t_class* c)
{
    if (!c)
        return;
    class_addmethod(c, (method)xmltree_node_insertbefore, "insertbefore", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_replacechild, "replacechild", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_removechild, "removechild", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_appendchild, "appendchild", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_haschildnodes, "haschildnodes", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_clonenode, "clonenode", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_removeallchildren, "removeallchildren", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_setnodevalasstring, "setnodevalueasstring", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_getnodevalasstring, "getnodevalueasstring", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_nodevalue, "setnodevalueasatoms", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_getnodevalue, "getnodevalueasatoms", A_CANT, 0);
    class_addmethod(c, (method)xmltree_node_sortchildnodes, "sortchildnodes", A_CANT, 0);

    // The value goes through accessors instead of plain offsets because it may be held as text,
    // and because setting it must free the old one. The limit matches the one the setter applies.
    class_addattr(c, attr_offset_array_new("nodevalue", sym("atom"), kMaxAtoms, 0,
                                           (method)nodevalue_get, (method)nodevalue_set,
                                           offsetof(t_xmltree_node, valuecount),
                                           offsetof(t_xmltree_node, value)));
    class_addattr(c, attr_offset_new("nodename", sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_node, name)));
    class_addattr(c, attr_offset_new("nodetype", sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_node, type)));
    add_object_attr(c, "parentnode", offsetof(t_xmltree_node, parent));
    add_object_attr(c, "childnodes", offsetof(t_xmltree_node, children));
    add_object_attr(c, "firstchild", offsetof(t_xmltree_node, firstchild));
    add_object_attr(c, "lastchild", offsetof(t_xmltree_node, lastchild));
    add_object_attr(c, "previoussibling", offsetof(t_xmltree_node, previoussibling));
    add_object_attr(c, "nextsibling", offsetof(t_xmltree_node, nextsibling));
    add_object_attr(c, "attributes", offsetof(t_xmltree_node, attributes));
    add_object_attr(c, "ownerdocument", offsetof(t_xmltree_node, ownerdocument));
    (void)attr_type;
}

// Includes the node interface, so a character class needs this one call and must not add the node
// interface as well.
extern "C" KIV_API void xmltree_charnode_addinterface(t_class* c)
{
    if (!c)
        return;
    xmltree_node_addinterface(c);
    // Reads the field that the text edits keep in step with the text, so nothing is counted on
    // access.
    class_addattr(c, attr_offset_new("length", sym("long"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_charnode, length)));
    class_addmethod(c, (method)xmltree_charnode_substringdata, "substringdata", A_CANT, 0);
    class_addmethod(c, (method)xmltree_charnode_appenddata, "appenddata", A_CANT, 0);
    class_addmethod(c, (method)xmltree_charnode_insertdata, "insertdata", A_CANT, 0);
    class_addmethod(c, (method)xmltree_charnode_deletedata, "deletedata", A_CANT, 0);
    class_addmethod(c, (method)xmltree_charnode_replacedata, "replacedata", A_CANT, 0);
}

extern "C" KIV_API void xmltree_init(void)
{
    // The document class pointer doubles as the sign that registration has been done, which makes
    // a repeated call harmless.
    if (_xmltree_document_class)
        return;
    t_symbol* nobox = sym("nobox");

    t_class* c = class_new("xmltree_document", (method)xmltree_document_new,
                           (method)xmltree_document_free, sizeof(t_xmltree_document), nullptr,
                           A_GIMME, 0);
    xmltree_node_addinterface(c);
    class_addmethod(c, (method)xmltree_document_read, "read", A_GIMME, 0);
    class_addmethod(c, (method)xmltree_document_write, "write", A_GIMME, 0);
    class_addmethod(c, (method)xmltree_document_print, "print", 0);
    class_addmethod(c, (method)xmltree_document_createelement, "createelement", A_CANT, 0);
    class_addmethod(c, (method)xmltree_document_createtextnode, "createtextnode", A_CANT, 0);
    class_addmethod(c, (method)xmltree_document_createcomment, "createcomment", A_CANT, 0);
    class_addmethod(c, (method)xmltree_document_createcdatasection, "createcdatasection", A_CANT,
                    0);
    class_addmethod(c, (method)xmltree_document_createheader, "createheader", A_CANT, 0);
    class_addmethod(c, (method)xmltree_document_createprocessinginstruction,
                    "createprocessinginstruction", A_CANT, 0);
    class_addmethod(c, (method)xmltree_document_createattribute, "createattribute", A_CANT, 0);
    class_addmethod(c, (method)xmltree_document_getelementsbytagname, "getelementsbytagname",
                    A_CANT, 0);
    class_addmethod(c, (method)xmltree_document_read_frombuffer, "readbuffer", A_CANT, 0);
    class_addattr(c, attr_offset_new("filename", sym("symbol"), 0, nullptr, (method)filename_set,
                                     offsetof(t_xmltree_document, filename)));
    class_register(nobox, c);
    // The constructors read this pointer, so it is set once the class is complete and registered.
    // The other classes follow the same order.
    _xmltree_document_class = c;

    c = class_new("xmltree_element", (method)xmltree_element_new, (method)xmltree_element_free,
                  sizeof(t_xmltree_element), nullptr, A_GIMME, 0);
    xmltree_node_addinterface(c);
    class_addmethod(c, (method)xmltree_element_getattribute, "getattribute", A_CANT, 0);
    class_addmethod(c, (method)xmltree_element_setattribute, "setattribute", A_CANT, 0);
    class_addmethod(c, (method)xmltree_element_removeattribute, "removeattribute", A_CANT, 0);
    class_addmethod(c, (method)xmltree_element_getattributenode, "getattributenode", A_CANT, 0);
    class_addmethod(c, (method)xmltree_element_setattributenode, "setattributenode", A_CANT, 0);
    class_addmethod(c, (method)xmltree_element_removeattributenode, "removeattributenode",
                    A_CANT, 0);
    class_addmethod(c, (method)xmltree_element_getelementsbytagname, "getelementsbytagname",
                    A_CANT, 0);
    // The tag name is the node's name field under a second attribute name, so it and "nodename"
    // always agree.
    class_addattr(c, attr_offset_new("tagname", sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_node, name)));
    class_register(nobox, c);
    _xmltree_element_class = c;

    c = class_new("xmltree_attribute", (method)xmltree_attribute_new,
                  (method)xmltree_attribute_free, sizeof(t_xmltree_attribute), nullptr, A_GIMME,
                  0);
    xmltree_node_addinterface(c);
    // Another view of the node's name field, shared with "nodename".
    class_addattr(c, attr_offset_new("name", sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_node, name)));
    class_addattr(c, attr_offset_new("specified", sym("long"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_attribute, specified)));
    class_register(nobox, c);
    _xmltree_attribute_class = c;

    // One row for each character class. They share a struct and an interface and differ in name,
    // constructor, free method and whether they offer "splittext", so a loop can register them.
    // The out field is the address of the class pointer that the matching constructor reads.
    struct Char {
        const char* name;
        method mnew;
        method mfree;
        t_class** out;
        bool split;
    };
    const Char chars[] = {
        {"xmltree_text", (method)xmltree_text_new, (method)xmltree_text_free,
         &_xmltree_text_class, true},
        {"xmltree_comment", (method)xmltree_comment_new, (method)xmltree_comment_free,
         &_xmltree_comment_class, false},
        {"xmltree_cdata", (method)xmltree_cdata_new, (method)xmltree_cdata_free,
         &_xmltree_cdata_class, true},
    };
    for (const Char& k : chars) {
        c = class_new(k.name, k.mnew, k.mfree, sizeof(t_xmltree_charnode), nullptr, A_GIMME, 0);
        xmltree_charnode_addinterface(c);
        // Text and cdata get this method, and comments do not. One function serves both classes
        // because they use the same struct.
        if (k.split)
            class_addmethod(c, (method)xmltree_text_splittext, "splittext", A_CANT, 0);
        class_register(nobox, c);
        *k.out = c;
    }
}
