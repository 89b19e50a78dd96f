// patcher_domains.cpp: what classes of other class name spaces than "box"
// build on: their name space's set-up, inlet and outlet arrays, and the one
// graph per patcher and domain that mirrors the patch cords between them.

#include "kiv/patcherdomain.h"

#include <algorithm>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/classes.h"
#include "kiv/inlets.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/proxy.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kernel/proxy_internal.h"
#include "patcher/patcher_internal.h"

namespace {

// Gives classes of a patcher domain their class set-up, null-terminated inlet and outlet arrays,
// and a node in a graph shared by the objects of one patcher and domain. The graph is made on
// demand by the first node, found again through the registry, and freed with the node whose
// removal empties it. When a cord is drawn, the accept handler asks both ends for their nodes and
// refuses loops; the update handler then enters, removes or reorders the matching edge in the
// source's graph. The owning classes supply domain, node and graph by answering the
// patcherdomain_get... messages.
enum { side_inlet = 0, side_outlet = 1 };

// Arrays are sysmem blocks so that a class written in C may free them too.
template <typename T> T* new_array(long slots)
{
    // The zero fill matters: makeinlets and makeoutlets never write the closing null of their
    // arrays but rely on the last slot being clear already.
    return reinterpret_cast<T*>(sysmem_newptrclear((unsigned long)(slots * (long)sizeof(T))));
}

// Returns null for an object without a "#P" entry, such as one made outside a patcher; node_new
// and node_free then do without a graph.
t_object* patcher_of(t_object* x)
{
    t_object* p = nullptr;
    if (x && object_obex_lookup(x, gensym("#P"), &p) == 0)
        return p;
    return nullptr;
}

// A domain's graph lives in the name space formed by its patcher, so every
// patcher has its own graph under the domain's name.
t_symbol* graph_namespace(t_object* patcher) { return reinterpret_cast<t_symbol*>(patcher); }

// Does not check x, unlike the two helpers below, so callers must have ruled out null first. The
// side tells the class whether index counts inlets or outlets.
t_symbol* ask_domain(t_object* x, long side, long index)
{
    return static_cast<t_symbol*>(
        object_method(x, gensym("patcherdomain_getdomain"), (void*)side, (void*)index));
}

t_multinode* ask_node(t_object* x, t_symbol* domain, long side, long index)
{
    // A null domain ends the question here, so callers can pass on the result of ask_domain
    // unchecked and test only the node.
    if (!x || !domain)
        return nullptr;
    return static_cast<t_multinode*>(object_method(x, gensym("patcherdomain_getmultinode"),
                                                   domain, (void*)side, (void*)index));
}

t_multigraph* ask_graph(t_object* x, t_symbol* domain)
{
    if (!x || !domain)
        return nullptr;
    return static_cast<t_multigraph*>(
        object_method(x, gensym("patcherdomain_getmultigraph"), domain));
}

// Destinations of an outlet from right to left, lower ends first at the
// same x: the order the kernel sends in.
void sort_outlet_edges(t_multinode* node, long outlet)
{
    if (!node || outlet < 0 || outlet >= node->outletcount || !node->outlets)
        return;
    t_linklist* edges = node->outlets[outlet];
    if (!edges || linklist_getsize(edges) < 2)
        return;
    // A nonzero result puts a before b. End points (200,10), (50,40) and (50,90) end up as
    // (200,10), (50,90), (50,40): larger x first, then larger y, which is lower on the screen.
    linklist_sort(edges, [](void* a, void* b) -> long {
        double ax = 0, ay = 0, bx = 0, by = 0;
        jpatchline_get_endpoint(static_cast<t_object*>(static_cast<t_multiedge*>(a)->data), &ax,
                                &ay);
        jpatchline_get_endpoint(static_cast<t_object*>(static_cast<t_multiedge*>(b)->data), &bx,
                                &by);
        if (ax != bx)
            return ax > bx;
        return ay > by;
    });
}

}  // namespace

// Returns the name space's "newobj" class if it already exists. Null comes back both for a null
// name space and after a first set-up, so it tells the caller that no earlier class was found, not
// that the call failed.
extern "C" KIV_API t_class* patcherdomain_namespace_init(t_symbol* name_space,
                                                         t_patcherdomain_factory factory)
{
    if (!name_space)
        return nullptr;
    t_symbol* factories = gensym("jpatcher_classfactory");
    // Done before the early return below, so a later call can still add a factory to a name space
    // whose classes exist. An already registered factory is kept.
    if (factory && !object_findregistered(factories, name_space)) {
        jpatcher_classfactory_initclass();
        if (t_object* f = jpatcher_classfactory_new(name_space, (t_jpatcher_creator)factory))
            object_register(factories, name_space, f);
    }
    if (t_class* c = class_findbyname(name_space, gensym("newobj")))
        return c;
    class_copy(gensym("box"), gensym("newobj"), name_space, gensym("newobj"));
    class_copy(gensym("box"), gensym("comment"), name_space, gensym("comment"));
    return nullptr;
}

