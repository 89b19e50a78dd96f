// objectbox.cpp: the object box (class "newobj", alias "newex"). Its text is
// evaluated through the patcher's class factory and the object made from it
// is held by the box, whose inlets and outlets are that object's. A text that
// makes nothing leaves a placeholder; a text naming a user-interface class
// turns the box into a box of that class.

#include "kiv/jdrag.h"
#include "patcher/objectbox_completion.h"
#include "patcher/objectbox_internal.h"

#include <cstring>
#include <string>
#include <vector>

#include "files/filedb_internal.h"
#include "files/userhistory_internal.h"
#include "kernel/atombuf_internal.h"
#include "kernel/dispatch_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/binbuf.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/parameters.h"
#include "kiv/post.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "loader/loader_internal.h"
#include "object/dictionary_internal.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/literal_symbols.h"
#include "patcher/oldtext_internal.h"

namespace {

t_class* s_newobj_class = nullptr;

// Classes with this flag take a retyped text with the same class name as a
// message instead of being remade.
constexpr t_atom_long kClassRetypeInPlace = 0x80000;

constexpr long kInitFlags = 0x1c800;
constexpr long kClassFlags = 0x282800;

// The old 16-entry box colour palette (components out of 255).
const unsigned char kBoxPalette[16][3] = {
    {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140},
    {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
    {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215},
};

t_symbol* sym(const char* s) { return gensym(s); }

// A literal's symbol, interned once where it is named: every box of a load
// names these again.
#define S(literal) ([]() -> t_symbol* { static t_symbol* const s = gensym(literal); return s; }())

// Saves a process-wide construction binding and puts it back, so that a box
// built inside another box's construction leaves the outer one as it was.
struct Binding {
    t_symbol* s;
    t_object* saved;
    Binding(t_symbol* name, t_object* value) : s(name), saved(s->thing) { s->thing = value; }
    ~Binding() { s->thing = saved; }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
};

long textcount(t_newobj* x) { return x->b.textatoms ? (long)x->b.textatoms->a_argc : 0; }
t_atom* textatoms(t_newobj* x) { return x->b.textatoms ? x->b.textatoms->a_argv : nullptr; }

t_symbol* firstword(t_newobj* x)
{
    if (textcount(x) < 1 || atom_gettype(textatoms(x)) != A_SYM)
        return nullptr;
    return atom_getsym(textatoms(x));
}

bool is_patcher_word(t_symbol* s) { return s && (s == S("p") || s == S("patcher")); }

bool is_patcher(t_object* o) { return o && object_classname_compare(o, S("jpatcher")); }

// The enclosing patcher's #-arguments; the caller frees *av.
void patcher_arguments(t_object* patcher, long* ac, t_atom** av)
{
    *ac = 0;
    *av = nullptr;
    if (patcher && object_attr_getvalueof(patcher, S("arguments"), ac, av) != 0) {
        *ac = 0;
        *av = nullptr;
    }
}

t_symbol* patcher_namespace(t_object* patcher)
{
    t_symbol* ns = patcher ? object_attr_getsym(patcher, S("classnamespace")) : nullptr;
    return (ns && ns != S("")) ? ns : S("box");
}

// The user-interface class the first word names in the patcher's name
// space, or null.
t_class* ui_class_of(t_newobj* x, t_symbol* ns)
{
    t_symbol* word = firstword(x);
    if (!word)
        return nullptr;
    t_class* c = class_findbyname_casefree(ns, word);
    return (c && class_is_ui(c)) ? c : nullptr;
}

void copy_position(t_dictionary* to, t_dictionary* from, const char* key, const char* position,
                   const char* rect)
{
    if (dictionary_hasentry(to, sym(position)) || dictionary_hasentry(to, sym(rect)))
        return;
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(from, sym(position), &ac, &av) != 0 &&
        dictionary_getatoms(from, sym(rect), &ac, &av) != 0)
        return;
    if (ac > 0)
        dictionary_appendatoms(to, sym(key), ac < 2 ? ac : 2, av);
}

void copy_if_absent(t_dictionary* to, t_dictionary* from, const char* key)
{
    t_atom a;
    if (dictionary_hasentry(to, sym(key)) || dictionary_getatom(from, sym(key), &a) != 0)
        return;
    // A string read from a file belongs to its dictionary: the copy gets its own.
    if (atomisstring(&a))
        dictionary_appendstring(to, sym(key), string_getptr((t_string*)atom_getobj(&a)));
    else if (atom_gettype(&a) != A_OBJ)
        dictionary_appendatom(to, sym(key), &a);
}

// Step 6 of creation: the box gives way to a box of the user-interface class
// its text names. Frees the object box; answers what the patcher made.
t_object* become_ui_box(t_newobj* x, t_class* c, t_dictionary* d, t_object* patcher)
{
    t_dictionary* nd = dictionary_new();
    if (!nd)
        return nullptr;
    dictionary_appendsym(nd, S("kivclass"), class_nameget(c));
    if (textcount(x) > 1)
        attr_args_dictionary(nd, (short)(textcount(x) - 1), textatoms(x) + 1);
    dictionary_appendobject_flags(nd, S("#P"), patcher, OBJ_FLAG_REF);
    copy_position(nd, d, "patching_position", "patching_position", "patching_rect");
    copy_position(nd, d, "presentation_position", "presentation_position", "presentation_rect");
    for (const char* key : {"id", "varname", "hidden", "orderfront", "orderbefore", "presentation"})
        copy_if_absent(nd, d, key);
    const char* text = nullptr;
    if (!dictionary_hasentry(nd, S("boxtext")) &&
        dictionary_getstring(d, S("text"), &text) == 0 && text)
        dictionary_appendstring(nd, S("boxtext"), text);
    dictionary_copyunique_defaults(nd, c);

    // No object is made from the text now: the one-shot #B store must not
    // reach whatever the patcher allocates next.
    g_jnewobj_fresh_poundb.store(0);
    // "#B" must not name the freed box while the new one is made (errors
    // are posted against it); the caller's binding comes back on return.
    S("#B")->thing = nullptr;
    object_free(x);
    t_object* made = patcher ? newobject_fromdictionary(patcher, nd) : nullptr;
    object_free(nd);
    return made;
}

// Step 7: a subpatcher box makes its patcher from the saved content, or an
// empty visible, unlocked one.
void make_subpatcher(t_dictionary* d, t_object* patcher)
{
    t_dictionary* content = nullptr;
    t_dictionary* madeup = nullptr;
    if (dictionary_getdictionary(d, S("patcher"), (t_object**)&content) == 0 && content) {
        long ac = 0;
        t_atom* av = nullptr;
        patcher_arguments(patcher, &ac, &av);
        if (ac > 0)
            dictionary_appendatoms(content, S("arguments"), ac, av);
        if (av)
            sysmem_freeptr(av);
        dictionary_appendlong(content, S("vol"), 0);
    }
    else {
        madeup = dictionary_sprintf("@visible 1 @locked 0");
        content = madeup;
    }
    if (!content)
        return;
    t_atom a;
    atom_setobj(&a, content);
    g_kiv_newest = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    if (madeup)
        object_free(madeup);
    else
        dictionary_deleteentry(content, S("arguments"));
}

// Step 8: old-style "save" text recreates its object by naming its receivers.
void eval_save(t_dictionary* d, t_object* patcher)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, S("save"), &ac, &av) != 0 || ac < 1)
        return;
    // The atoms come from the file: only the receivers old text names.
    std::vector<t_atom> kept;
    oldtext_filter(ac, av, kept);
    if (kept.empty())
        return;
    t_atombuf* ab = atombuf_new((long)kept.size(), kept.data());
    if (!ab)
        return;
    long argc = 0;
    t_atom* argv = nullptr;
    patcher_arguments(patcher, &argc, &argv);
    atombuf_replaceargs(ab, argc, argv, '$', 1);
    if (argv)
        sysmem_freeptr(argv);
    atombuf_eval(ab, 0, nullptr, nullptr);
    atombuf_free(ab);
}

