// dictobj.cpp: named dictionaries: dictionaries registered by name in the
// name space "dictionary" and shared by every holder of the name, key paths
// (a::b::c, list[2]) into them, sending their values out of outlets, and
// the bridge to the outside YAML class.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "kiv/registry.h"
#include "object/dictionary_internal.h"
#include "object/dictobj_internal.h"

namespace {

t_symbol* ps_dictionary() { return gensym("dictionary"); }

bool is_dictionary(t_object* o)
{
    return o && object_classname(o) == gensym("dictionary");
}

// Reads the text between "[" and "]" as a non-negative index; anything else
// (a sign, letters, a number past int) is no index a value list can have.
bool index_read(const char* text, int* out)
{
    if (!*text || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (errno || !end || *end || v > INT_MAX)
        return false;
    *out = (int)v;
    return true;
}

// ---- the YAML bridge's object ----

t_object* s_yaml = nullptr;
method s_yaml_read = nullptr;
method s_yaml_write = nullptr;

bool yaml_ready()
{
    if (s_yaml)
        return true;
    t_object* y = (t_object*)object_new(gensym("nobox"), gensym("yaml"));
    if (!y)
        return false;
    method r = zgetfn(y, gensym("dictionary_yamlread"));
    method w = zgetfn(y, gensym("dictionary_yamlwrite"));
    if (!r || !w) {
        object_free(y);
        return false;
    }
    s_yaml = y;
    s_yaml_read = r;
    s_yaml_write = w;
    return true;
}

}  // namespace

// Per thread: contains may run on a scheduler thread while the main thread
// resolves paths of its own.
thread_local bool g_dictobj_silent = false;

extern "C" KIV_API t_dictionary* dictobj_register(t_dictionary* d, t_symbol** name)
{
    if (!d || !name)
        return nullptr;
    if (!*name || !(*name)->name[0])
        *name = symbol_unique();
    return (t_dictionary*)object_register(ps_dictionary(), *name, d);
}

extern "C" KIV_API t_kiv_err dictobj_unregister(t_dictionary* d)
{
    return d ? object_unregister(d) : -1;
}

extern "C" KIV_API t_dictionary* dictobj_findregistered_retain(t_symbol* name)
{
    if (!name)
        return nullptr;
    auto* d = (t_dictionary*)object_findregistered(ps_dictionary(), name);
    if (d)
        object_retain((t_object*)d);
    return d;
}

extern "C" KIV_API t_dictionary* dictobj_findregistered_clone(t_symbol* name)
{
    t_dictionary* d = dictobj_findregistered_retain(name);
    if (!d)
        return nullptr;
    auto* copy = (t_dictionary*)object_clone((t_object*)d);
    object_release((t_object*)d);
    return copy;
}

extern "C" KIV_API t_kiv_err dictobj_release(t_dictionary* d)
{
    return d ? object_release((t_object*)d) : -1;
}

extern "C" KIV_API t_symbol* dictobj_namefromptr(t_dictionary* d)
{
    t_symbol* space = nullptr;
    t_symbol* name = nullptr;
    if (!d || object_findregisteredbyptr(&space, &name, d) || space != ps_dictionary())
        return nullptr;
    return name;
}

extern "C" KIV_API long dictobj_atom_safety(t_atom* a)
{
    if (!a || a->type != A_OBJ)
        return 0;
    t_object* o = a->value.w_obj;
    t_symbol* cls = o ? object_classname(o) : nullptr;
    if (cls == gensym("dictionary")) {
        if (t_symbol* name = dictobj_namefromptr((t_dictionary*)o)) {
            char text[256];
            snprintf_zero(text, sizeof text, "(dictionary:%s)", name->name);
            atom_setsym(a, gensym(text));
        } else {
            atom_setsym(a, gensym("<dictionary-object>"));
        }
    } else if (cls == gensym("atomarray")) {
        atom_setsym(a, gensym("<atomarray-object>"));
    } else if (cls == gensym("string")) {
        atom_setsym(a, gensym("<string-object>"));
    } else {
        atom_setsym(a, gensym("<other-object>"));
    }
    return 1;
}

// Sends values: a lone dictionary by its name (given one when it has none),
// other objects by the symbols that stand for them.
void dictobj_outlet_values(void* out, t_symbol* prefix, long ac, t_atom* av)
{
    if (!out || ac < 0)
        return;
    bool prefixed = prefix && prefix != gensym("");
    auto send = [&](long n, t_atom* atoms) {
        if (prefixed)
            outlet_anything(out, prefix, (short)n, atoms);
        else if (n > 0)
            outlet_atoms(out, (short)n, atoms);
    };
    if (ac == 1 && av[0].type == A_OBJ && is_dictionary(av[0].value.w_obj)) {
        auto* d = (t_dictionary*)av[0].value.w_obj;
        object_retain((t_object*)d);
        t_symbol* name = dictobj_namefromptr(d);
        if (!name) {
            name = symbol_unique();
            // It keeps the name as long as it lives; its holder still owns it.
            object_register(ps_dictionary(), name, d);
        }
        t_atom pair[2];
        atom_setsym(pair, ps_dictionary());
        atom_setsym(pair + 1, name);
        send(2, pair);
        object_release((t_object*)d);
        return;
    }
    bool objects = false;
    for (long i = 0; i < ac; i++)
        objects = objects || av[i].type == A_OBJ;
    if (!objects) {
        send(ac, av);
        return;
    }
    auto* copy = (t_atom*)sysmem_newptr(ac * (long)sizeof(t_atom));
    if (!copy)
        return;
    memcpy(copy, av, ac * sizeof(t_atom));
    for (long i = 0; i < ac; i++)
        dictobj_atom_safety(copy + i);
    send(ac, copy);
    sysmem_freeptr(copy);
}

extern "C" KIV_API void dictobj_outlet_atoms(void* out, long argc, t_atom* argv)
{
    dictobj_outlet_values(out, nullptr, argc, argv);
}

// The key path walk with the index's three outcomes told apart: none given,
// a usable one (*index set), or one no value list can have (*bad set).
t_kiv_err dictobj_key_parse_checked(t_object* x, t_dictionary* d, t_atom* akey, long create,
                                    t_dictionary** targetdict, t_symbol** targetkey, int* index,
                                    bool* hasindex, bool* bad)
{
    if (hasindex)
        *hasindex = false;
    if (bad)
        *bad = false;
    if (!d || !akey || !targetdict || !targetkey)
        return -1;
    char text[2048];
    if (akey->type == A_SYM && akey->value.w_sym)
        snprintf_zero(text, sizeof text, "%s", akey->value.w_sym->name);
    else if (akey->type == A_LONG)
        snprintf_zero(text, sizeof text, "%lld", (long long)akey->value.w_long);
    else
        return -1;

    t_dictionary* where = d;
    char* part = text;
    for (char* sep = strstr(part, "::"); sep; sep = strstr(part, "::")) {
        *sep = 0;
        t_symbol* component = gensym(part);
        t_object* sub = nullptr;
        if (dictionary_getdictionary(where, component, &sub) == 0 && is_dictionary(sub)) {
            where = (t_dictionary*)sub;
        } else if (create) {
            t_dictionary* made = dictionary_new();
            if (!made)
                return -1;
            dictionary_deleteentry(where, component);
            if (dictionary_appenddictionary(where, component, (t_object*)made)) {
                object_free(made);
                return -1;
            }
            where = made;
        } else {
            if (!g_dictobj_silent)
                object_error(x, "no dictionary named %s, cannot access values", part);
            return -1;
        }
        part = sep + 2;
    }
    if (index) {
        size_t len = strlen(part);
        if (len && part[len - 1] == ']') {
            part[len - 1] = 0;
            if (char* open = strchr(part, '[')) {
                *open = 0;
                if (hasindex)
                    *hasindex = true;
                int value = 0;
                if (index_read(open + 1, &value))
                    *index = value;
                else if (bad)
                    *bad = true;
                else
                    *index = INT_MAX;
            } else {
                part[len - 1] = ']';
            }
        }
    }
    *targetdict = where;
    *targetkey = gensym(part);
    return 0;
}

extern "C" KIV_API t_kiv_err dictobj_key_parse(t_object* x, t_dictionary* d, t_atom* akey,
                                               long create, t_dictionary** targetdict,
                                               t_symbol** targetkey, int* index)
{
    // An index no list can have comes back as one past every list.
    return dictobj_key_parse_checked(x, d, akey, create, targetdict, targetkey, index, nullptr,
                                     nullptr);
}

extern "C" long dictionary_read_yaml(const char* filename, short path, t_dictionary** d)
{
    if (!yaml_ready())
        return -1;
    return (long)(intptr_t)s_yaml_read(s_yaml, filename, (void*)(intptr_t)path, d);
}

extern "C" long dictionary_write_yaml(t_dictionary* d, const char* filename, short path)
{
    if (!yaml_ready())
        return -1;
    return (long)(intptr_t)s_yaml_write(s_yaml, d, filename, (void*)(intptr_t)path);
}
