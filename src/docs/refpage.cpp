// refpage.cpp: the class reference data. It chooses which of a class's
// messages a reference page lists and in what order, names argument and
// attribute types as pages write them, knows the name a class's help is
// filed under, and keeps the module's state. No class-info dictionary is
// ever registered in this edition, so every lookup answers null and each
// caller shows its empty text.

#include "docs/refpage.h"
#include "docs/refpage_nodes.h"

#include <cstring>
#include <initializer_list>

#include "kernel/creation_internal.h"
#include "kiv/xmltree.h"
#include "object/object_internal.h"

namespace {

// The selectors the selection and the filter compare against, made on first
// use (main thread only).
struct RefpageSyms {
    t_symbol* methods = gensym("methods");
    t_symbol* undocumented = gensym("undocumented");
    t_symbol* obsolete = gensym("obsolete");
    t_symbol* undocumentedfor = gensym("undocumentedfor");
    t_symbol* documentable = gensym("documentable");
    t_symbol* groupreference = gensym("groupreference");
    t_symbol* helpname = gensym("helpname");
    t_symbol* nsiginlets = gensym("nsiginlets");
    t_symbol* signal = gensym("signal");
    t_symbol* name = gensym("name");
    t_symbol* jpatcher = gensym("jpatcher");
    t_symbol* patcher = gensym("patcher");
    t_symbol* killjargon = gensym("killjargon");
    t_symbol* kiv = gensym("kiv");
    t_symbol* midi = gensym("(MIDI)");
    t_symbol* mouse = gensym("(mouse)");
    t_symbol* drag = gensym("(drag)");
    t_symbol* clear = gensym("clear");
    t_symbol* bang = gensym("bang");
    t_symbol* rebuild_geometry = gensym("rebuild_geometry");
    t_symbol* brx_gl_texture = gensym("brx_gl_texture");
    t_symbol* empty = gensym("");
    // Entries no message reaches that are still listed under a heading.
    t_symbol* input_ui[10] = {gensym("input1"),    gensym("input"),
                              gensym("dblclick"),  gensym("mousedoubleclick"),
                              gensym("mousedown"), gensym("mousedrag"),
                              gensym("mouseup"),   gensym("catchels"),
                              gensym("acceptsdrag_unlocked"), gensym("acceptsdrag_locked")};
    // Dropped by object_refpage_filter_message whether or not the strict flag is given.
    t_symbol* never[6] = {gensym("assist"),      gensym("preset"), gensym("userconnect"),
                          gensym("enable"),      gensym("sendbox"), gensym("stdargs")};
    // Dropped only when the strict flag is given.
    t_symbol* strict[7] = {gensym("message"),    gensym("help"),        gensym("reference"),
                           gensym("openquery"),  gensym("subpatcher"),  gensym("understands"),
                           gensym("bfixwidth")};
    t_symbol* brxspecial[9] = {gensym("getattributes"), gensym("getstate"),
                               gensym("summary"),       gensym("importattrs"),
                               gensym("exportattrs"),   gensym("exportsummary"),
                               gensym("register"),      gensym("brx_matrix"),
                               gensym("outputmatrix")};
    // The position is the sort rank in object_refpage_messlist_sort, so reordering these reorders
    // the pages.
    t_symbol* first[5] = {gensym("bang"), gensym("int"), gensym("float"), gensym("list"),
                          gensym("anything")};
};

const RefpageSyms& syms()
{
    static const RefpageSyms s;
    return s;
}

// Takes the list by array reference, so its length comes from the type and the symbol arrays can
// change size without a count to update.
template <size_t N>
bool among(t_symbol* s, t_symbol* const (&list)[N])
{
    for (t_symbol* m : list)
        if (m == s)
            return true;
    return false;
}

// The module state: the class-info table, and the video family's two group
// pages with their method and attribute lists, read when first needed.
struct RefpageState {
    t_hashtab* classinfo = nullptr;
    t_object* moptree = nullptr;
    t_linklist* mopmethods = nullptr;
    t_linklist* mopattributes = nullptr;
    t_object* gltree = nullptr;
    t_linklist* glmethods = nullptr;
    t_linklist* glattributes = nullptr;
};
RefpageState s_state;

// The video family's answers, through the functions bound by name; only with
// an instance, and only once the family's library answers.
typedef void* (*t_brx_get)(void*);
typedef long (*t_brx_test)(void*, t_symbol*);

// The object to put the family's questions to: the wrapped one where there is one, else x itself.
// Null means there is nobody to ask, and brx_says then answers false.
void* brx_target(t_object* x)
{
    if (!x || !obex_brx_init())
        return nullptr;
    void* wrapped = g_obex_brx.obex_brxob_get ? ((t_brx_get)g_obex_brx.obex_brxob_get)(x) : nullptr;
    return wrapped ? wrapped : x;
}

// A missing target or unbound function counts as "no", so without the family's library the rules
// fall back on the fixed selector lists.
bool brx_says(method fn, void* target, t_symbol* selector)
{
    return target && fn && ((t_brx_test)fn)(target, selector) != 0;
}

t_object* method_object_of(t_hashtab* methods, t_symbol* selector)
{
    t_object* mo = nullptr;
    // A nonzero lookup result means not found, so the method object is null for a selector without
    // one.
    if (!methods || hashtab_lookup(methods, selector, &mo))
        return nullptr;
    return mo;
}

// Entries are compared by selector, not by address, so when tables are merged the first entry of a
// name stays and later ones are skipped.
bool listed(t_linklist* list, t_messlist* entry)
{
    void* found = nullptr;
    return linklist_findfirst(list, &found, object_refpage_find_by_messlistsym, entry->sel) >= 0;
}

// Step 4 of the selection: whether the video family's rules keep the entry.
bool brx_keeps(t_object* x, t_symbol* sel, long flags)
{
    const RefpageSyms& k = syms();
    void* target = brx_target(x);
    if (brx_says(g_obex_brx.method_is_attr, target, sel) ||
        brx_says(g_obex_brx.method_is_undocumented, target, sel))
        return false;
    bool special = false;
    // These selectors need their own flag to pass, and having passed they count as special for the
    // last test.
    if (among(sel, k.brxspecial)) {
        if (!(flags & REFPAGE_MESSLIST_BRXSPECIAL))
            return false;
        special = true;
    }
    // Under this rule "clear" and "bang" need the keep flag and then count as special. With
    // CLEARRULE, KEEPCLEAR and SPECIALONLY set, "clear" stays while "int" is dropped.
    if ((flags & REFPAGE_MESSLIST_CLEARRULE) && (sel == k.clear || sel == k.bang)) {
        if (!(flags & REFPAGE_MESSLIST_KEEPCLEAR))
            return false;
        special = true;
    }
    // The group rule decides outright, so it overrides what was settled above: with CLEARRULE,
    // KEEPCLEAR and GROUPRULE but no KEEPGROUP, "bang" passes the previous test and is dropped
    // here. With KEEPGROUP a group entry stays even under SPECIALONLY.
    if ((flags & REFPAGE_MESSLIST_GROUPRULE) &&
        (sel == k.bang || sel == k.rebuild_geometry || sel == k.brx_gl_texture ||
         brx_says(g_obex_brx.method_is_groupreference, target, sel)))
        return (flags & REFPAGE_MESSLIST_KEEPGROUP) != 0;
    return special || !(flags & REFPAGE_MESSLIST_SPECIALONLY);
}

}  // namespace