void eval_atoms(t_dictionary* d, t_symbol* key)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != 0 || ac < 1)
        return;
    std::vector<t_atom> kept;
    oldtext_filter(ac, av, kept);
    if (kept.empty())
        return;
    if (t_atombuf* ab = atombuf_new((long)kept.size(), kept.data())) {
        atombuf_eval(ab, 0, nullptr, nullptr);
        atombuf_free(ab);
    }
}

// Step 12: the held object's saved attributes and attribute-attributes.
void restore_attributes(t_object* held, t_dictionary* d)
{
    t_dictionary* sub = nullptr;
    for (int pass = 0; pass < 2; pass++) {
        t_symbol* key = pass == 0 ? S("saved_object_attributes") : S("frozen_object_attributes");
        if (dictionary_getdictionary(d, key, (t_object**)&sub) != 0 || !sub)
            continue;
        long n = 0;
        t_symbol** keys = nullptr;
        if (dictionary_getkeys_ordered(sub, &n, &keys) != 0)
            continue;
        for (long i = 0; i < n; i++) {
            dictionary_getattribute(sub, keys[i], keys[i], held);
            if (pass == 1)
                object_attr_freeze(held, keys[i], 1);
        }
        dictionary_freekeys(sub, n, keys);
    }
    if (dictionary_getdictionary(d, S("saved_attribute_attributes"), (t_object**)&sub) != 0 ||
        !sub)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(sub, &n, &keys) != 0)
        return;
    for (long i = 0; i < n; i++) {
        t_dictionary* aa = nullptr;
        if (!dictionary_entryisdictionary(sub, keys[i]) || !object_attr_get(held, keys[i]) ||
            dictionary_getdictionary(sub, keys[i], (t_object**)&aa) != 0 || !aa)
            continue;
        long m = 0;
        t_symbol** aakeys = nullptr;
        if (dictionary_getkeys_ordered(aa, &m, &aakeys) != 0)
            continue;
        for (long j = 0; j < m; j++) {
            long ac = 0;
            t_atom* av = nullptr;
            if (dictionary_getatoms(aa, aakeys[j], &ac, &av) == 0)
                object_attr_attr_setvalueof(held, keys[i], aakeys[j], ac, av);
        }
        dictionary_freekeys(aa, m, aakeys);
    }
    dictionary_freekeys(sub, n, keys);
}

