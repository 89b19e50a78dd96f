// patcher_dictionary.cpp: the patcher dictionary: writing a patcher into one,
// reading one back (patcher keys, boxes, lines), making one box from its
// entry, placeholders for classes that cannot be made, and the canonical
// order that makes two saves of one patch compare equal.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/prefs_internal.h"
#include "app/standalone.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "object/dictionary_internal.h"
#include "object/object_internal.h"
#include "patcher/box_internal.h"
#include "patcher/literal_symbols.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

namespace {

// The outermost patcher being written, null between saves. A patcher written inside another leaves
// it alone, so whoever set it must clear it on every way out; a value left behind would make the
// next save take itself for a nested one.
t_object* s_jpatcher_saving = nullptr;

t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

bool is_empty(t_symbol* s) { return !s || !s->name[0]; }

t_dictionary* as_dictionary(t_object* o)
{
    return o && object_classname(o) == KIV_SYM("dictionary") ? reinterpret_cast<t_dictionary*>(o)
                                                             : nullptr;
}

// An atom array of dictionaries under the key; the dictionary takes it.
t_atomarray* append_array(t_dictionary* d, t_symbol* key)
{
    t_atomarray* a = atomarray_new(0, nullptr);
    if (a) {
        // Lets the array own the entries: append_entry gives each dictionary away and keeps no
        // pointer, so they must go when the array goes. The array is attached before it is filled,
        // and the returned pointer is used to add to it where it lies.
        atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
        dictionary_appendatomarray(d, key, (t_object*)a);
    }
    return a;
}

// A new {"key": {...}} element filled by the object's "appendtodictionary".
void append_entry(t_atomarray* array, t_object* obj, t_symbol* key)
{
    t_dictionary* entry = dictionary_new_readonly();
    t_dictionary* inner = dictionary_new_readonly();
    if (!entry || !inner) {
        if (entry)
            object_free(entry);
        if (inner)
            object_free(inner);
        return;
    }
    object_method(obj, gensym("appendtodictionary"), inner);
    dictionary_appenddictionary(entry, key, (t_object*)inner);
    t_atom a;
    atom_setobj(&a, entry);
    atomarray_appendatom(array, &a);
}

// Calls fn with each item of the list, head to tail or tail to head. Each
// step goes from the item before it, which the list keeps at hand, so a
// walk costs one step an item; indexing walks from the head every time and
// made writing a patcher quadratic in its boxes. Writing an item leaves the
// list as it is, so the item is still there to step from.
template <typename Fn>
void each_item(t_linklist* list, bool fromtail, Fn fn)
{
    void* item = nullptr;
    if (!list)
        return;
    if (fromtail)
        linklist_last(list, &item);
    else
        item = linklist_getindex(list, 0);
    while (item) {
        fn(item);
        void* step = nullptr;
        if (fromtail)
            linklist_prev(list, item, &step);
        else
            linklist_next(list, item, &step);
        item = step;
    }
}

bool equal_colour(const t_jrgba& a, const double v[4])
{
    return a.red == v[0] && a.green == v[1] && a.blue == v[2] && a.alpha == v[3];
}

// ---- the dependency cache's external classes ----

void collect_externals(t_jpatcher* x, std::vector<t_symbol*>& names)
{
    // Adds to `names` instead of returning, so one vector gathers the whole tree in the order
    // first met. A nested patcher is searched only when its namespace is "box", and is not itself
    // listed. A `return` in the lambda skips one box, not the walk.
    each_item(x->boxlist, false, [&](void* item) {
        t_object* obj = jbox_getobject(static_cast<t_jbox*>(item));
        if (!obj)
            return;
        if (t_jpatcher* sub = as_patcher(obj)) {
            if (sub->classnamespace == gensym("box"))
                collect_externals(sub, names);
            return;
        }
        t_class* c = object_class(obj);
        // A class without a path has no file to depend on, so it is passed over.
        if (!c || !class_getpath(c))
            return;
        t_symbol* name = class_nameget(c);
        bool seen = false;
        for (t_symbol* s : names)
            seen = seen || s == name;
        if (!seen)
            names.push_back(name);
    });
}

void append_dependency_cache(t_jpatcher* x, t_dictionary* d)
{
    // A nested patcher writes no cache of its own, because collect_externals reaches its classes
    // from the top patcher.
    if (jpatcher_get_parentpatcher(&x->ob))
        return;
    // The array goes in before the namespace test, so a top-level patcher of another namespace is
    // still written with an empty "dependency_cache".
    t_atomarray* cache = append_array(d, gensym("dependency_cache"));
    if (!cache || x->classnamespace != gensym("box"))
        return;
    std::vector<t_symbol*> names;
    collect_externals(x, names);
    for (t_symbol* s : names) {
        t_dictionary* e = dictionary_new_readonly();
        char file[512];
        snprintf(file, sizeof(file), "%s.kvo", s->name);
        dictionary_appendsym(e, gensym("name"), gensym(file));
        dictionary_appendsym(e, gensym("type"), gensym("iLaX"));
        t_atom a;
        atom_setobj(&a, e);
        atomarray_appendatom(cache, &a);
    }
}

// ---- reading helpers ----

void read_attr(t_jpatcher* x, t_dictionary* d, const char* key)
{
    dictionary_getattribute(d, gensym(key), gensym(key), &x->ob);
}

// The patcher's arguments replace "#" followed by a number in the atoms:
// "#N" takes argument N.
void replace_arguments(t_jpatcher* x, long ac, t_atom* av)
{
    long argc = 0;
    t_atom* argv = nullptr;
    if (object_attr_getvalueof(x, gensym("arguments"), &argc, &argv) || argc < 1) {
        sysmem_freeptr(argv);
        return;
    }
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) != A_SYM)
            continue;
        const char* s = atom_getsym(av + i)->name;
        // Only a whole symbol of this form is replaced. With arguments (id, 440), "#1" becomes the
        // number 440 and changes the atom's type, "#2" has no argument and stays, and "#1-freq"
        // stays because strtol stops before its end.
        if (s[0] != '#' || s[1] < '0' || s[1] > '9')
            continue;
        // The loader's argument list starts with the instance's own #0.
        char* end = nullptr;
        long n = std::strtol(s + 1, &end, 10);
        if (end && !*end && n >= 0 && n < argc)
            av[i] = argv[n];
    }
    sysmem_freeptr(argv);
}