// Appends the entries that pass the filters and returns 0, even if none did; -1 means unusable
// arguments or no list. A list already in *out is added to, so several tables can be merged by
// repeated calls.
extern "C" long object_refpage_messlist(t_class* c, t_object* x, t_messlist* entries, long count,
                                        t_linklist** out, long flags)
{
    if (!entries || !out || count <= 0)
        return -1;
    if (!*out) {
        *out = linklist_new();
        if (!*out)
            return -1;
        // The list borrows its entries from the message table, so freeing it must not free them.
        linklist_flags(*out, OBJ_FLAG_DATA);
    }
    const RefpageSyms& k = syms();
    t_hashtab* methods = c ? (t_hashtab*)class_extra_lookup(c, k.methods) : nullptr;
    // The first entry is no message.
    for (long i = 1; i < count; i++) {
        t_messlist* m = entries + i;
        // An entry without a selector ends the table, even if count says there are more.
        if (!m->sel)
            break;
        t_object* mo = method_object_of(methods, m->sel);
        // Entries that cannot be sent as messages need the NOTCALLABLE flag. The input entries are
        // then listed unless marked undocumented; any other needs a method object marked
        // documentable.
        if (m->argtypes[0] == A_CANT) {
            if (!(flags & REFPAGE_MESSLIST_NOTCALLABLE))
                continue;
            if (among(m->sel, k.input_ui)) {
                if (mo && object_refpage_method_is_undocumented(x, mo))
                    continue;
            } else if (!mo || !object_attr_getlong(mo, k.documentable)) {
                continue;
            }
        } else {
            // Ordinary messages are judged against an instance, so without one none of them is
            // listed.
            if (!x || object_refpage_filter_message(x, m, flags & REFPAGE_MESSLIST_STRICT))
                continue;
            if (mo && object_refpage_method_is_undocumented(x, mo))
                continue;
        }
        if ((flags & REFPAGE_MESSLIST_BRX) && !brx_keeps(x, m->sel, flags))
            continue;
        if (!listed(*out, m))
            linklist_append(*out, m);
    }
    return 0;
}

