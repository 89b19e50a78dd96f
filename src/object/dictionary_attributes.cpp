// dictionary_attributes.cpp: dictionaries as carriers of attribute values:
// storing an attribute's value, setting attributes from entries, a new
// object's defaults, and the argument replacement of stored values.

#include "object/dictionary_internal.h"

#include <cstring>

#include "kernel/memory_internal.h"
#include "kernel/message_text_internal.h"
#include "kiv/atomarray.h"
#include "kiv/attr_attrs.h"
#include "kiv/preferences.h"
#include "kiv/string_object.h"
#include "object/attr_attrs_internal.h"
#include "object/object_hooks.h"

namespace {

// The read tree's arena for copied defaults, and how deep the loads using it
// are nested. Freed one by one at the tree's end, blocks cut between the
// boxes' own left a hole in the small-block cache for every one: some 1,100
// bytes a box, a fifth of what a loaded patcher held.
thread_local kiv_arena s_readdefaults;
thread_local int s_readdefaults_depth = 0;

// Makes the read defaults' arena the thread's current one while it lives.
struct ReadDefaultsScope {
    kiv_arena* outer = nullptr;
    bool on = false;
    ReadDefaultsScope()
    {
        if (s_readdefaults_depth <= 0)
            return;
        outer = sysmem_arena_pause();
        sysmem_arena_resume(&s_readdefaults);
        on = true;
    }
    ~ReadDefaultsScope()
    {
        if (on)
            sysmem_arena_resume(outer);
    }
    ReadDefaultsScope(const ReadDefaultsScope&) = delete;
    ReadDefaultsScope& operator=(const ReadDefaultsScope&) = delete;
};

t_symbol* sym_prototype() { static t_symbol* s = gensym("prototype"); return s; }

// Whether a key's atoms can stand for an attribute's current value.
bool atoms_fit(long ac, const t_atom* av, long cac, const t_atom* cav, t_symbol* style)
{
    static t_symbol* const onoff = gensym("onoff");
    static t_symbol* const rgba = gensym("rgba");
    if (ac != cac)
        return false;
    if (cac == 1 && style == onoff)
        return av[0].type == A_LONG && av[0].value.w_long < 2;
    if (cac == 4 && style == rgba) {
        if (av[0].type != A_FLOAT)
            return false;
        for (long i = 0; i < 4; i++)
            if ((av[i].type != A_LONG && av[i].type != A_FLOAT) || atom_getfloat(av + i) > 1.)
                return false;
        return true;
    }
    for (long i = 0; i < ac; i++) {
        bool number = av[i].type == A_LONG || av[i].type == A_FLOAT;
        bool current_number = cav[i].type == A_LONG || cav[i].type == A_FLOAT;
        if (number != current_number || (!number && av[i].type != cav[i].type))
            return false;
    }
    return true;
}

t_kiv_err set_from_key(t_dictionary* d, t_symbol* key, t_symbol* attrname, t_object* obj,
                       bool* found)
{
    long ac = 0;
    t_atom* av = nullptr;
    *found = d && !dictionary_getatoms(d, key, &ac, &av);
    if (!*found)
        return -1;
    return object_attr_setvalueof(obj, attrname, ac, av);
}

// The keys the dictionary held before the defaults came in, read in one walk:
// each default asks whether its key is present, and a search per default
// would walk all of the entries again. Past the room here, the dictionary is
// asked as it is.
struct PresentKeys {
    t_symbol* keys[32];
    long count = 0;
    bool complete = true;