// The box takes the newest object (step 11 of creation).
void take_object(t_newobj* x, t_object* made)
{
    jbox_setinlet(&x->b, made);
    t_object* box = nullptr;
    object_obex_lookup(made, S("#B"), &box);
    if (box != (t_object*)x) {
        if (box)
            object_obex_chuck(made, S("#B"));
        object_obex_store(made, S("#B"), (t_object*)x);
        t_object* p = nullptr;
        if (object_obex_lookup(made, S("#P"), &p) != 0 || !p)
            object_obex_store(made, S("#P"), x->b.patcher);
    }
    g_kiv_newest = nullptr;
}

// Whether the box may take the object old text left for it: not the patcher
// the box lies in or one around it, or freeing either would free the other
// a second time.
bool may_take(t_newobj* x, t_object* made)
{
    if (jpatcher_is_patcher(made))
        for (t_object* p = x->b.patcher; p; p = jpatcher_get_parentpatcher(p))
            if (p == made)
                return false;
    return true;
}

void make_placeholder(t_newobj* x, t_object* creator)
{
    g_kiv_newest = nullptr;
    if (creator)
        typedmess(creator, S("jbogus"), 0, nullptr);
    x->b.bogus = 1;
}

void free_frozen_text(t_newobj* x)
{
    if (!object_attr_get((t_object*)x, S("frozen_text")))
        return;
    t_object* s = object_attr_getobj((t_object*)x, S("frozen_text"));
    object_deleteattr((t_object*)x, S("frozen_text"));
    if (s)
        object_free(s);
}