void replace_arguments_deep(t_jpatcher* x, t_dictionary* d)
{
    long count = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys(d, &count, &keys))
        return;
    for (long k = 0; k < count; k++) {
        t_object* sub = nullptr;
        if (dictionary_entryisdictionary(d, keys[k]) &&
            !dictionary_getdictionary(d, keys[k], &sub) && sub) {
            replace_arguments_deep(x, reinterpret_cast<t_dictionary*>(sub));
            continue;
        }
        long ac = 0;
        t_atom* av = nullptr;
        // The atoms are changed where they lie and never written back, which works only because
        // dictionary_getatoms points into the dictionary. The caller therefore passes a copy, or
        // the dictionary being read would lose its "#N" text.
        if (!dictionary_getatoms(d, keys[k], &ac, &av))
            replace_arguments(x, ac, av);
    }
    dictionary_freekeys(d, count, keys);
}

// ---- canonical order ----

// Byte order over the shorter length; then the shorter first.
int string_order(const char* a, const char* b)
{
    size_t la = std::strlen(a), lb = std::strlen(b);
    // Plain bytes, independent of locale and blind to number value: "obj-10" comes before "obj-2"
    // since '1' is less than '2', and "obj-1" before "obj-10" because it is shorter.
    int c = std::memcmp(a, b, la < lb ? la : lb);
    if (c)
        return c < 0 ? -1 : 1;
    return la < lb ? -1 : la > lb ? 1 : 0;
}

// What line_before needs from a cord, read once so that sorting does not search dictionaries. The
// text pointers and `entry` are borrowed, so a key must not outlive the dictionaries it came from.
struct line_key {
    bool valid;
    const char* srcid;
    long outlet;
    const char* dstid;
    long inlet;
    t_object* entry;  // the "patchline" dictionary
};

line_key line_key_of(t_object* entry)
{
    line_key k = {false, "", 0, "", 0, entry};
    t_dictionary* d = as_dictionary(entry);
    long sac = 0, dac = 0;
    t_atom* sav = nullptr;
    t_atom* dav = nullptr;
    // Both ends need a box id and a number. If either is missing, the key keeps valid = false, and
    // the cord is sorted behind the complete ones.
    if (!d || dictionary_getatoms(d, gensym("source"), &sac, &sav) ||
        dictionary_getatoms(d, gensym("destination"), &dac, &dav) || sac < 2 || dac < 2)
        return k;
    k.valid = true;
    k.srcid = atom_gettype(sav) == A_SYM ? atom_getsym(sav)->name : "";
    k.outlet = (long)atom_getlong(sav + 1);
    k.dstid = atom_gettype(dav) == A_SYM ? atom_getsym(dav)->name : "";
    k.inlet = (long)atom_getlong(dav + 1);
    return k;
}

// True when a must come before b.
bool line_before(const line_key& a, const line_key& b)
{
    if (!a.valid)
        return false;  // never placed before another
    if (!b.valid)
        return true;
    // Between the same two boxes the higher outlet goes first, then the higher inlet: outlet 1
    // precedes outlet 0. For any other pair the ids alone decide, source before destination, so
    // cords from one box to different targets are ordered by those targets whatever their outlets.
    if (!std::strcmp(a.srcid, b.srcid) && !std::strcmp(a.dstid, b.dstid)) {
        if (a.outlet != b.outlet)
            return a.outlet > b.outlet;
        return a.inlet > b.inlet;
    }
    int c = string_order(a.srcid, b.srcid);
    if (c)
        return c < 0;
    return string_order(a.dstid, b.dstid) < 0;
}

// Sorts the half-open range lo to hi; `tmp` must be at least as long as `v` and is shared by all
// the levels. Being stable matters for cords that compare equal, such as incomplete ones, which
// keep the order they had.
void merge_sort(std::vector<line_key>& v, std::vector<line_key>& tmp, size_t lo, size_t hi)
{
    if (hi - lo < 2)
        return;
    size_t mid = (lo + hi) / 2;
    merge_sort(v, tmp, lo, mid);
    merge_sort(v, tmp, mid, hi);
    size_t i = lo, j = mid, k = lo;
    // Stable: the right one goes first only when the order says it must.
    while (i < mid && j < hi)
        tmp[k++] = line_before(v[j], v[i]) ? v[j++] : v[i++];
    while (i < mid)
        tmp[k++] = v[i++];
    while (j < hi)
        tmp[k++] = v[j++];
    for (size_t n = lo; n < hi; n++)
        v[n] = tmp[n];
}