// Returns 1 to leave the entry out and 0 to keep it. A null entry is left out.
extern "C" long object_refpage_filter_message(t_object* x, t_messlist* entry, long strict)
{
    if (!entry)
        return 1;
    const RefpageSyms& k = syms();
    if (entry->argtypes[0] == A_CANT)
        return 1;
    // A signal entry is kept only if the object reports a nonzero number of signal inlets; with no
    // object or no such method it is dropped.
    if (entry->sel == k.signal) {
        method n = x ? zgetfn(x, k.nsiginlets) : nullptr;
        if (!n || !((long (*)(t_object*))n)(x))
            return 1;
    }
    if (among(entry->sel, k.never))
        return 1;
    return strict && among(entry->sel, k.strict) ? 1 : 0;
}

// Two marks hide a method for everybody; the undocumentedfor list hides it just for objects with
// certain help names. If that list holds "foo", an object whose help name is "foo" hides the
// method, and others sharing the method object still show it.
extern "C" KIV_API long object_refpage_method_is_undocumented(t_object* x, t_object* mo)
{
    const RefpageSyms& k = syms();
    if (!mo)
        return 0;
    if (object_attr_getlong(mo, k.undocumented) || object_attr_getlong(mo, k.obsolete))
        return 1;
    t_symbol* hidden[32];
    const long n = object_attr_getsym_array(mo, k.undocumentedfor, 32, hidden);
    if (n <= 0)
        return 0;
    // The help name can only come from an instance, so without one the list has no effect.
    method helpname = x ? zgetfn(x, k.helpname) : nullptr;
    if (!helpname)
        return 0;
    char name[512] = "";
    ((void (*)(t_object*, char*))helpname)(x, name);
    // The callee is not told the buffer size, so the last byte is set to end the string before it
    // is read.
    name[sizeof name - 1] = 0;
    if (!name[0])
        return 0;
    t_symbol* help = gensym(name);
    // The second bound keeps the loop inside the array should the count returned exceed the 32
    // slots.
    for (long i = 0; i < n && i < 32; i++)
        if (hidden[i] == help)
            return 1;
    return 0;
}

extern "C" KIV_API long object_refpage_method_is_groupreference(t_class*, t_object* mo)
{
    return mo && object_attr_getlong(mo, syms().groupreference) ? 1 : 0;
}

// Turns an input entry into its page heading: "mousedrag", at index 5, gives "(mouse)", and
// "catchels", at index 7, gives "(drag)". Other selectors, null included, come back unchanged.
extern "C" t_symbol* object_refpage_mess2sym(t_symbol* selector)
{
    const RefpageSyms& k = syms();
    if (selector == k.input_ui[0] || selector == k.input_ui[1])
        return k.midi;
    for (int i = 2; i < 7; i++)
        if (selector == k.input_ui[i])
            return k.mouse;
    for (int i = 7; i < 10; i++)
        if (selector == k.input_ui[i])
            return k.drag;
    return selector;
}

// Expects a name already passed through object_refpage_mess2sym: "(mouse)" gives 0, but the raw
// "mousedown" gives 1.
extern "C" long object_refpage_mess_can_have_args(t_symbol* name)
{
    const RefpageSyms& k = syms();
    return name == k.midi || name == k.mouse || name == k.drag ? 0 : 1;
}

// Required and optional forms of a type share one word, and a code without a word gives the empty
// symbol, not null.
extern "C" t_symbol* object_refpage_argtype2sym(long code)
{
    switch (code) {
    case A_LONG:
    case A_DEFLONG: return gensym("int");
    case A_FLOAT:
    case A_DEFFLOAT: return gensym("float");
    case A_SYM:
    case A_DEFSYM: return gensym("symbol");
    case A_GIMME: return gensym("list");
    default: return syms().empty;
    }
}

// Storage sizes are folded together, so "char" and "long" both read "int"; other types, such as
// "symbol", pass through as they are.
extern "C" t_symbol* object_refpage_attr2kivtype(t_symbol* type)
{
    if (type == gensym("char") || type == gensym("long"))
        return gensym("int");
    if (type == gensym("float32") || type == gensym("float64"))
        return gensym("float");
    return type;
}