extern "C" KIV_API void patcherdomain_class_register(t_symbol* name_space, t_class* c)
{
    if (!name_space || !c)
        return;
    // Registered as a box class, it would be offered in "box" patchers too.
    c->c_flags &= ~(t_atom_long)CLASS_FLAG_BOX;
    class_register(name_space, c);
    // Set after registering whether or not the class came in with it, so the class still counts as
    // a box class from here on.
    c->c_flags |= CLASS_FLAG_BOX;
}

// ---- inlets ----

extern "C" KIV_API void patcherdomain_makeinlets(t_object* x, long count, void*** inlets,
                                                 long* stuffloc)
{
    if (!inlets)
        return;
    *inlets = nullptr;
    // Inlet 0 is the object itself and needs no proxy, so with fewer than two inlets the array
    // stays null.
    if (!x || count < 2)
        return;
    // One slot per inlet holds count - 1 proxies plus the closing null. For count 3, a[0] is the
    // proxy of inlet 2 - 1 = 1, a[1] that of inlet 2, and a[2] stays null.
    void** a = new_array<void*>(count);
    if (!a)
        return;
    // Inlets go first in their owner's list: made from the rightmost.
    for (long k = count - 1; k >= 1; k--)
        a[k - 1] = proxy_new(x, k, stuffloc);
    *inlets = a;
}

// Needs no count because it walks up to the closing null; the one-slot array that a resize to one
// inlet leaves behind is therefore freed correctly too.
extern "C" KIV_API void patcherdomain_freeinlets(t_object*, void** inlets)
{
    if (!inlets)
        return;
    for (void** p = inlets; *p; p++)
        proxy_delete(*p);
    sysmem_freeptr(inlets);
}

// Both counts include inlet 0, so they are one more than the number of proxies, and values below 1
// are taken as 1. Proxies that stay keep their pointers; only the array around them is replaced.
extern "C" KIV_API void patcherdomain_inlets_resize(t_object* x, long newcount, void*** inlets,
                                                    long oldcount)
{
    if (!inlets)
        return;
    long n = newcount < 1 ? 1 : newcount;
    long o = oldcount < 1 ? 1 : oldcount;
    void** old = *inlets;
    // Allocated before any proxy is touched, so that a failure leaves the old array and its
    // proxies as they were.
    void** a = new_array<void*>(n);
    if (!a)
        return;
    if (n <= 1) {
        for (long k = o - 2; k >= 0 && old; k--)
            proxy_delete(old[k]);
    } else if (n > o) {
        for (long k = 0; k < o - 1 && old; k++)
            a[k] = old[k];
        // The new proxies report to the location the first ones were given;
        // without one the owner asks proxy_getinlet.
        long* stuffloc = old && old[0] ? static_cast<t_proxy*>(old[0])->stuffloc : nullptr;
        // Growing from 2 to 4 keeps old[0] and appends inlets 2 and 3 as a[1] and a[2], leaving
        // a[3] for the null.
        for (long k = o; k < n; k++)
            a[k - 1] = proxy_append(x, k, stuffloc);
    } else {
        for (long k = 0; k < n - 1 && old; k++)
            a[k] = old[k];
        // Shrinking from 4 to 2 deletes old[2], then old[1], from the right. With equal counts the
        // loop does not run and the array is merely copied.
        for (long k = o - 2; k >= n - 1 && old; k--)
            proxy_delete(old[k]);
    }
    a[n - 1] = nullptr;
    if (old)
        sysmem_freeptr(old);
    *inlets = a;
}

// ---- outlets ----

extern "C" KIV_API void patcherdomain_makeoutlets(t_object* x, long count,
                                                  struct outlet*** outlets, const char* type)
{
    if (!outlets)
        return;
    *outlets = nullptr;
    if (!x || count < 1)
        return;
    // Every outlet has a slot, since none is the object itself, hence one extra for the closing
    // null.
    auto** a = new_array<struct outlet*>(count + 1);
    if (!a)
        return;
    for (long k = count - 1; k >= 0; k--)
        a[k] = outlet_new(x, type);
    *outlets = a;
}

extern "C" KIV_API void patcherdomain_freeoutlets(t_object*, struct outlet** outlets)
{
    // The outlets themselves go with their object.
    if (outlets)
        sysmem_freeptr(outlets);
}

extern "C" KIV_API void patcherdomain_outlets_resize(t_object* x, long newcount,
                                                     struct outlet*** outlets, long oldcount,
                                                     const char* type)
{
    if (!outlets)
        return;
    long n = newcount;
    long o = oldcount < 0 ? 0 : oldcount;
    struct outlet** old = *outlets;
    // With no outlets left the pointer becomes null, whereas the inlet version leaves an array
    // holding just the null.
    if (n <= 0) {
        for (long k = o - 1; k >= 0 && old; k--)
            outlet_delete(old[k]);
        if (old)
            sysmem_freeptr(old);
        *outlets = nullptr;
        return;
    }
    auto** a = new_array<struct outlet*>(n + 1);
    if (!a)
        return;
    if (n > o) {
        for (long k = 0; k < o && old; k++)
            a[k] = old[k];
        // outlet_append takes the type as a symbol, while outlet_new in makeoutlets takes the
        // string.
        t_symbol* t = type ? gensym(type) : nullptr;
        for (long k = o; k < n; k++)
            a[k] = outlet_append(x, nullptr, t);
    } else {
        for (long k = 0; k < n && old; k++)
            a[k] = old[k];
        for (long k = o - 1; k >= n && old; k--)
            outlet_delete(old[k]);
    }
    a[n] = nullptr;
    if (old)
        sysmem_freeptr(old);
    *outlets = a;
}