// Rebuilds the dictionary with its keys in ascending name order.
void sort_keys(t_dictionary* d)
{
    long count = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys(d, &count, &keys) || count < 2) {
        if (keys)
            dictionary_freekeys(d, count, keys);
        return;
    }
    std::vector<t_symbol*> order(keys, keys + count);
    dictionary_freekeys(d, count, keys);
    for (size_t i = 1; i < order.size(); i++)
        for (size_t j = i; j > 0 && string_order(order[j]->name, order[j - 1]->name) < 0; j--)
            std::swap(order[j], order[j - 1]);
    // Each entry is taken out and appended again, which puts it last: done
    // in ascending order, the keys end up sorted.
    for (t_symbol* key : order) {
        t_atom value;
        long ac = 0;
        t_atom* av = nullptr;
        // Values that are objects are moved, not copied: chucking takes the entry out without
        // freeing the value, and the atom then holds the pointer until it is appended again.
        // Deleting the entry here would destroy the value.
        if (dictionary_entryisdictionary(d, key) || dictionary_entryisatomarray(d, key) ||
            dictionary_entryisstring(d, key)) {
            if (dictionary_getatom(d, key, &value))
                continue;
            dictionary_chuckentry(d, key);
            dictionary_appendatom(d, key, &value);
        } else if (!dictionary_copyatoms(d, key, &ac, &av)) {
            // Deleting releases the stored atoms, so they were copied first. A lone atom goes back
            // as a single value, not as a list of one.
            dictionary_deleteentry(d, key);
            if (ac == 1)
                dictionary_appendatom(d, key, av);
            else
                dictionary_appendatoms(d, key, ac, av);
            sysmem_freeptr(av);
        }
    }
}

}  // namespace

extern "C" t_object* jpatcher_saving(void) { return s_jpatcher_saving; }

// ---- writing ----

extern "C" t_kiv_err jpatcher_appendobjtoatomarray(t_object* obj, t_atom* array, long* count,
                                                   long capacity, t_symbol* key)
{
    if (!obj || !array || !count || !key)
        return -1;
    if (*count >= capacity) {
        error("jpatcher_appendobjtoatomarray: overflow");
        return -1;
    }
    t_dictionary* entry = dictionary_new_readonly();
    t_dictionary* inner = dictionary_new_readonly();
    object_method(obj, gensym("appendtodictionary"), inner);
    dictionary_appenddictionary(entry, key, (t_object*)inner);
    atom_setobj(array + (*count)++, entry);
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_appendappversiontodictionary(t_dictionary* d)
{
    t_dictionary* v = dictionary_new_readonly();
    if (!d || !v) {
        if (v)
            object_free(v);
        return -1;
    }
    // One hex digit for each part: 0x0123 gives major 1, minor 2 and revision 3. The top four bits
    // are masked off, and no part can go above 15.
    unsigned short word = kiv_getversionword();
    dictionary_appendlong(v, gensym("major"), (word >> 8) & 0xF);
    dictionary_appendlong(v, gensym("minor"), (word >> 4) & 0xF);
    dictionary_appendlong(v, gensym("revision"), word & 0xF);
    dictionary_appendsym(v, gensym("architecture"), gensym("x64"));
    dictionary_appenddictionary(d, gensym("appversion"), (t_object*)v);
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_doappendboxestodictionary(t_object* p, t_dictionary* d,
                                                                long markedonly)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !d)
        return -1;
    t_atomarray* boxes = append_array(d, gensym("boxes"));
    if (!boxes)
        return -1;
    // Tail to head: the order of creation, which reading gives back.
    each_item(x->boxlist, true, [&](void* item) {
        auto* b = static_cast<t_jbox*>(item);
        // With markedonly set, a box counts only if it carries the bit held in the patcher's
        // tempmark, so the caller must set that and mark the boxes first, as
        // jpatcher_appendboxestodictionary does.
        if (!markedonly || (b->tempmarks & (uint64_t)x->tempmark))
            append_entry(boxes, &b->b_ob, ps_box);
    });
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_appendboxestodictionary(t_object* p, t_dictionary* d,
                                                              long argc, t_atom* argv)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !d)
        return -1;
    long saved = x->tempmark;
    // Each call in progress uses its own bit: the first takes 1, one started inside it 2, the next
    // 4. So an inner call can clear its marks without touching those of the outer one, and the old
    // value is put back at the end.
    x->tempmark = saved ? saved * 2 : 1;
    uint64_t bit = (uint64_t)x->tempmark;
    auto unmark = [bit](void* item) { static_cast<t_jbox*>(item)->tempmarks &= ~bit; };
    each_item(x->boxlist, false, unmark);
    // The arguments just mark boxes; the writing follows the box list. A box named twice is
    // therefore written once, and the order of the arguments has no effect. An atom that names no
    // box is ignored.
    for (long i = 0; i < argc; i++)
        if (auto* b = reinterpret_cast<t_jbox*>(jpatcher_boxfromatom(p, argv + i)))
            b->tempmarks |= bit;
    t_kiv_err err = jpatcher_doappendboxestodictionary(p, d, 1);
    each_item(x->boxlist, false, unmark);
    x->tempmark = saved;
    return err;
}

extern "C" KIV_API t_kiv_err jpatcher_doappendlinestodictionary(t_object* p, t_dictionary* d,
                                                                long markedonly)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !d)
        return -1;
    t_atomarray* lines = append_array(d, gensym("lines"));
    if (!lines)
        return -1;
    // Head to tail, the opposite of the boxes, because jpatcher_pastefromdictionary makes the
    // cords from the last entry to the first.
    each_item(x->linelist, false, [&](void* item) {
        auto* l = static_cast<t_jpatchline*>(item);
        if (!markedonly || l->tempmark)
            append_entry(lines, &l->ob, gensym("patchline"));
    });
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_appendlinestodictionary(t_object* p, t_dictionary* d,
                                                              long argc, t_atom* argv)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !d)
        return -1;
    auto unmark = [](void* item) { static_cast<t_jpatchline*>(item)->tempmark = 0; };
    each_item(x->linelist, false, unmark);
    for (long i = 0; i < argc; i++) {
        t_object* o = atom_gettype(argv + i) == A_OBJ
                          ? jpatcher_objectformoniker(p, static_cast<t_object*>(atom_getobj(argv + i)))
                          : nullptr;
        if (o && object_classname(o) == ps_jpatchline)
            reinterpret_cast<t_jpatchline*>(o)->tempmark = 1;
    }
    t_kiv_err err = jpatcher_doappendlinestodictionary(p, d, 1);
    each_item(x->linelist, false, unmark);
    return err;
}