// The first word of a text, up to the first blank, tab, CR or LF.
std::string first_word(const char* text, const char* stops)
{
    size_t n = strcspn(text, stops);
    if (n > 1023)
        n = 1023;
    return std::string(text, n);
}

// Copies the box's attributes into the template of its replacement.
void copy_box_attributes(t_newobj* x, t_dictionary* d)
{
    t_object* box = (t_object*)x;
    for (const char* key : {"patching_rect", "presentation_rect"})
        dictionary_appendattribute(d, sym(key), sym(key), box);
    dictionary_appendlong(d, S("linecount"), -1);
    dictionary_appendlong(d, S("presentation_linecount"), -1);
    for (const char* key : {"fontname", "fontsize", "fontface", "textjustification", "color",
                            "bgcolor", "textcolor", "background", "hidden", "ignoreclick"})
        if (object_attr_get(box, sym(key)))
            dictionary_appendattribute(d, sym(key), sym(key), box);
    if (x->b.varname && x->b.varname != S(""))
        dictionary_appendsym(d, S("varname"), x->b.varname);
    if (x->b.annotation && *x->b.annotation)
        dictionary_appendsym(d, S("annotation"), gensym(x->b.annotation));
    if (x->b.hint && *x->b.hint)
        dictionary_appendsym(d, S("hint"), gensym(x->b.hint));
}

// Whether the class has a method of its own under that name, not only the
// one every class answers.
bool has_own_method(t_object* o, const char* name)
{
    t_messlist* m = class_mess(object_class(o), sym(name));
    return m && m->fn;
}

void store_binbuf_atoms(t_dictionary* d, const char* key, void* b, bool reescape)
{
    t_atombuf* ab = atombuf_frombinbuf(b, 0, 0, 0);
    if (!ab)
        return;
    long n = (long)ab->a_argc;
    if (n > 0) {
        if (reescape) {
            auto* out = (t_atom*)sysmem_newptr((unsigned long)(sizeof(t_atom) * (size_t)n));
            if (out) {
                atombuf_save(ab, out, n);
                dictionary_appendatoms(d, sym(key), n, out);
                sysmem_freeptr(out);
            }
        }
        else
            dictionary_appendatoms(d, sym(key), n, ab->a_argv);
    }
    atombuf_free(ab);
}

long attrattr_long(t_object* x, t_symbol* attrname, t_symbol* attrattr)
{
    long ac = 0;
    t_atom* av = nullptr;
    long v = 0;
    if (object_attr_attr_getvalueof(x, attrname, attrattr, &ac, &av) == 0 && ac > 0)
        v = (long)atom_getlong(av);
    if (av)
        sysmem_freeptr(av);
    return v;
}

// The values of the object's attributes that carry the attribute-attribute
// `mark`, keys in name order: one value as an atom, an array attribute or
// several values as a list.
t_dictionary* marked_attributes(t_object* x, t_symbol* mark, bool frozen)
{
    long n = 0;
    t_symbol** names = nullptr;
    if (object_attr_getnames(x, &n, &names) != 0 || n < 1) {
        if (names)
            sysmem_freeptr(names);
        return nullptr;
    }
    symbolarray_sort(n, names);
    t_dictionary* d = nullptr;
    for (long i = 0; i < n; i++) {
        if (!attrattr_long(x, names[i], mark))
            continue;
        long ac = 0;
        t_atom* av = nullptr;
        t_kiv_err err = frozen ? object_attr_getvalueof_frozen(x, names[i], 1, &ac, &av)
                               : object_attr_getvalueof(x, names[i], &ac, &av);
        if (err == 0 && ac > 0 && (d || (d = dictionary_new()))) {
            t_object* attr = object_attr_get(x, names[i]);
            bool array = attr && object_classname(attr) == S("attr_offset_array");
            if (ac == 1 && !array)
                dictionary_appendatom(d, names[i], av);
            else
                dictionary_appendatoms(d, names[i], ac, av);
        }
        if (av)
            sysmem_freeptr(av);
    }
    sysmem_freeptr(names);
    return d;
}

