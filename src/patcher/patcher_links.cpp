// patcher_links.cpp: the patcher's hold on the collective it was loaded
// from. The patcher keeps exactly one reference to it, given back when the
// collective changes and when the patcher goes.

#include "kiv/kernel.h"
#include "kiv/collectives.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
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
