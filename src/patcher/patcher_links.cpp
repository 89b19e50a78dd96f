// patcher_links.cpp: the patcher's hold on the collective it was loaded
// from. The patcher keeps exactly one reference to it, given back when the
// collective changes and when the patcher goes.

#include "kiv/kernel.h"
#include "kiv/collectives.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/jbox.h"
#include "kiv/linklist.h"
#include "kiv/attr_access.h"
#include "patcher/patcher_internal.h"

namespace {

// A collective counts its own users, and frees itself after the last;
// anything else set as the collective is held through its object count.
bool is_xpcoll(t_object* o) { return object_classname(o) == gensym("xpcoll"); }

void take(t_object* o)
{
    if (is_xpcoll(o))
        xpcoll_reference(reinterpret_cast<t_xpcoll*>(o));
    else
        object_retain(o);
}

void give_back(t_object* o)
{
    if (is_xpcoll(o))
        xpcoll_dereference(reinterpret_cast<t_xpcoll*>(o));
    else
        object_release(o);
}

}  // namespace

extern "C" KIV_API void jpatcher_setcoll(t_object* p, t_object* collective)
{
    if (!p || !jpatcher_is_patcher(p))
        return;
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    if (x->collective == collective)
        return;
    if (collective)
        take(collective);
    t_object* old = x->collective;
    x->collective = collective;
    if (old)
        give_back(old);
}

extern "C" KIV_API void jpatcher_freecoll(t_object* p) { jpatcher_setcoll(p, nullptr); }

// ---- pvars watching named boxes ----

namespace {

void each_pvar(t_object* p, const char* msg, t_symbol* name)
{
    if (!p || !jpatcher_is_patcher(p) || !name)
        return;
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    if (!x->pvars)
        return;
    // A pvar may leave the list while it is told; walk a copy.
    t_linklist* copy = linklist_new();
    linklist_flags(copy, OBJ_FLAG_REF);
    for (t_atom_long i = 0, n = linklist_getsize(x->pvars); i < n; i++)
        linklist_append(copy, linklist_getindex(x->pvars, (long)i));
    for (t_atom_long i = 0, n = linklist_getsize(copy); i < n; i++)
        object_method(linklist_getindex(copy, (long)i), gensym(msg), name);
    object_free(copy);
}

t_jpatcher* linked_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

}  // namespace

extern "C" KIV_API void jpatcher_addpvar(t_object* p, t_object* pvar)
{
    if (linked_patcher(p))
        object_method(p, gensym("addpvar"), pvar);
}

extern "C" KIV_API void jpatcher_deletepvar(t_object* p, t_object* pvar)
{
    if (linked_patcher(p))
        object_method(p, gensym("deletepvar"), pvar);
}

extern "C" KIV_API void jpatcher_connectpvars(t_object* p, t_symbol* name)
{
    each_pvar(p, "connectsym", name);
}

extern "C" KIV_API void jpatcher_disconnectpvars(t_object* p, t_symbol* name)
{
    each_pvar(p, "disconnectsym", name);
}

extern "C" KIV_API void jpatcher_clearpvars(t_object* p, t_symbol* name)
{
    each_pvar(p, "clearconnectsym", name);
}

// ---- the audio chain ----

extern "C" KIV_API void jpatcher_setdspchain(t_object* p, t_object* chain)
{
    t_jpatcher* x = linked_patcher(p);
    if (!x || x->dspchain == chain)
        return;
    if (x->dspchain)
        object_method(x->dspchain, gensym("derefpatcher"), p);
    x->dspchain = chain;
    if (chain)
        object_method(chain, gensym("refpatcher"), p);
}

// Up through boxes, then through the patcher that enclosed a top-level one
// when it was made; a poly~ or pfft~ being built, or an owner that keeps its
// own chain, ends the search with none.
extern "C" KIV_API void jpatcher_getdspchain(t_object* p, t_object** chain)
{
    if (!chain)
        return;
    *chain = nullptr;
    t_jpatcher* x = linked_patcher(p);
    for (int guard = 0; x && guard < 4096; guard++) {
        if (x->dspchain) {
            *chain = x->dspchain;
            return;
        }
        if (x->box) {
            x = linked_patcher(jbox_get_patcher(x->box));
            continue;
        }
        if (gensym("__poly~__")->thing || gensym("__pfft~__")->thing)
            return;
        if (x->assoc && object_attr_getlong(x->assoc, gensym("ownsdspchain")))
            return;
        x = linked_patcher(x->enclosingpatcher);
    }
}

extern "C" KIV_API void jpatcher_signal_getcpuusage(t_object* p, void* a, void* b, void* c)
{
    t_object* chain = nullptr;
    jpatcher_getdspchain(p, &chain);
    if (chain)
        object_method(chain, gensym("getcpuusage_forpatcher"), p, a, b, c);
}

// The patcher's parameter hub, made when flag is set.
extern "C" KIV_API t_object* jpatcher_gethub(t_object* p, long flag)
{
    if (!linked_patcher(p))
        return nullptr;
    return static_cast<t_object*>(object_method(p, gensym("gethub"), (void*)(t_ptr_int)flag));
}

// Without a mixer engine bound this makes nothing.
extern "C" KIV_API void jpatcher_domakemixerpatcherowner(t_object* p)
{
    if (linked_patcher(p) && gensym("##mixerengineinstance##")->thing)
        object_method(p, gensym("makemixerpatcherowner"));
}

// ---- the project ----

extern "C" KIV_API void jpatcher_setproject(t_object* p, t_object* project)
{
    t_jpatcher* x = linked_patcher(p);
    if (!x)
        return;
    if (x->project)
        object_detach_byptr(x, x->project);
    x->project = project;
    if (project) {
        object_attach_byptr_register(x, project, gensym("nobox"));
        x->toolbarid = gensym("projectpatcher");
    }
}

extern "C" KIV_API void jpatcher_showproject(t_object* p)
{
    if (t_jpatcher* x = linked_patcher(p))
        if (x->project)
            typedmess(x->project, gensym("vis"), 0, nullptr);
}

extern "C" KIV_API void jpatcher_frontcoll(t_object* p, t_object* collective, long flag)
{
    if (linked_patcher(p))
        object_method(p, gensym("frontcoll"), collective, (void*)(t_ptr_int)flag);
}