extern "C" KIV_API t_kiv_err jpatcher_linestodictionaries(t_object* p, long argc, t_atom* argv,
                                                          t_atom** result)
{
    if (!p || !argv || !result || argc < 1)
        return -1;
    // Cleared so that the result lines up with argv: an atom that yields no cord leaves its slot
    // empty. On success the array belongs to the caller; on an early -1 *result is left as it was.
    auto* out = reinterpret_cast<t_atom*>(sysmem_newptrclear(sizeof(t_atom) * argc));
    if (!out)
        return -1;
    for (long i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) != A_OBJ)
            continue;
        t_object* o = jpatcher_objectformoniker(p, static_cast<t_object*>(atom_getobj(argv + i)));
        if (!o || object_classname(o) != ps_jpatchline)
            continue;
        // The helper writes at the count it is given, so a throwaway count equal to i puts the
        // dictionary in slot i.
        long n = i;
        jpatcher_appendobjtoatomarray(o, out, &n, argc, gensym("patchline"));
    }
    *result = out;
    return 0;
}

// Writes the patcher as a "patcher" entry of `d`: settings first, then boxes, cords, parameters,
// dependencies and an embedded project. Writing a box that holds a patcher can lead back here,
// which is what `outermost` tells apart.
extern "C" KIV_API t_kiv_err jpatcher_appendtodictionary(t_object* p, t_dictionary* d)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !d)
        return -1;
    bool outermost = !s_jpatcher_saving;
    if (outermost)
        s_jpatcher_saving = p;

    t_object* view = x->savingview;
    // Without a view named in savingview, the first one in the list that is its own root is used.
    // savingview serves one save and is cleared below, so a later save chooses again.
    if (!view)
        for (t_atom_long i = 0, n = linklist_getsize(x->viewlist); i < n && !view; i++) {
            auto* v = static_cast<t_object*>(linklist_getindex(x->viewlist, (long)i));
            // A method of the view, not an attribute: its answer is the view
            // whose window holds it.
            if (zgetfn(v, gensym("rootpatcherview")) &&
                object_method(v, gensym("rootpatcherview"), nullptr) == v)
                view = v;
        }
    x->savingview = nullptr;
    long viewvisible = view ? object_attr_getlong(view, ps_visible) : 0;

    t_dictionary* pd = dictionary_new_readonly();
    if (!pd) {
        if (outermost)
            s_jpatcher_saving = nullptr;
        return -1;
    }
    dictionary_appenddictionary(d, ps_patcher, (t_object*)pd);
    dictionary_appendlong(pd, gensym("fileversion"), x->fileversion);
    jpatcher_appendappversiontodictionary(pd);
    const t_rect& o = x->openrect;
    bool xyzero = o.x == 0 && o.y == 0;
    bool whzero = o.width == 0 && o.height == 0;
    // The current rectangle is written unless openrect fixes both corner and size. (100, 100, 400,
    // 300) is written as openrect alone, (0, 0, 400, 300) gives both rect and openrect, and all
    // zeros give rect alone.
    if (xyzero || whzero) {
        t_rect r;
        if (view) {
            double v[4] = {0, 0, 0, 0};
            object_attr_getdouble_array(view, ps_rect, 4, v);
            r = {v[0], v[1], v[2], v[3]};
        } else {
            jpatcher_getrect(p, &r);
        }
        t_atom a[4];
        atom_setfloat(a, r.x);
        atom_setfloat(a + 1, r.y);
        atom_setfloat(a + 2, r.width);
        atom_setfloat(a + 3, r.height);
        dictionary_appendatoms(pd, ps_rect, 4, a);
    }
    if (!(xyzero && whzero))
        dictionary_appendattribute(pd, gensym("openrect"), gensym("openrect"), p);
    // White unless the preferences hold four components. The patcher's colour is written only when
    // it differs from this default, so a file without the key leaves the colour to the default;
    // imprint forces it in.
    t_jrgba def = {1, 1, 1, 1};
    t_atom da;
    if (t_object* defaults = defaults_getinstance())
        if (!defaults_getatom(defaults, gensym("jpatcher"), gensym("jpatcher_bgcolor"), &da)) {
            long ac = 0;
            t_atom* av = nullptr;
            auto* arr = static_cast<t_atomarray*>(atom_getobj(&da));
            if (arr && !atomarray_getatoms(arr, &ac, &av) && ac >= 4)
                def = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                       atom_getfloat(av + 3)};
        }
    const double defv[4] = {def.red, def.green, def.blue, def.alpha};
    if (x->imprint || !equal_colour(x->bgcolor, defv))
        dictionary_appendattribute(pd, ps_bgcolor, ps_bgcolor, p);
    for (const char* key :
         {"bglocked", "openinpresentation", "default_fontsize", "default_fontface",
          "default_fontname", "gridonopen", "gridsize", "gridsnaponopen", "statusbarvisible",
          "toolbarvisible", "boxanimatetime", "imprint", "enablehscroll", "enablevscroll",
          "devicewidth", "description", "digest", "tags"})
        dictionary_appendattribute(pd, gensym(key), gensym(key), p);
    if (!x->showrootpatcherontab)
        dictionary_appendlong(pd, gensym("showrootpatcherontab"), 0);
    if (x->tab)
        dictionary_appendlong(pd, gensym("showontab"), 1);
    if (!is_empty(x->globalpatchername))
        dictionary_appendsym(pd, gensym("globalpatchername"), x->globalpatchername);
    if (!is_empty(x->defaultfocusbox))
        dictionary_appendsym(pd, gensym("defaultfocusbox"), x->defaultfocusbox);
    if (!is_empty(x->title))
        dictionary_appendsym(pd, ps_title, x->title);
    // Records an open window only for a patcher that sits in a box and is being written as part of
    // an enclosing patcher's save; one held by a bpatcher is left out.
    if (viewvisible && x->box && !outermost && object_classname(x->box) != gensym("bpatcher"))
        dictionary_appendlong(pd, ps_visible, 1);
    // With savingdefault set, the file gets the settings above but no boxes, cords, parameters or
    // dependencies.
    if (!x->savingdefault) {
        jpatcher_doappendboxestodictionary(p, pd, 0);
        jpatcher_doappendlinestodictionary(p, pd, 0);
        // The hub writes the parameters' names under "parameters", where the
        // loader reads them; only a top-level patcher has one.
        if (auto* hub = static_cast<t_object*>(object_method(p, gensym("gethub"), nullptr)))
            object_method(hub, gensym("appendtodictionary"), pd);
        append_dependency_cache(x, pd);
        jpatcher_savedependencies(p, pd);
    }
    t_object* definer = nullptr;
    if (!object_obex_lookup(x, gensym("##attributedefiner##"), &definer) && definer)
        object_method(definer, gensym("saveattributes"), x, pd);
    if (x->project && x->embeddedproject) {
        t_dictionary* pj = nullptr;
        object_method(x->project, gensym("serialize"), &pj);
        if (pj)
            dictionary_appenddictionary(pd, gensym("project"), (t_object*)pj);
    }
    if (outermost)
        s_jpatcher_saving = nullptr;
    return 0;
}