// Stores the dictionary under the key when anything is left once the default
// values are gone; frees it otherwise.
void store_unless_empty(t_object* held, t_dictionary* box, const char* key, t_dictionary* d)
{
    if (!d)
        return;
    jbox_removedefaultattributes(held, d);
    if (dictionary_getentrycount(d) > 0)
        dictionary_appenddictionary(box, sym(key), (t_object*)d);
    else
        object_free(d);
}

void append_object_attributes(t_object* held, t_dictionary* box)
{
    store_unless_empty(held, box, "saved_object_attributes",
                       marked_attributes(held, S("save"), false));
    store_unless_empty(held, box, "frozen_object_attributes",
                       marked_attributes(held, S("frozen"), true));

    long n = 0;
    t_symbol** names = nullptr;
    if (object_attr_getnames(held, &n, &names) != 0) {
        if (names)
            sysmem_freeptr(names);
        return;
    }
    symbolarray_sort(n, names);
    t_dictionary* all = nullptr;
    for (long i = 0; i < n; i++) {
        if (!attrattr_long(held, names[i], S("attr_attr_save")))
            continue;
        t_object* attr = object_attr_get(held, names[i]);
        t_dictionary* own = attr ? marked_attributes(attr, S("save"), false) : nullptr;
        if (!own)
            continue;
        if (!all && !(all = dictionary_new())) {
            object_free(own);
            break;
        }
        dictionary_appenddictionary(all, names[i], (t_object*)own);
    }
    if (names)
        sysmem_freeptr(names);
    store_unless_empty(held, box, "saved_attribute_attributes", all);
}

void forward_enumerate(t_newobj* x, void* a, void* b)
{
    if (x->b.firstin)
        object_method(x->b.firstin, S("objectspecific_enumerate"), a, b);
}

void forward_itemchosen(t_newobj* x, void* a)
{
    if (x->b.firstin)
        object_method(x->b.firstin, S("objectspecific_itemchosen"), a);
}

}  // namespace

