// patchline_type.cpp: the message type a cord carries. An outlet fed through
// a subpatcher's inlet box carries what the outside feeds that inlet, so the
// type is looked for along the chain of feeding outlets.

#include <unordered_set>

#include "kiv/kernel.h"
#include "kiv/jpatchline.h"
#include "kernel/inlets_internal.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_internal.h"

namespace {

// Chains lead outwards through nested subpatchers; the cap stops a corrupt
// chain that loops.
constexpr int kMaxDepth = 256;

// The n-th outlet at the end of the chains that feed this one, depth first;
// *n counts down as outlets are passed. Each outlet is walked once: chains
// that meet again or loop would otherwise be walked once a path, which grows
// with the power of their branching.
t_outlet* nth_source(t_outlet* o, long* n, int depth, std::unordered_set<t_outlet*>& seen)
{
    if (!o || depth > kMaxDepth || !seen.insert(o).second)
        return nullptr;
    if (t_inlet* chain = o->o_chain) {
        for (t_dll* e = chain->i_incoming; e; e = e->d_next)
            if (t_outlet* found = nth_source(dll_entry_outlet(e), n, depth + 1, seen))
                return found;
        return nullptr;
    }
    return (*n)-- == 0 ? o : nullptr;
}

t_symbol* type_of(t_outlet* o)
{
    return o && o->o_type && o->o_type->name[0] ? o->o_type : nullptr;
}

}  // namespace

t_outlet* outlet_nthsource(t_outlet* o, long n)
{
    // Most cords start at an outlet that is not chained: no walk to track.
    if (o && !o->o_chain)
        return n == 0 ? o : nullptr;
    std::unordered_set<t_outlet*> seen;
    return n < 0 ? nullptr : nth_source(o, &n, 0, seen);
}

extern "C" KIV_API t_symbol* outlet_gets2_nth(void* outlet, long n)
{
    if (!outlet || n < 0)
        return nullptr;
    return type_of(outlet_nthsource(static_cast<t_outlet*>(outlet), n));
}

extern "C" KIV_API t_symbol* outlet_gets2(void* outlet)
{
    return outlet_gets2_nth(outlet, 0);
}

extern "C" KIV_API t_symbol* jpatchline_gettype(t_jpatchline* l)
{
    if (!l)
        return nullptr;
    if (l->outlet)
        return outlet_gets2(l->outlet);
    if (l->inlet && inlet_isinlet(l->inlet)) {
        t_symbol* sel = static_cast<t_inlet*>(l->inlet)->i_sel;
        return sel && sel->name[0] ? sel : nullptr;
    }
    return nullptr;
}

extern "C" KIV_API long jpatchline_istype(t_jpatchline* l, t_symbol* type)
{
    if (!l || !type)
        return 0;
    if (!l->outlet)
        return jpatchline_gettype(l) == type ? 1 : 0;
    for (long i = 0;; i++) {
        t_outlet* o = outlet_nthsource(static_cast<t_outlet*>(l->outlet), i);
        if (!o)
            return 0;
        if (type_of(o) == type)
            return 1;
    }
}