// ---- sorting ----

extern "C" KIV_API long jpatcher_sortnameddictionary(t_dictionary* d, t_symbol* key)
{
    // Elements of these arrays wrap their content in a dictionary under "box" or "patchline", and
    // the key says which to expect. Any other key is refused with -1.
    t_symbol* entrykey;
    if (key == gensym("boxes"))
        entrykey = ps_box;
    else if (key == gensym("lines"))
        entrykey = gensym("patchline");
    else
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    if (!d || dictionary_getatoms(d, key, &ac, &av))
        return -1;
    long result = 0;
    std::vector<line_key> lines;
    std::vector<long> slots;
    for (long i = 0; i < ac; i++) {
        t_dictionary* element = as_dictionary(static_cast<t_object*>(atom_getobj(av + i)));
        t_object* entry = nullptr;
        result = !element || dictionary_getdictionary(element, entrykey, &entry) || !entry;
        if (result)
            continue;
        auto* e = reinterpret_cast<t_dictionary*>(entry);
        t_object* nested = nullptr;
        // A patcher inside a box is put in order too, through jpatcher_sortdictionary, which calls
        // back here, so the whole tree is covered from the inside out.
        if (entrykey == ps_box && !dictionary_getdictionary(e, ps_patcher, &nested) && nested)
            jpatcher_sortdictionary(reinterpret_cast<t_dictionary*>(nested));
        sort_keys(e);
        // Boxes keep their places in the array, because their order is the order of creation; only
        // their keys are sorted. Cords are collected to be reordered below.
        if (entrykey != ps_box) {
            lines.push_back(line_key_of(entry));
            // Remembers which elements held a cord. If elements 0 and 2 do and 1 is unusable, the
            // sorted cords go into 0 and 2 and element 1 is untouched.
            slots.push_back(i);
        }
    }
    if (!lines.empty()) {
        std::vector<line_key> tmp(lines.size());
        merge_sort(lines, tmp, 0, lines.size());
        // Chucking leaves each entry alive while it moves to another element.
        for (size_t n = 0; n < lines.size(); n++) {
            auto* element = reinterpret_cast<t_dictionary*>(atom_getobj(av + slots[n]));
            // Take two cords A and B that must change places. The first round chucks A from
            // element 0 and puts B there while element 1 still holds B too; the second chucks B
            // from element 1 and puts A in. Deleting instead would free a cord that is still
            // needed, and A can be found between the rounds only through `lines`.
            dictionary_chuckentry(element, entrykey);
            dictionary_appenddictionary(element, entrykey, lines[n].entry);
        }
    }
    return result;
}

extern "C" KIV_API long jpatcher_sortdictionary(t_dictionary* d)
{
    // A bitwise or, so both arrays are sorted even if one call returns non-zero. `d` is the
    // content of a "patcher" entry, not the dictionary around it.
    return jpatcher_sortnameddictionary(d, gensym("boxes")) |
           jpatcher_sortnameddictionary(d, gensym("lines"));
}

// ---- reading ----