extern "C" {

void* jnewobj_new(t_symbol*, long argc, t_atom* argv)
{
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d || !s_newobj_class)
        return nullptr;
    t_atom_long donewobj = 0;
    dictionary_getlong(d, S("donewobj"), &donewobj);

    auto* x = (t_newobj*)object_alloc(s_newobj_class);
    if (!x)
        return nullptr;
    Binding poundB(S("#B"), (t_object*)x);
    g_jnewobj_fresh_poundb.store(1);

    if (jbox_new(&x->b, kInitFlags, argc, argv) != 0) {
        // No patcher: the box is linked nowhere, so nobody else could free it.
        g_jnewobj_fresh_poundb.store(0);
        object_free(x);
        return nullptr;
    }

    t_object* patcher = nullptr;
    dictionary_getobject(d, S("#P"), &patcher);
    t_atom_long noeval = 0;
    dictionary_getlong(d, S("noeval"), &noeval);
    t_object* creator = S("#N")->thing;
    t_symbol* ns = patcher_namespace(patcher);

    if (!donewobj)
        g_kiv_newest = nullptr;

    if (!g_jpatcher_loaddepth) {
        if (t_class* c = ui_class_of(x, ns))
            return become_ui_box(x, c, d, patcher);
    }

    bool evaluate = true;
    t_symbol* word = firstword(x);
    if (!donewobj && is_patcher_word(word) && ns == S("box"))
        make_subpatcher(d, patcher);
    else if (dictionary_hasentry(d, S("save")))
        eval_save(d, patcher);
    else if (!donewobj) {
        if (atombuf_misc(x->b.textatoms) & 2)
            object_error((t_object*)x, "%s", str_tr("object box has comma or semicolon"));
        else if (noeval || textcount(x) < 1)
            evaluate = false;
        else
            atombuf_eval(x->b.textatoms, 0, nullptr, jpatcher_getclassfactory(patcher));
    }

    if (g_kiv_newest && !may_take(x, g_kiv_newest))
        g_kiv_newest = nullptr;
    if (evaluate && !g_kiv_newest)
        make_placeholder(x, creator);

    if (t_object* made = g_kiv_newest) {
        if (class_is_ui(object_class(made))) {
            // The object came out as a user-interface object: the box gives way
            // to a box of its class, whatever the load depth. When the text's
            // first word does not name that class, remaking it would only
            // repeat the same evaluation, so the box keeps a placeholder.
            object_free(made);
            g_kiv_newest = nullptr;
            if (t_class* c = ui_class_of(x, ns))
                return become_ui_box(x, c, d, patcher);
            make_placeholder(x, creator);
            made = g_kiv_newest;
        }
        if (made)
            take_object(x, made);
    }
    g_kiv_newest = nullptr;
    g_jnewobj_fresh_poundb.store(0);

    eval_atoms(d, S("save2"));
    if (t_object* held = x->b.firstin)
        restore_attributes(held, d);

    if (t_object* tf = x->b.textfield) {
        object_attr_setchar(tf, S("editwhenunlocked"), 1);
        object_attr_setchar(tf, S("autofixwidth"), 1);
        object_attr_setchar(tf, S("editonclick"), 0);
        object_attr_setchar(tf, S("wantsreturn"), 0);
    }

    if (is_patcher(x->b.firstin) && is_patcher_word(firstword(x)))
        atombuf_eval(x->b.textatoms, 0, nullptr, x->b.firstin);

    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void jnewobj_free(t_newobj* x)
{
    if (t_object* held = x->b.firstin) {
        // The box's lists mirror the held object's inlets and outlets: they
        // go first, so nothing points into the freed object.
        jbox_forget_io(&x->b);
        jbox_setinlet(&x->b, nullptr);
        object_free(held);
    }
    if (x->b.textatoms) {
        atombuf_free(x->b.textatoms);
        x->b.textatoms = nullptr;
    }
    jbox_free(&x->b);
}

void jnewobj_enter(t_newobj* x)
{
    t_object* tf = x->b.textfield;
    if (!tf) {
        error("jnewobj_enter: no textfield!");
        return;
    }
    char* text = nullptr;
    long capacity = 0;
    object_method(tf, S("gettextptr"), &text, &capacity);
    if (!text) {
        error("jnewobj_enter: textPtr is NULL!");
        return;
    }
    t_object* held = x->b.firstin;
    if (!*text && !held)
        return;

    // The text may change under us once the box is remade: keep a copy.
    std::string newtext(text);
    std::string word = first_word(newtext.c_str(), " \t\r\n");
    t_symbol* wordsym = gensym(word.c_str());
    pathcache_object_typed(nullptr, wordsym);
    userhistory_add(S("newobj"), wordsym, S("object"), S(""));

    if (held) {
        t_class* c = object_class(held);
        bool sameclass = (c->c_flags & kClassRetypeInPlace) &&
                         first_word(newtext.c_str(), " ") == object_classname(held)->name;
        bool subpatcher = (atombuf_misc(x->b.textatoms) & 1) && is_patcher_word(wordsym);
        if (sameclass || subpatcher) {
            free_frozen_text(x);
            char* ptr = &newtext[0];
            atombuf_text_flags(&x->b.textatoms, &ptr, (long)newtext.size(), 3);
            jbox_settext(&x->b, newtext.c_str());
            atombuf_eval(x->b.textatoms, 0, nullptr, held);
            return;
        }
    }

    t_object* patcher = x->b.patcher;
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    dictionary_appendsym(d, S("kivclass"), S("newobj"));
    t_class* uc = word.empty() ? nullptr : class_findbyname_casefree(S("box"), wordsym);
    if (!(uc && class_is_ui(uc)))
        copy_box_attributes(x, d);
    dictionary_appendstring(d, S("text"), newtext.c_str());

    t_dictionary* entry = dictionary_new();
    t_dictionary* wrapper = dictionary_new();
    if (!entry || !wrapper) {
        object_free(d);
        if (entry)
            object_free(entry);
        if (wrapper)
            object_free(wrapper);
        return;
    }
    dictionary_appenddictionary(entry, S("box"), (t_object*)d);
    t_atom a;
    atom_setobj(&a, entry);
    dictionary_appendatoms(wrapper, S("boxes"), 1, &a);

    t_atom args[2];
    atom_setobj(args, wrapper);
    atom_setobj(args + 1, x);
    // The patcher frees this box while it replaces it: nothing of it is
    // touched afterwards.
    if (patcher)
        object_method_typed(patcher, S("replace"), 2, args, nullptr);
    object_free(wrapper);
}

void jnewobj_pupdate(t_newobj* x) { jnewobj_enter(x); }

void jnewobj_jsave(t_newobj* x, t_dictionary* d)
{
    t_object* held = x->b.firstin;
    if (!held || !d)
        return;
    // An abstraction's content comes from its own file.
    if (is_patcher(held) && !is_patcher_word(firstword(x)))
        return;
    for (int pass = 0; pass < 2; pass++) {
        const char* key = pass == 0 ? "save" : "save2";
        if (!has_own_method(held, key))
            continue;
        void* b = binbuf_new();
        if (!b)
            continue;
        object_method(held, sym(key), b);
        store_binbuf_atoms(d, key, b, pass == 1);
        object_free(b);
    }
    if (object_getmethod(held, S("appendtodictionary")))
        object_method(held, S("appendtodictionary"), d);
    append_object_attributes(held, d);
}

void jnewobj_paint(t_newobj*, t_object*) {}

void jnewobj_getdrawparams(t_newobj* x, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    params->inletheight = 3.f;
    params->inletoffset = 0.f;
    params->outletheight = 3.f;
    params->outletoffset = 0.f;
    params->cornersize = 10.f;
    params->borderwidth = 3.f;
    params->bordercolor = x->b.color;
    if (x->b.bogus)
        jbox_get_boguscolor(&x->b, &params->fillcolor);
    else
        params->fillcolor = x->bgcolor;
}

void jnewobj_preset(t_newobj*) {}

void jnewobj_color(t_newobj* x, long n)
{
    const unsigned char* rgb = kBoxPalette[(n >= 0 && n < 16) ? n : 0];
    t_atom av[4];
    for (int i = 0; i < 3; i++)
        atom_setfloat(av + i, rgb[i] / 255.);
    atom_setfloat(av + 3, 1.);
    object_attr_setvalueof(x, S("color"), 4, av);
}

long jnewobj_getimage(t_newobj*) { return 0; }

void jnewobj_setimage(t_newobj*) {}

void jnewobj_mousedoubleclick(t_newobj* x, t_object* view, t_pt pt, long modifiers)
{
    t_object* held = x->b.firstin;
    if (!held)
        return;
    if (method m = object_getmethod(held, S("dblclick"))) {
        ((void (*)(t_object*))m)(held);
        return;
    }
    if (method m = object_getmethod(held, S("mousedoubleclick")))
        ((void (*)(t_object*, t_object*, t_pt, long))m)(held, view, pt, modifiers);
}

void jnewobj_postname(t_newobj* x, t_symbol** name)
{
    if (!name)
        return;
    if (x->b.bogus) {
        t_symbol* word = firstword(x);
        *name = word ? word : S("");
        return;
    }
    *name = x->b.firstin ? object_classname(x->b.firstin) : S("");
}

void jnewobj_autocompletion(t_newobj* x, t_object** completion)
{
    if (completion)
        *completion = (t_object*)x;
}

void jnewobj_drag_newobj_message(t_newobj* x, t_object* drag, long index, void*,
                                 t_symbol* selector)
{
    t_object* held = x->b.firstin;
    if (!held || !selector)
        return;
    t_atom a;
    atom_setsym(&a, gensym(jdrag_getitemstring(drag, index, 0, 0)));
    typedmess(held, selector, 1, &a);
}

void jnewobj_initclass(void)
{
    if (s_newobj_class)
        return;
    t_class* c = class_new("newobj", (method)jnewobj_new, (method)jnewobj_free,
                           (long)sizeof(t_newobj), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kClassFlags);

    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 0.");

    class_attr_addattr_parse(c, "color", "defaultname", "float64", 0, ".8 .84 .71 1.");
    class_attr_addattr_format(c, "color", "label", "symbol", 0, "s", gensym(str_tr("Border Color")));
    class_attr_addattr_parse(c, "color", "msgattrname", "symbol", 0, "bordercolor");
    if (auto* color = (t_attr*)class_attr_get(c, S("color"))) {
        // Old patchers and scripts name the colour "bordercolor".
        if (t_object* copy = attr_offset_array_new("bordercolor", KIV_SYM("float64"), 4,
                                                    (long)color->flags, color->get, color->set,
                                                    0, offsetof(t_jbox, color))) {
            class_addattr(c, copy);
            class_attr_addattr_parse(c, "bordercolor", "alias", "symbol", 0, "color");
            class_attr_addattr_parse(c, "bordercolor", "save", "long", 0, "0");
            class_attr_addattr_parse(c, "bordercolor", "nodefaultname", "long", 0, "1");
            class_attr_addattr_parse(c, "bordercolor", "invisible", "long", 0, "1");
        }
    }
    class_attr_addattr_parse(c, "textcolor", "defaultname", "float64", 0, "0. 0. 0. 1.");

    class_addattr(c, attr_offset_array_new("bgcolor", KIV_SYM("float64"), 4, 0, nullptr, nullptr,
                                           0, offsetof(t_newobj, bgcolor)));
    class_attr_addattr_parse(c, "bgcolor", "defaultname", "float64", 0, "1. 1. 1. 1.");
    class_attr_addattr_parse(c, "bgcolor", "save", "long", 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "paint", "long", 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "style", "symbol", 0, "rgba");
    class_attr_addattr_format(c, "bgcolor", "label", "symbol", 0, "s",
                              gensym(str_tr("Background Color")));
    class_attr_addattr_format(c, "bgcolor", "category", "symbol", 0, "s",
                              gensym(str_tr("Color")));

    class_addmethod(c, (method)jnewobj_paint, "paint", A_CANT, 0);
    objectbox_addcompletionmethods(c);
    class_addmethod(c, (method)jnewobj_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_jsave, "jsave", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_preset, "preset", 0);
    class_addmethod(c, (method)jnewobj_color, "color", A_LONG, 0);
    class_addmethod(c, (method)jnewobj_getimage, "getimage", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_setimage, "setimage", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_mousedoubleclick, "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_enter, "enter", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_pupdate, "pupdate", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_postname, "postname", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_autocompletion, "autocompletion", A_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)jnewobj_drag_newobj_message, "drag_newobj_message", A_CANT, 0);
    class_addmethod(c, (method)forward_enumerate, "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, (method)forward_itemchosen, "objectspecific_itemchosen", A_CANT, 0);

    if (class_register(S("box"), c) != 0)
        return;
    class_alias(c, S("newex"));
    KIV_SYM("textjustification");
    s_newobj_class = c;
    class_parameter_register_default_color(c, S("color"), S("control_bg"));
    class_parameter_register_default_color(c, S("textcolor"), S("control_fg"));
    class_parameter_register_default_color(c, S("bgcolor"), S("control_text_bg"));
}

}  // extern "C"