    bool has(const t_dictionary* d, t_symbol* key) const
    {
        if (!complete) {
            // Asked without conversion: a present string stays a string.
            long ac = 0;
            t_atom* av = nullptr;
            return !dictionary_getatoms_ext(d, key, 0, &ac, &av);
        }
        for (long i = 0; i < count; i++)
            if (keys[i] == key)
                return true;
        return false;
    }
};

void present_key(void* item, void* arg)
{
    auto* k = (PresentKeys*)arg;
    if (k->count < (long)(sizeof k->keys / sizeof k->keys[0]))
        k->keys[k->count++] = dictionary_entry_getkey((t_dictionary_entry*)item);
    else
        k->complete = false;
}

struct DefaultsWalk {
    t_dictionary* d;
    t_class* c;
    t_object* patcher_defaults;
    t_object* global_defaults;
    PresentKeys present;
};

void copy_default(void* item, void* arg)
{
    auto* e = (t_dictionary_entry*)item;
    auto* walk = (DefaultsWalk*)arg;
    t_symbol* key = dictionary_entry_getkey(e);
    // Present keys keep their values, strings included (no conversion). A
    // prototype lists each key once, so the keys it adds are never asked.
    if (!key || walk->present.has(walk->d, key))
        return;
    t_atom value;
    bool found = walk->patcher_defaults &&
                 !object_hooks::defaults_getatom(walk->patcher_defaults, walk->c->c_sym, key, &value);
    if (!found) {
        if (!walk->global_defaults)
            walk->global_defaults = object_hooks::defaults_getinstance();
        found = walk->global_defaults &&
                !object_hooks::defaults_getatom(walk->global_defaults, walk->c->c_sym, key, &value);
    }
    if (!found)
        dictionary_entry_getvalue(e, &value);
    if (value.type == A_OBJ) {
        t_object* source = value.value.w_obj;
        t_object* copy = source ? object_clone(source) : nullptr;
        if (!copy) {
            t_symbol* cls = source ? object_classname(source) : nullptr;
            // A line that outlives the read never holds one of its chunks.
            kiv_arena* held = sysmem_arena_pause();
            cpost("dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s",
                  key->name, cls ? cls->name : "<NULL>");
            sysmem_arena_resume(held);
        }
        atom_setobj(&value, copy);
    }
    // Absent, as asked above; nothing since has touched the dictionary.
    if (dictionary_appendatom_absent(walk->d, key, &value, 0) && value.type == A_OBJ &&
        value.value.w_obj)
        object_free(value.value.w_obj);
}

}  // namespace

// ---- attribute values into entries ----

extern "C" t_kiv_err dictionary_appendattribute_frozen(t_dictionary* d, t_symbol* key,
                                                       t_symbol* attrname, long frozen,
                                                       t_object* obj)
{
    if (!d || !key || !attrname || !obj)
        return -1;
    t_object* attr = object_attr_get(obj, attrname);
    if (!attr)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    // The frozen value where there is one, else the current one.
    t_kiv_err err = frozen ? object_attr_getvalueof_frozen(obj, attrname, 0, &ac, &av)
                           : object_attr_getvalueof(obj, attrname, &ac, &av);
    if (err || ac <= 0 || !av) {
        if (av)
            sysmem_freeptr(av);
        return err;
    }
    static t_symbol* const offset_array = gensym("attr_offset_array");
    if (ac == 1 && !object_classname_compare(attr, offset_array)) {
        err = dictionary_appendatom_flags(d, key, av, OBJ_FLAG_REF);
    } else {
        t_atomarray* aa = atomarray_new(ac, av);
        if (!aa) {
            err = -1;
        } else {
            atomarray_flags(aa, 0);
            err = dictionary_appendobject_flags(d, key, (t_object*)aa, 0);
            if (err)
                object_free(aa);
        }
    }
    sysmem_freeptr(av);
    return err;
}

extern "C" KIV_API t_kiv_err dictionary_appendattribute(t_dictionary* d, t_symbol* key,
                                                        t_symbol* attrname, t_object* obj)
{
    return dictionary_appendattribute_frozen(d, key, attrname, 0, obj);
}

// ---- entries into attributes ----

extern "C" KIV_API t_kiv_err dictionary_getattribute(t_dictionary* d, t_symbol* key,
                                                     t_symbol* attrname, t_object* obj)
{
    if (!obj)
        return -1;
    auto* prototype = (t_dictionary*)class_extra_lookup(object_class(obj), sym_prototype());
    bool found = false;
    if (d) {
        t_kiv_err err = set_from_key(d, key, attrname, obj, &found);
        if (found)
            return err;
    }
    t_kiv_err err = set_from_key(prototype, key, attrname, obj, &found);
    return found ? err : -1;
}

