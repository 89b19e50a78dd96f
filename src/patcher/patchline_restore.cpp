// patchline_restore.cpp: splitting scripting name paths, putting saved cords
// back ("newpatchline", "restorelines", used when a bpatcher swaps its
// patcher) and the lock test for views.

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/dictionary.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

namespace {

// The separator is the first character of the global separator text "::",
// so a single ":" separates as well.
constexpr char kSeparator = ':';

// The class name is checked before the cast, since an atom or a dictionary entry can hold an
// object of another class; those and null give null.
t_dictionary* as_dictionary(t_object* o)
{
    return o && object_classname(o) == gensym("dictionary") ? reinterpret_cast<t_dictionary*>(o)
                                                             : nullptr;
}

}  // namespace

// Returns the number of names and puts a new array, ended by null, into *names; the caller has to
// free it, even when the count is 0. Empty pieces are dropped and a leading separator becomes
// "global": "a::b" gives a, b and "::a" gives global, a. If the allocation fails, *names is null.
extern "C" KIV_API long jpatcher_namepath_symarray_new(t_symbol* path, t_symbol*** names)
{
    if (!names)
        return 0;
    *names = nullptr;
    std::vector<t_symbol*> parts;
    const char* s = path && path->name ? path->name : "";
    if (*s == kSeparator)
        parts.push_back(gensym("global"));
    std::string name;
    for (const char* c = s;; c++) {
        if (*c == kSeparator || !*c) {
            if (!name.empty())
                parts.push_back(gensym(name.c_str()));
            name.clear();
            if (!*c)
                break;
        } else {
            name += *c;
        }
    }
    auto* out = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * (parts.size() + 1)));
    if (!out)
        return 0;
    for (size_t i = 0; i < parts.size(); i++)
        out[i] = parts[i];
    out[parts.size()] = nullptr;
    *names = out;
    return (long)parts.size();
}

// Expects a dictionary in the first atom with the cord's own dictionary under "patchline". The
// result is 0 even when nothing was made; only rv tells, by holding null.
extern "C" t_kiv_err jpatcher_newpatchline(t_jpatcher* x, t_symbol*, long argc, t_atom* argv,
                                           t_atom* rv)
{
    t_object* line = nullptr;
    t_dictionary* d = argc >= 1 && argv && atom_gettype(argv) == A_OBJ
                          ? as_dictionary(static_cast<t_object*>(atom_getobj(argv)))
                          : nullptr;
    t_object* entry = nullptr;
    if (x && d && !dictionary_getdictionary(d, gensym("patchline"), &entry) && as_dictionary(entry)) {
        t_atom a[2];
        atom_setobj(a, &x->ob);
        atom_setobj(a + 1, entry);
        line = static_cast<t_object*>(object_new_typed(gensym("nobox"), ps_jpatchline, 2, a));
    }
    if (rv)
        atom_setobj(rv, line);
    return 0;
}

extern "C" t_kiv_err jpatcher_restorelines(t_jpatcher* x, long argc, t_atom* argv)
{
    if (!x || argc <= 0 || !argv)
        return -1;
    for (long i = 0; i < argc; i++) {
        t_atom rv;
        // An entry that cannot be turned into a cord is passed over and the rest are still
        // restored, so 0 does not mean that every cord came back.
        jpatcher_newpatchline(x, gensym("newpatchline"), 1, argv + i, &rv);
    }
    return 0;
}

// Only ever clears *flag and leaves it alone when the view is locked, so the caller sets it
// beforehand. A null view counts as unlocked.
extern "C" KIV_API long jpatcher_clearifunlocked(t_object* view, char* flag)
{
    long locked = view ? (long)object_attr_getlong(view, ps_locked) : 0;
    if (!locked && flag)
        *flag = 0;
    return locked;
}