// A yes-or-no comparison, not a three-way one: nonzero means a may stand before b. The five common
// messages come first by rank and the rest follow by name. "bang" (0) goes before "list" (3), and
// "zoom" (5) does not go before "int" (2).
extern "C" long object_refpage_messlist_sort(void* a, void* b)
{
    const RefpageSyms& k = syms();
    t_symbol* sa = a ? ((t_messlist*)a)->sel : nullptr;
    t_symbol* sb = b ? ((t_messlist*)b)->sel : nullptr;
    // Entries without a selector sort last, and two of them count as in order.
    if (!sa || !sb)
        return sa != nullptr || sb == nullptr;
    int ra = 5, rb = 5;
    for (int i = 0; i < 5; i++) {
        if (sa == k.first[i])
            ra = i;
        if (sb == k.first[i])
            rb = i;
    }
    if (ra != rb)
        return ra < rb;
    // Equal ranks below 5 mean the same selector, so the pair is already in order.
    if (ra < 5)
        return 1;
    return std::strcmp(sa->name, sb->name) <= 0;
}

// Uses the same yes-or-no convention. A missing entry or key compares as an empty string and so
// sorts to the front.
extern "C" long object_refpage_sort_bykey(void* a, void* b)
{
    t_symbol* ka = a ? dictionary_entry_getkey((t_dictionary_entry*)a) : nullptr;
    t_symbol* kb = b ? dictionary_entry_getkey((t_dictionary_entry*)b) : nullptr;
    return std::strcmp(ka ? ka->name : "", kb ? kb->name : "") <= 0;
}

// Returns 0 even when there are no attributes, and then leaves count and names untouched, so
// callers must preset both to tell the cases apart.
extern "C" t_kiv_err class_attr_getnames(t_class* c, long* count, t_symbol*** names)
{
    if (!c || !count || !names || (c->c_flags & CLASS_FLAG_NOATTRIBUTES) || !c->c_attributes)
        return 0;
    hashtab_getkeys(c->c_attributes, count, names);
    return 0;
}

extern "C" KIV_API t_dictionary* object_refpage_get_class_info(t_object*) { return nullptr; }

extern "C" KIV_API t_dictionary* object_refpage_get_class_info_fromclassname(t_symbol*)
{
    return nullptr;
}

extern "C" t_dictionary* object_refpage_get_class_info_fromclassname_ex(t_symbol*, t_symbol*)
{
    return nullptr;
}

extern "C" t_dictionary* object_refpage_get_fallback_dictionary_item(t_object*, t_symbol*,
                                                                     t_symbol*)
{
    return nullptr;
}

// The buffer is left as it was, so a caller must put an empty string in it before the call.
extern "C" void object_gethelpfilename(t_object*, char*) {}

// A help name from the name table wins; failing that, "jpatcher" becomes "patcher" and other names
// stay. A null name returns null.
extern "C" t_symbol* object_refpage_objname2objname(t_symbol* name)
{
    if (!name)
        return name;
    // A help name too long for a path is none: the object's own name stands.
    char help[1024] = "";
    if (nametab_helpname(help, (long)sizeof help, name) && help[0])
        return gensym(help);
    return name == syms().jpatcher ? syms().patcher : name;
}

// Creates the symbols and, once, the class table. The group pages start unread and are loaded by
// object_refpage_grouppage on demand.
extern "C" void object_refpage_init(void)
{
    syms();
    if (!s_state.classinfo)
        s_state.classinfo = hashtab_new(0);
    s_state.moptree = s_state.gltree = nullptr;
    s_state.mopmethods = s_state.mopattributes = nullptr;
    s_state.glmethods = s_state.glattributes = nullptr;
}

extern "C" void object_refpage_free(void)
{
    if (s_state.classinfo)
        object_free(s_state.classinfo);
    // The lists point into the trees and own nothing.
    for (t_linklist* l : {s_state.mopmethods, s_state.mopattributes, s_state.glmethods,
                          s_state.glattributes})
        if (l)
            linklist_chuck(l);
    for (t_object* tree : {s_state.moptree, s_state.gltree})
        if (tree)
            object_free(tree);
    // Back to null pointers, so a later object_refpage_init starts afresh and a second free finds
    // nothing to release.
    s_state = RefpageState{};
    if (t_object* kiv = syms().kiv->thing)
        object_method(kiv, syms().killjargon);
}

