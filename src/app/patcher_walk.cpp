// patcher_walk.cpp: finding patchers without knowing the patcher model:
// what kind of object a thing is, the subpatchers of a box, a walk over
// every patcher of the running system, and the old creator entry for
// "#N vpatcher".

#include "app/app_services.h"

#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/hashtab.h"
#include "kiv/objects.h"
#include "kiv/attr_access.h"
#include "kiv/symbols.h"

namespace {

bool classname_is(void* x, const char* name, t_symbol** cache)
{
    if (!x)
        return false;
    if (!*cache)
        *cache = gensym(name);
    return object_classname(x) == *cache;
}

t_symbol* s_jpatcher = nullptr;
// The classes the walk and the creator entry use; tests stand in their own.
const char* s_walk_patcherclass = "jpatcher";
const char* s_walk_windowclass = "jwind";
t_symbol* s_bpatcher = nullptr;
t_symbol* s_newobj = nullptr;

struct Walk {
    t_patcher_eachdo_fn fn;
    void* arg;
    t_hashtab* visited;
    long stop;
};

t_symbol* s_subpatcher = nullptr;
t_symbol* s_patcher = nullptr;
t_symbol* s_getvnewobj = nullptr;
t_symbol* s_getparent = nullptr;
t_symbol* s_traverseunique = nullptr;
t_symbol* s_iterate = nullptr;
t_symbol* s_understands = nullptr;

void walk_symbols(void)
{
    if (s_subpatcher)
        return;
    s_patcher = gensym("patcher");
    s_getvnewobj = gensym("getvnewobj");
    s_getparent = gensym("getparent");
    s_traverseunique = gensym("traverseunique");
    s_iterate = gensym("iterate");
    s_understands = gensym("understands");
    s_subpatcher = gensym("subpatcher");
}

void* walk_ask(t_object* x, t_symbol* s)
{
    return zgetfn(x, s) ? object_method(x, s) : nullptr;
}

// One window: its patcher, when it is a top-level one, with everything
// nested in it that the walk has not met yet.
long walk_window(t_object* w, Walk* r)
{
    long index = 0;
    t_object* window = w;
    while (!r->stop) {
        t_object* sp = object_subpatcher(window, &index, r->arg);
        if (!sp)
            break;
        t_object* patcher = w;
        if (sp != window)
            patcher = (t_object*)object_attr_getobj(window, s_patcher);
        if (sp == patcher && (walk_ask(sp, s_getvnewobj) || walk_ask(sp, s_getparent)))
            continue;  // reached from its top-level patcher
        object_method(sp, s_traverseunique, (void*)r->fn, r->arg, r->visited, &r->stop);
    }
    return r->stop;
}

}  // namespace

extern "C" KIV_API short ispatcher(void* x) { return classname_is(x, "jpatcher", &s_jpatcher); }

extern "C" KIV_API short isbpatcher(void* x) { return classname_is(x, "bpatcher", &s_bpatcher); }

extern "C" KIV_API short isnewex(void* x) { return classname_is(x, "newobj", &s_newobj); }

extern "C" KIV_API t_object* object_subpatcher(t_object* x, long* index, void* arg)
{
    if (!x || !index)
        return nullptr;
    walk_symbols();
    // A patcher's own method answers itself whatever the index, so the
    // enumeration would never end: it is its one subpatcher.
    if (ispatcher(x))
        return (*index)++ == 0 ? x : nullptr;
    t_messlist* m = class_mess(object_class(x), s_subpatcher);
    if (!m || !m->fn)
        return nullptr;
    auto ask = [&](long i) -> t_object* {
        if (m->argtypes[0] == A_GIMMEBACK) {
            t_atom a, result;
            atom_setlong(&a, i);
            atom_setobj(&result, nullptr);
            if (object_method_typed(x, s_subpatcher, 1, &a, &result))
                return nullptr;
            return atom_gettype(&result) == A_OBJ ? (t_object*)atom_getobj(&result) : nullptr;
        }
        return (t_object*)((void* (*)(t_object*, long, void*))m->fn)(x, i, arg);
    };
    t_object* sub = ask(*index);
    if (!sub)
        return nullptr;
    // A box hands the index on to the patcher it holds, which answers itself
    // whatever the index: the first answer again ends the enumeration.
    if (*index > 0 && ispatcher(sub) && ask(0) == sub)
        return nullptr;
    (*index)++;
    return sub;
}

extern "C" KIV_API void patcher_eachdo(t_patcher_eachdo_fn fn, void* arg)
{
    if (!fn)
        return;
    walk_symbols();
    t_class* c = class_findbyname(gensym("nobox"), gensym(s_walk_windowclass));
    if (!c)
        return;
    t_messlist* iterate = class_mess(c, s_iterate);
    if (!iterate || !iterate->fn)
        return;
    Walk r{fn, arg, hashtab_new(0), 0};
    if (!r.visited)
        return;
    // The windows' enumeration is a message of the class that needs no
    // window; it stops when the visiting function answers non-zero.
    ((long (*)(void*, method, void*))iterate->fn)(nullptr, (method)walk_window, &r);
    hashtab_chuck(r.visited);
}

extern "C" KIV_API long newex_knows(t_object* x, t_symbol* selector)
{
    if (!isnewex(x) || !selector)
        return 0;
    walk_symbols();
    t_atom a, result;
    atom_setsym(&a, selector);
    atom_setlong(&result, 0);
    if (object_method_typed(x, s_understands, 1, &a, &result))
        return 0;
    return atom_getlong(&result) ? (long)(int32_t)-1 : 0;
}

extern "C" void* vpatcher_new(long left, long top, long right, long bottom)
{
    // A caller that prepared its patcher hands it over through "#PO".
    t_symbol* po = gensym("#PO");
    if (t_object* prepared = po->thing) {
        po->thing = nullptr;
        return prepared;
    }
    t_atom av[6];
    atom_setfloat(av + 0, (float)left);
    atom_setfloat(av + 1, (float)top);
    atom_setfloat(av + 2, (float)(right - left));
    atom_setfloat(av + 3, (float)(bottom - top));
    atom_setlong(av + 4, 1);
    atom_setlong(av + 5, 0);
    return object_new_typed(gensym("nobox"), gensym(s_walk_patcherclass), 6, av);
}

extern "C" void patcher_walk_setclasses(const char* patcherclass, const char* windowclass)
{
    s_walk_patcherclass = patcherclass ? patcherclass : "jpatcher";
    s_walk_windowclass = windowclass ? windowclass : "jwind";
}

// Kept for externals that still call it.
extern "C" KIV_API void helpstring(void) {}