// ---- the graph ----

extern "C" KIV_API t_multinode* patcherdomain_node_new(t_object* x, t_symbol* domain,
                                                       long inletcount, long outletcount,
                                                       t_multigraph** graph)
{
    if (graph)
        *graph = nullptr;
    if (!x || !domain)
        return nullptr;
    // The node is returned even when no patcher or graph is found; *graph is then null and the
    // node stands alone.
    t_multinode* node = multinode_new(inletcount, outletcount, x, OBJ_FLAG_REF);
    if (!node)
        return nullptr;
    t_object* patcher = patcher_of(x);
    t_multigraph* g = nullptr;
    if (patcher) {
        // The first node of a domain in this patcher finds nothing and creates the graph; later
        // ones join it.
        g = static_cast<t_multigraph*>(object_findregistered(graph_namespace(patcher), domain));
        if (!g) {
            g = multigraph_new(patcher, 0);
            if (g)
                g = static_cast<t_multigraph*>(
                    object_register(graph_namespace(patcher), domain, g));
        }
    }
    if (g)
        multigraph_add(g, node);
    if (graph)
        *graph = g;
    return node;
}

extern "C" KIV_API void patcherdomain_node_free(t_object* x, t_symbol* domain, t_multinode* node)
{
    if (!node)
        return;
    t_object* patcher = patcher_of(x);
    auto* g = patcher && domain ? static_cast<t_multigraph*>(
                                      object_findregistered(graph_namespace(patcher), domain))
                                : nullptr;
    // Membership is checked first because the node may never have joined this graph, for example
    // when it was made without a patcher.
    if (g && linklist_objptr2index(g->nodes, node) >= 0) {
        if (multigraph_remove(g, node) == 0)
            object_free(g);  // its registration goes with it
    }
    // Freed only after leaving the graph, which would otherwise keep a pointer to it.
    object_free(node);
}

// The kernel asks the destination, so the destination comes first, as every
// "connectionaccept" method gets it (box_io.cpp).
extern "C" KIV_API long patcherdomain_simple_connectionaccept(t_object* dst, t_object* src,
                                                              long outlet, long inlet)
{
    if (!src || !dst)
        return 0;
    // The source's outlet decides the domain, and the destination is asked for a node in that same
    // domain; if it has none there, the cord is refused.
    t_symbol* domain = ask_domain(src, side_outlet, outlet);
    t_multinode* from = ask_node(src, domain, side_outlet, outlet);
    if (!from)
        return 0;
    t_multinode* to = ask_node(dst, domain, side_inlet, inlet);
    // A cord must not close a loop. With a to b to c connected, a cord from c to a has to = a and
    // from = c; c descends from a, so the answer is 0.
    return to && to != from && !multinode_hasdescendant(to, from) ? 1 : 0;
}

extern "C" KIV_API long patcherdomain_simple_patchlineupdate(t_object* x, t_object* line,
                                                             long code, t_object* src,
                                                             long outlet, t_object* dst,
                                                             long inlet)
{
    // Called on both ends; the source's call does the work.
    if (!x || x != src || !dst)
        return 0;
    t_symbol* domain = ask_domain(src, side_outlet, outlet);
    t_multigraph* g = ask_graph(src, domain);
    t_multinode* from = ask_node(src, domain, side_outlet, outlet);
    t_multinode* to = ask_node(dst, domain, side_inlet, inlet);
    if (!g || !from || !to)
        return 0;
    switch (code) {
    case 1: {
        // A node without inlets cannot take an edge, so a cord to its inlet 0 is reported and
        // answered with -1.
        if (inlet == 0 && to->inletcount == 0) {
            object_error(x, "%s inlet 0 ignored", object_classname(dst)->name);
            return -1;
        }
        // The line is stored as the edge's data, which sort_outlet_edges reads back to find the
        // end points. Sorting waits until the connection has succeeded.
        long err = multigraph_connect(g, from, outlet, to, inlet, line, OBJ_FLAG_REF);
        if (err) {
            object_error(x, "infinite loop connecting outlet %ld to (%s) inlet %ld", outlet,
                         object_classname(dst)->name, inlet);
            return err;
        }
        sort_outlet_edges(from, outlet);
        return 0;
    }
    case 0: multigraph_disconnect(g, from, outlet, to, inlet); return 0;
    // Code 2 leaves the connections alone and only restores the order of the outlet's edges from
    // the cords' current end points.
    case 2: sort_outlet_edges(from, outlet); return 0;
    default: return 0;
    }
}