// Hands out the cached method and attribute lists of one group page, reading the file on the first
// request. The lists stay owned by this module, so callers must not free them, and both are null
// if the page could not be read. Either output may be null.
extern "C" void object_refpage_grouppage(long which, t_linklist** methods,
                                         t_linklist** attributes)
{
    // References to the chosen set of cache slots, so the assignments below fill the module state
    // itself: zero selects the mop page, anything else the gl page.
    t_object*& tree = which ? s_state.gltree : s_state.moptree;
    t_linklist*& m = which ? s_state.glmethods : s_state.mopmethods;
    t_linklist*& a = which ? s_state.glattributes : s_state.mopattributes;
    if (!tree) {
        // A page that cannot be read leaves the cache empty; the next page
        // that needs it tries again.
        auto* doc = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
        const char* file = which ? "brx.group-gl.kivref.xml" : "brx.group-mop.kivref.xml";
        if (doc && object_refpage_read(doc, file) == 0) {
            // The cache takes over the document here, and it must outlive the two lists, whose
            // elements lie inside it.
            tree = (t_object*)doc;
            m = xmltree_document_getelementsbytagname(doc, gensym("method"));
            a = xmltree_document_getelementsbytagname(doc, gensym("attribute"));
        } else if (doc) {
            object_free(doc);
        }
    }
    if (methods)
        *methods = m;
    if (attributes)
        *attributes = a;
}

// ---- list searches ----

extern "C" long object_refpage_find_by_messlistsym(void* entry, void* selector)
{
    return entry && ((t_messlist*)entry)->sel == (t_symbol*)selector ? 1 : 0;
}

extern "C" long object_refpage_refnode_find(void* node, void* path)
{
    return node && ((t_refpage_node*)node)->path == (t_symbol*)path ? 1 : 0;
}

extern "C" long object_refpage_find_nameattr(void* attribute, void*)
{
    return attribute && ((t_xmltree_node*)attribute)->name == syms().name ? 1 : 0;
}

namespace {

// The magic number is checked before anything is read as an element, so null entries and pointers
// to something else count as no match.
bool valid_element(void* e)
{
    return e && ((t_object*)e)->magic == KIV_OBJECT_MAGIC;
}

}  // namespace

extern "C" long object_refpage_find_bynameattr(void* element, void* name)
{
    if (!valid_element(element))
        return 0;
    return xmltree_element_getattribute_sym((t_xmltree_element*)element, syms().name) ==
                   (t_symbol*)name
               ? 1
               : 0;
}

extern "C" long object_refpage_matchparent_find(void* element, void* name)
{
    if (!valid_element(element))
        return 0;
    // Compares the name of the enclosing element, not the element's own; one without a valid
    // parent does not match.
    t_xmltree_node* parent = ((t_xmltree_node*)element)->parent;
    if (!valid_element(parent))
        return 0;
    return xmltree_element_getattribute_sym((t_xmltree_element*)parent, syms().name) ==
                   (t_symbol*)name
               ? 1
               : 0;
}

namespace refnode {

bool is_element(const t_xmltree_node* n)
{
    static t_symbol* const element = gensym("element");
    return n && n->type == element;
}

// Returns the attribute's text, or an empty string if there is none. The present flag, if asked
// for, tells a missing attribute from an empty one.
std::string attr_text(t_xmltree_node* e, t_symbol* name, bool* present)
{
    t_xmltree_attribute* a =
        is_element(e) ? xmltree_element_getattributenode((t_xmltree_element*)e, name) : nullptr;
    if (present)
        *present = a != nullptr;
    if (!a)
        return std::string();
    long size = 0;
    char* text = nullptr;
    std::string out;
    if (xmltree_node_getnodevalasstring(&a->node, &size, &text) == 0 && text)
        out = text;
    // The node call allocated this text, and it has been copied into the result by now.
    sysmem_freeptr(text);
    return out;
}

// Searches the node itself first, then its children in depth, so the result is the first match in
// document order.
t_xmltree_node* first_named(t_xmltree_node* n, t_symbol* tag)
{
    if (!n)
        return nullptr;
    if (is_element(n) && n->name == tag)
        return n;
    for (t_xmltree_node* c = n->firstchild; c; c = c->nextsibling)
        if (t_xmltree_node* found = first_named(c, tag))
            return found;
    return nullptr;
}

// Looks at direct children alone, so a tag of the same name nested deeper is not picked up, unlike
// in first_named.
t_xmltree_node* first_child_named(t_xmltree_node* n, t_symbol* tag)
{
    for (t_xmltree_node* c = n ? n->firstchild : nullptr; c; c = c->nextsibling)
        if (is_element(c) && c->name == tag)
            return c;
    return nullptr;
}

}  // namespace refnode