extern "C" t_kiv_err dictionary_applyattributes(t_dictionary* d, t_object* obj,
                                                t_symbol* attrname)
{
    if (!d || !obj || !attrname)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    if (!dictionary_getatoms(d, attrname, &ac, &av))
        return object_attr_setvalueof(obj, attrname, ac, av);

    long cac = 0;
    t_atom* cav = nullptr;
    if (object_attr_getvalueof(obj, attrname, &cac, &cav)) {
        if (cav)
            sysmem_freeptr(cav);
        return -1;
    }
    t_object* attr = object_attr_get(obj, attrname);
    t_symbol* style = attr ? attr_style_get(attr) : nullptr;

    long numkeys = 0;
    t_symbol** keys = nullptr;
    t_kiv_err result = -1;
    if (!dictionary_getkeys(d, &numkeys, &keys)) {
        for (long i = 0; i < numkeys; i++) {
            if (dictionary_getatoms(d, keys[i], &ac, &av))
                continue;
            if (atoms_fit(ac, av, cac, cav, style)) {
                result = object_attr_setvalueof(obj, attrname, ac, av);
                break;
            }
        }
        dictionary_freekeys(d, numkeys, keys);
    }
    if (cav)
        sysmem_freeptr(cav);
    return result;
}

// ---- a new object's defaults ----

extern "C" t_kiv_err dictionary_copyunique_defaults(t_dictionary* d, t_class* c)
{
    if (!d || !c)
        return -1;
    static t_symbol* const poundP = gensym("#P");
    static t_symbol* const defaults = gensym("defaults");
    static t_symbol* const createoverridenprototype = gensym("createoverridenprototype");

    DefaultsWalk walk = {d, c, nullptr, nullptr, {}};
    t_dictionary* temporary = nullptr;
    if (t_object* patcher = poundP->thing) {
        t_object* found = nullptr;
        if (!object_obex_lookup(patcher, defaults, &found) && found) {
            walk.patcher_defaults = found;
            temporary = (t_dictionary*)object_method(found, createoverridenprototype, c);
        }
    }
    t_dictionary* prototype = temporary ? temporary : dictionary_prototypefromclass(c);
    if (prototype) {
        dictionary_funall(d, (method)present_key, &walk.present);
        // Made for good on first use: never from the read's arena.
        walk.global_defaults = object_hooks::defaults_getinstance();
        ReadDefaultsScope scope;
        dictionary_funall(prototype, (method)copy_default, &walk);
    }
    // The class keeps its own prototype.
    if (temporary)
        object_free(temporary);
    return 0;
}

extern "C" void dictionary_readdefaults_begin(void)
{
    if (s_readdefaults_depth++ == 0) {
        sysmem_arena_enter(&s_readdefaults);
        // Current only inside the copies; the rest of the load is plain.
        sysmem_arena_resume(s_readdefaults.outer);
    }
}

extern "C" void dictionary_readdefaults_end(void)
{
    if (s_readdefaults_depth <= 0 || --s_readdefaults_depth > 0)
        return;
    // Gives up the arena's hold on its last chunk; the copies keep theirs
    // until the tree is freed.
    sysmem_arena_leave(&s_readdefaults);
}

// ---- argument replacement ----

extern "C" long dictionary_replaceargs(t_dictionary* d, t_symbol* key, long argc, t_atom* argv,
                                       char lead, char keepmissing, long* outc, t_atom** outv)
{
    if (!outc || !outv)
        return -1;
    *outc = 0;
    *outv = nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms_ext(d, key, 0, &ac, &av) || ac <= 0 || !av)
        return 0;
    auto* copy = (t_atom*)sysmem_newptr((unsigned long)ac * sizeof(t_atom));
    if (!copy)
        return -4;
    memcpy(copy, av, (size_t)ac * sizeof(t_atom));

    bool changed = false;
    for (long i = 0; i < ac; i++) {
        if (!atom_replacearg(av + i, argc, argv, lead, keepmissing, 1))
            continue;
        // The stored value let go of its old string; the copy now owns it
        // and keeps only its text.
        if (atomisstring(copy + i) && copy[i].value.w_obj != av[i].value.w_obj)
            string_toatom(copy + i);
        const char* now = atomisstring(av + i) ? string_getptr((t_string*)av[i].value.w_obj)
                                               : atom_string(av + i);
        if (copy[i].type == A_SYM && copy[i].value.w_sym && now &&
            !strcmp(now, copy[i].value.w_sym->name))
            continue;
        changed = true;
    }
    if (!changed) {
        sysmem_freeptr(copy);
        return 0;
    }
    for (long i = 0; i < ac; i++)
        if (atomisstring(copy + i)) {
            const char* text = string_getptr((t_string*)copy[i].value.w_obj);
            atom_setsym(copy + i, gensym(text ? text : ""));
        }
    *outc = ac;
    *outv = copy;
    return 1;
}