extern "C" KIV_API t_kiv_err jpatcher_fromdictionary(t_object* p, t_dictionary* d)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !d)
        return -1;
    // Comes first, so that what the dictionary holds is laid over the defaults and not overwritten
    // by them.
    jpatcher_initdefaults(p);
    long ac = 0;
    t_atom* av = nullptr;
    // Must be in place before the paste: replace_arguments reads this attribute when
    // jpatcher_pastefromdictionary restores the parameters.
    if (!dictionary_getatoms(d, gensym("arguments"), &ac, &av)) {
        if (!object_attr_get(x, gensym("arguments"))) {
            t_object* attr = attribute_new("arguments", gensym("atom"), 0, nullptr, nullptr);
            if (attr) {
                object_addattr(x, attr);
                object_attr_setinvisible(&x->ob, gensym("arguments"), 1);
            }
        }
        object_attr_setvalueof(x, gensym("arguments"), ac, av);
    }
    t_atom_long version = 0;
    dictionary_getlong(d, gensym("fileversion"), &version);
    x->fileversion = (long)version;
    t_symbol* ns = nullptr;
    dictionary_getsym(d, gensym("classnamespace"), &ns);
    // jpatcher_newobject looks up each box's class in this namespace, so it has to be settled
    // before the paste.
    x->classnamespace = is_empty(ns) ? gensym("box") : ns;
    read_attr(x, d, "rect");
    read_attr(x, d, "defrect");
    read_attr(x, d, "openrect");
    if (dictionary_hasentry(d, ps_bgcolor))
        read_attr(x, d, "bgcolor");
    read_attr(x, d, "default_fontname");
    read_attr(x, d, "default_fontface");
    if (x->fileversion > 0) {
        read_attr(x, d, "default_fontsize");
    } else {
        // Without font metrics the old size stands as it is.
        double f = 0;
        if (!dictionary_getfloat(d, gensym("default_fontsize"), &f))
            x->default_fontsize = f;
        else {
            t_atom_long n = 0;
            if (!dictionary_getlong(d, gensym("default_fontsize"), &n))
                x->default_fontsize = (double)n;
        }
    }
    for (const char* key :
         {"bglocked", "boxanimatetime", "openinpresentation", "globalpatchername", "toolbarid",
          "gridonopen", "gridsnaponopen", "statusbarvisible", "toolbarvisible", "enablehscroll",
          "enablevscroll", "defaultfocusbox", "imprint", "devicewidth", "showrootpatcherontab",
          "showontab", "description", "digest", "tags"})
        if (object_attr_get(x, gensym(key)))
            read_attr(x, d, key);
    if (!dictionary_getatoms(d, ps_gridsize, &ac, &av) && ac == 2) {
        x->gridsize[0] = atom_getfloat(av);
        x->gridsize[1] = atom_getfloat(av + 1);
    }
    t_symbol* name = nullptr;
    if (!dictionary_getsym(d, ps_name, &name) && name)
        x->name = name;
    if (dictionary_hasentry(d, ps_title))
        read_attr(x, d, "title");
    // A non-zero openrect overrides defrect, corner and size separately: (50, 60, 0, 0) moves the
    // corner and keeps the size.
    if (x->openrect.x != 0 && x->openrect.y != 0) {
        x->defrect.x = x->openrect.x;
        x->defrect.y = x->openrect.y;
    }
    if (x->openrect.width != 0 && x->openrect.height != 0) {
        x->defrect.width = x->openrect.width;
        x->defrect.height = x->openrect.height;
    }
    if (t_object* view = static_cast<t_object*>(linklist_getindex(x->viewlist, 0))) {
        double v[4] = {x->defrect.x, x->defrect.y, x->defrect.width, x->defrect.height};
        object_attr_setdouble_array(view, ps_rect, 4, v);
    }
    t_symbol* filename = nullptr;
    t_atom_long vol = 0;
    bool hasname = !dictionary_getsym(d, ps_filename, &filename) && filename;
    if (!hasname)
        hasname = !object_obex_lookupsym(x, ps_filename, &filename) && filename;
    bool hasvol = !dictionary_getlong(d, gensym("vol"), &vol);
    if (!hasvol)
        hasvol = !object_obex_lookuplong(x, gensym("vol"), &vol);
    // The dictionary is asked first and the object's own storage second. Both name and "vol" are
    // needed to give the patcher a file; with only "vol", that becomes its path. This has to
    // precede the paste, as jpatcher_newobject makes the path the default folder while it builds
    // boxes.
    if (hasname && hasvol)
        jpatcher_filename(p, filename->name, (short)vol);
    else
        x->path = hasvol ? (long)vol : 0;
    jpatcher_restoredependencies(p, d);
    jpatcher_pastefromdictionary(p, d);
    // The boxes have now been read with the stored version in force; from here the patcher counts
    // as version 1, the number jpatcher_appendtodictionary then writes.
    x->fileversion = 1;
    return 0;
}

namespace {

// A read patcher's tree is far past the caches by the time its boxes and
// cords are made from it, and each box's dictionaries, entries and values
// were cut one after another from the reader's arena, so they lie together
// after the box's own dictionary. The box a few ahead is asked for while
// this one is built; the boxes need not have come from a reader for this to
// be harmless.
constexpr long kAheadItems = 4;
constexpr long kAheadBytes = 2048;

// Asks for the element `ahead` places from this one; a walk from the back
// asks with a negative count.
void ask_ahead(long i, long ac, t_atom* av, long ahead = kAheadItems)
{
    long at = i + ahead;
    // Near either end the position falls outside the array and nothing is asked for: with 10
    // boxes, i = 6 would look at 10. The walk over the cords passes -4.
    if (at < 0 || at >= ac || atom_gettype(av + at) != A_OBJ)
        return;
    const char* c = static_cast<const char*>(atom_getobj(av + at));
    // A prefetch is only a hint and does not fault on a bad address, so running past the end of
    // the dictionary's memory does no harm.
    for (long k = 0; k < kAheadBytes; k += 64)
        __builtin_prefetch(c + k);
}

}  // namespace

extern "C" KIV_API void* jpatcher_pastefromdictionary(t_object* p, t_dictionary* d)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !d)
        return nullptr;
    t_symbol* bindpd = KIV_SYM("#PD");
    // Saved and put back at the end, since making a box can paste another patcher, which binds
    // "#PD" to its own dictionary.
    t_object* savedpd = bindpd->thing;
    bool context = x->path > 0;
    if (context)
        eventcontext_begin(10, variant_none, nullptr, p);
    // Whoever opens the name-change log closes it. A paste that finds one open adds to it and
    // leaves it open, so the names of the whole operation stay in one log.
    bool ownlog = !x->namechanges;
    if (ownlog)
        jpatcher_beginlognamechanges(p);
    t_object* inner = nullptr;
    if (!dictionary_getdictionary(d, ps_patcher, &inner) && inner)
        d = reinterpret_cast<t_dictionary*>(inner);
    bindpd->thing = reinterpret_cast<t_object*>(d);

    t_object* params = nullptr;
    if (!dictionary_getdictionary(d, KIV_SYM("parameters"), &params) && params) {
        // The saved names go to the top-level patcher's hub, made now if
        // need be, before any box registers; the arguments are put in first.
        t_dictionary* copy = dictionary_new();
        if (copy) {
            dictionary_clone_to_existing(reinterpret_cast<t_dictionary*>(params), copy);
            replace_arguments_deep(x, copy);
            auto* hub = static_cast<t_object*>(object_method(
                jpatcher_get_toppatcher(p), gensym("gethub"), (void*)(t_ptr_int)1));
            if (hub)
                object_method(hub, KIV_SYM("restorefromdictionary"), copy);
            object_free(copy);
        }
    }

    long ac = 0;
    t_atom* av = nullptr;
    // Boxes come before cords, since a cord names the boxes at its ends by id.
    if (!dictionary_getatoms(d, KIV_SYM("boxes"), &ac, &av)) {
        for (long i = 0; i < ac; i++) {
            ask_ahead(i, ac, av);
            if (!as_dictionary(static_cast<t_object*>(atom_getobj(av + i))))
                continue;
            // The value is not used here, but the pointer must be passed: jpatcher_newobject
            // records lastbox, fills newobjects and applies hidenew only when rv is not null.
            t_atom rv;
            atom_setobj(&rv, nullptr);
            jpatcher_newobject(p, ps_newobject, 1, av + i, &rv);
        }
    }
    if (!dictionary_getatoms(d, KIV_SYM("lines"), &ac, &av)) {
        // "lines" holds the cords head first and each cord made goes to the
        // head, so they are made from the last to the first: the list comes
        // back in the order it was written, made in the order it was made,
        // and saving again writes the same file.
        jbox_sort_begin();
        for (long i = ac - 1; i >= 0; i--) {
            ask_ahead(i, ac, av, -kAheadItems);
            t_dictionary* element = as_dictionary(static_cast<t_object*>(atom_getobj(av + i)));
            t_object* line = nullptr;
            if (!element || dictionary_getdictionary(element, KIV_SYM("patchline"), &line) ||
                !as_dictionary(line))
                continue;
            t_atom a[2];
            atom_setobj(a, p);
            atom_setobj(a + 1, line);
            object_new_typed(KIV_SYM("nobox"), ps_jpatchline, 2, a);
        }
        jbox_sort_end();
    }
    bindpd->thing = savedpd;
    if (ownlog)
        jpatcher_endlognamechanges(p);
    if (context)
        eventcontext_end();
    return nullptr;
}

extern "C" KIV_API t_kiv_err jpatcher_newobject(t_object* p, t_symbol*, long argc, t_atom* argv,
                                                t_atom* rv)
{
    t_jpatcher* x = as_patcher(p);
    // Refusals return before anything global is changed. After this point there is one way out, at
    // the end, which restores "#P" and the default path.
    if (!x || argc < 1 || !argv)
        return -1;
    t_symbol* bindp = KIV_SYM("#P");
    t_object* savedp = bindp->thing;
    bindp->thing = p;
    short olddefault = path_getdefault();
    // A patcher with a path, or one inside another patcher, uses its own path; one with neither
    // uses the application's. A result of 0, such as from an enclosed patcher without a path,
    // leaves the default folder alone.
    short want = x->path || x->enclosingpatcher ? (short)x->path : path_getapppath();
    bool pathchanged = want && want != olddefault;
    if (pathchanged)
        path_setdefault(want, 0);

    t_object* made = nullptr;
    t_kiv_err err = 0;
    t_dictionary* d = atom_gettype(argv) == A_OBJ
                          ? as_dictionary(static_cast<t_object*>(atom_getobj(argv)))
                          : nullptr;
    if (d) {
        t_object* inner = nullptr;
        if (!dictionary_getdictionary(d, ps_box, &inner) && as_dictionary(inner))
            d = reinterpret_cast<t_dictionary*>(inner);
        t_symbol* classname = nullptr;
        err = dictionary_getsym(d, ps_kivclass, &classname);
        if (!err && classname) {
            t_class* c = class_findbyname_casefree(x->classnamespace, classname);
            // An object class without the box base ("t", "print") lives in an
            // object box, never as one: made here it would stand nowhere in
            // the patcher and never be freed, so it is a placeholder too.
            if (c && !class_is_ui(c))
                c = nullptr;
            // Two ways to build: a class with this flag gets the dictionary alone and finds its
            // patcher under "#P" in it; any other gets the patcher and the dictionary as two
            // atoms.
            if (c && (c->c_flags & CLASS_FLAG_NEWDICTIONARY)) {
                // The dictionary only refers to the patcher: chucked, never freed.
                dictionary_chuckentry(d, KIV_SYM("#P"));
                dictionary_appendobject_flags(d, KIV_SYM("#P"), p, OBJ_FLAG_REF);
                t_atom a;
                atom_setobj(&a, d);
                made = static_cast<t_object*>(
                    object_new_typed(x->classnamespace, class_nameget(c), 1, &a));
                // Taken out again so that the dictionary keeps no pointer to the patcher after the
                // box exists.
                dictionary_chuckentry(d, KIV_SYM("#P"));
                t_object* replaced = nullptr;
                // Entries left under "replaced_args" are written back into the dictionary under
                // their own names, each over the value there, and the helper entry is then
                // removed.
                if (!dictionary_getdictionary(d, KIV_SYM("replaced_args"), &replaced) &&
                    as_dictionary(replaced)) {
                    auto* r = reinterpret_cast<t_dictionary*>(replaced);
                    long count = 0;
                    t_symbol** keys = nullptr;
                    if (!dictionary_getkeys_ordered(r, &count, &keys)) {
                        for (long k = 0; k < count; k++) {
                            long ac = 0;
                            t_atom* av = nullptr;
                            if (dictionary_copyatoms(r, keys[k], &ac, &av))
                                continue;
                            // Replaced where it stands: the entry keeps its
                            // place among the box's keys.
                            dictionary_appendatoms(d, keys[k], ac, av);
                            sysmem_freeptr(av);
                        }
                        dictionary_freekeys(r, count, keys);
                    }
                    dictionary_deleteentry(d, KIV_SYM("replaced_args"));
                }
            } else if (c) {
                t_atom a[2];
                atom_setobj(a, p);
                atom_setobj(a + 1, d);
                made = static_cast<t_object*>(
                    object_new_typed(x->classnamespace, class_nameget(c), 2, a));
            }
            if (!made) {
                long ac = 0;
                t_atom* av = nullptr;
                // An entry may have a position and no rectangle. The placeholder is given a fixed
                // size then, so (30, 40) becomes (30, 40, 100, 20).
                if (!dictionary_hasentry(d, ps_patching_rect) &&
                    !dictionary_getatoms(d, ps_patching_position, &ac, &av) && ac >= 2) {
                    t_atom r[4];
                    r[0] = av[0];
                    r[1] = av[1];
                    atom_setfloat(r + 2, 100);
                    atom_setfloat(r + 3, 20);
                    dictionary_appendatoms(d, ps_patching_rect, 4, r);
                }
                made = jpatcher_makejuibogus(p, classname, d);
            } else if (x->pasteoffset[0] != 0 || x->pasteoffset[1] != 0) {
                // Shifts a pasted box: with an offset of (10, 10), one stored at (50, 60) lands at
                // (60, 70). The presentation rectangle moves only if its width and height are both
                // non-zero.
                auto* b = reinterpret_cast<t_jbox*>(made);
                t_rect r;
                jbox_getrect(b, ps_patching_rect, &r);
                jbox_setrect(b, ps_patching_rect, r.x + x->pasteoffset[0],
                             r.y + x->pasteoffset[1], r.width, r.height);
                jbox_getrect(b, ps_presentation_rect, &r);
                if (r.width != 0 && r.height != 0)
                    jbox_setrect(b, ps_presentation_rect, r.x + x->pasteoffset[0],
                                 r.y + x->pasteoffset[1], r.width, r.height);
            }
            err = made ? 0 : -1;
        } else if (!err) {
            err = -1;
        }
    } else if (atom_gettype(argv) == A_SYM) {
        // A list starting with a symbol is sent to the patcher as a message, first atom included,
        // and the object that comes back is taken as the new box.
        t_atom result;
        atom_setobj(&result, nullptr);
        object_method_typed(p, atom_getsym(argv), argc, argv, &result);
        made = static_cast<t_object*>(atom_getobj(&result));
        err = made ? 0 : -1;
    } else {
        err = -1;
    }

    if (rv && made) {
        atom_setobj(rv, made);
        x->lastbox = made;
        if (x->newobjects) {
            // Guards against entering the same box twice in a row; only the last entry is
            // compared.
            void* last = nullptr;
            linklist_last(x->newobjects, &last);
            if (last != made)
                linklist_append(x->newobjects, made);
        }
        if (x->hidenew)
            object_attr_setlong(made, ps_hidden, 1);
    }
    if (pathchanged)
        path_setdefault(olddefault, 0);
    bindp->thing = savedp;
    return err;
}

extern "C" KIV_API t_object* jpatcher_makejuibogus(t_object* p, t_symbol* classname,
                                                   t_dictionary* d)
{
    if (!as_patcher(p))
        return nullptr;
    t_dictionary* copy = dictionary_new_readonly();
    if (!copy)
        return nullptr;
    if (d)
        dictionary_clone_to_existing(d, copy);
    dictionary_chuckentry(copy, gensym("#P"));
    dictionary_appendobject_flags(copy, gensym("#P"), p, OBJ_FLAG_REF);
    dictionary_deleteentry(copy, gensym("realclass"));
    // Keeps the name of the wanted class with the placeholder, whose own class is juibogus. An
    // earlier value is dropped first, and a null name is stored as the empty symbol.
    dictionary_appendsym(copy, gensym("realclass"), classname ? classname : gensym(""));
    t_atom a;
    atom_setobj(&a, copy);
    auto* box = static_cast<t_object*>(object_new_typed(gensym("box"), gensym("juibogus"), 1, &a));
    // The reference must be out before the copy is freed, so that freeing it cannot reach the
    // patcher. The copy lives only for the making of the box.
    dictionary_chuckentry(copy, gensym("#P"));
    object_free(copy);
    if (!box)
        return nullptr;
    reinterpret_cast<t_jbox*>(box)->bogus = 1;
    object_error(box, tr_format("%s: no such object"), classname ? classname->name : "");
    return box;
}
