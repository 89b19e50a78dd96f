// multigraph.cpp: graphs of nodes joined by edges from numbered outlets to
// numbered inlets, the shape of a patcher's boxes and cords; their
// dependency order; and passes that run every node on worker threads as
// soon as everything feeding it is done.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/multigraph.h"
#include "object/multigraph_internal.h"

namespace {

// Each edge sits in three lists: one at its source's outlet, one at its destination's inlet, and
// the graph's own edge list, through which it is freed. Sources and sinks mirror the nodes whose
// indegree or outdegree is zero, so every change of degree has to be followed by an update of
// those two lists. multigraph_init comes first, since the constructors return null until their
// classes exist. A scheduler takes the dependency chain of a built graph, and workers then loop
// through acquire, callback and release. Arrivals are counted in the nodes, the rest of the pass
// state under the scheduler's mutex, and multigraph_scheduler_complete sets up the next pass.
t_class* s_graph_class = nullptr;
t_class* s_node_class = nullptr;
t_class* s_edge_class = nullptr;
t_class* s_scheduler_class = nullptr;

t_symbol* sym(const char* name) { return gensym(name); }

// The lists of a node and the graph's side lists never own what they hold.
t_linklist* reference_list(bool readonly)
{
    t_linklist* l = linklist_new();
    if (l) {
        // The reference flag is what lets several lists hold the same node or edge. Read-only is
        // no ban on edits here: multiedge_new still appends to such lists, so the graph must not
        // be edited while workers walk them.
        linklist_flags(l, OBJ_FLAG_REF);
        if (readonly)
            linklist_readonly(l, 1);
    }
    return l;
}

// Node and edge data is freed with its holder unless the flags mark it as a reference or plain
// data. OBJ_FLAG_MEMORY selects sysmem_freeptr; with none of these flags the data must be an
// object.
void release_data(void* data, long flags)
{
    if (!data || (flags & (OBJ_FLAG_REF | OBJ_FLAG_DATA)))
        return;
    if (flags & OBJ_FLAG_MEMORY)
        sysmem_freeptr(data);
    else
        object_free(data);
}

// Null means either a count of zero or a failed allocation, so multinode_new tests the count along
// with the result. A failure part way takes down the lists already made.
t_linklist** new_lists(long count)
{
    if (count <= 0)
        return nullptr;
    auto** lists = (t_linklist**)sysmem_newptrclear((unsigned long)count * sizeof(t_linklist*));
    if (!lists)
        return nullptr;
    for (long i = 0; i < count; i++) {
        if (!(lists[i] = reference_list(true))) {
            for (long j = 0; j < i; j++)
                linklist_chuck(lists[j]);
            sysmem_freeptr(lists);
            return nullptr;
        }
    }
    return lists;
}

void free_lists(t_linklist** lists, long count)
{
    if (!lists)
        return;
    for (long i = 0; i < count; i++)
        if (lists[i])
            linklist_chuck(lists[i]);
    sysmem_freeptr(lists);
}

// Also runs on a half-built graph from multigraph_new, hence the test on each list. The node and
// edge lists are freed as owners, while sources and sinks are only chucked, because their nodes
// belong to the node list.
void multigraph_free(t_multigraph* g)
{
    if (g->edges)
        object_free(g->edges);
    if (g->nodes)
        object_free(g->nodes);
    if (g->sources)
        linklist_chuck(g->sources);
    if (g->sinks)
        linklist_chuck(g->sinks);
}

void multinode_free(t_multinode* n)
{
    release_data(n->data, n->flags);
    free_lists(n->inlets, n->inletcount);
    free_lists(n->outlets, n->outletcount);
}

void multiedge_free(t_multiedge* e) { release_data(e->data, e->flags); }

// multigraph_scheduler_new calls this through object_free when a step fails, so any member may
// still be null. The nodes in pending and done belong to the graph and outlive both lists.
void multigraph_scheduler_free(t_multigraph_scheduler* s)
{
    if (s->pending)
        linklist_chuck(s->pending);
    if (s->done)
        linklist_chuck(s->done);
    if (s->cond)
        systhread_cond_free(s->cond);
    if (s->mutex)
        systhread_mutex_free(s->mutex);
}

bool list_holds(t_linklist* l, void* item)
{
    for (t_llelem* e = l ? l->head : nullptr; e; e = e->next)
        if (e->thing == item)
            return true;
    return false;
}

// Node lists are walked through their elements directly: they are read-only
// lists, and during a pass several workers read a node's outlets at once.
template <typename F>
void each_edge(t_linklist** lists, long count, F&& f)
{
    for (long i = 0; i < count; i++)
        for (t_llelem* e = lists && lists[i] ? lists[i]->head : nullptr; e; e = e->next)
            f((t_multiedge*)e->thing);
}

// ---- walks ----

struct Walk {
    long flags;
    t_multinode_iterfn fn;
    void* arg;
    std::unordered_set<void*> visited;
};

// Goes depth first, handing over each item before the walk continues beyond it. Without
// MULTINODE_ITER_ONCE a node reached by two paths is reported twice, and a loop in the graph would
// be followed without end.
void walk_from(t_multinode* node, Walk& w)
{
    const bool up = w.flags & MULTINODE_ITER_UPSTREAM;
    if ((up ? node->indegree : node->outdegree) <= 0)
        return;
    t_linklist** lists = up ? node->inlets : node->outlets;
    long count = up ? node->inletcount : node->outletcount;
    for (long i = 0; i < count; i++) {
        for (t_llelem* el = lists[i] ? lists[i]->head : nullptr; el; el = el->next) {
            auto* e = (t_multiedge*)el->thing;
            t_multinode* next = up ? e->src : e->dst;
            // Edges take precedence over data when both flags are set. The same pointer serves as
            // the key for MULTINODE_ITER_ONCE, so under MULTINODE_ITER_DATA two nodes with one
            // data pointer count as one item.
            void* item = (w.flags & MULTINODE_ITER_EDGES)  ? (void*)e
                         : (w.flags & MULTINODE_ITER_DATA) ? next->data
                                                           : (void*)next;
            if (w.flags & MULTINODE_ITER_ONCE) {
                if (!w.visited.insert(item).second)
                    continue;
            }
            long r = w.fn(item, w.arg);
            // This leaves only the current node's loops. The callers up the recursion go on with
            // their next edge, so a callback that wants the whole walk to end has to keep
            // returning nonzero.
            if ((w.flags & MULTINODE_ITER_BREAK) && r)
                return;
            if (!(w.flags & MULTINODE_ITER_NEIGHBOURS))
                walk_from(next, w);
        }
    }
}

// ---- dependency order ----

struct Chain {
    // Numbers grow in upstream direction: each source must end up numbered higher than the nodes
    // it feeds. The list is kept in number order, and chain_finish reverses it to put sources
    // first.
    std::unordered_map<t_multinode*, long> number;
    long next = 1;
    long budget = 0;  // shifts left before the numbering is taken for a loop
    t_linklist* list = nullptr;
    t_multinode* cycle = nullptr;
};

// Zero stands for "not numbered", which is why numbering starts at 1.
long number_of(Chain& c, t_multinode* n)
{
    auto it = c.number.find(n);
    return it == c.number.end() ? 0 : it->second;
}

void give_number(Chain& c, t_multinode* n)
{
    c.number[n] = c.next++;
    linklist_append(c.list, n);
}

// A node that must come before one numbered higher moves to the end with a
// new number, and so in turn does every source of it numbered below it.
bool shift(Chain& c, t_multinode* n, t_multinode* from)
{
    if (--c.budget < 0) {
        // More moves than any loop-free graph needs: a loop the origin is
        // not part of. Stop rather than move nodes round it for ever.
        c.cycle = from;
        return false;
    }
    // The node leaves its old place before it is appended again, so the list holds it once and
    // stays in number order.
    linklist_chuckobject(c.list, n);
    give_number(c, n);
    const long mine = c.number[n];
    bool ok = true;
    each_edge(n->inlets, n->inletcount, [&](t_multiedge* e) {
        if (!ok)
            return;
        // Arriving back at the node that began the shift means it feeds itself through its own
        // sources, so no order exists.
        if (e->src == from) {
            c.cycle = from;
            // A source without a number reads as 0 and so falls in this branch too; shift then
            // numbers it and everything above it.
            ok = false;
        } else if (number_of(c, e->src) < mine) {
            ok = shift(c, e->src, from);
        }
    });
    return ok;
}

// Numbers all direct sources first, then visits the new ones in turn. With A to B, B to C and A to
// C, starting at C gives C=1, A=2, B=3; visiting B finds A below it and moves A to 4. The list C,
// B, A is then reversed to A, B, C.
bool number_node(Chain& c, t_multinode* n)
{
    if (!number_of(c, n))
        give_number(c, n);
    std::vector<t_multinode*> remembered;
    bool ok = true;
    each_edge(n->inlets, n->inletcount, [&](t_multiedge* e) {
        if (!ok)
            return;
        long theirs = number_of(c, e->src);
        if (!theirs) {
            // Only sources numbered here are visited later. One that already had a number is being
            // handled by the call that gave it, and at most needs shifting.
            give_number(c, e->src);
            remembered.push_back(e->src);
        } else if (theirs < number_of(c, n)) {
            ok = shift(c, e->src, n);
        }
    });
    for (size_t i = 0; ok && i < remembered.size(); i++)
        ok = number_node(c, remembered[i]);
    return ok;
}

// On failure the partial list is dropped, which leaves its nodes untouched. On success the list
// passes to the caller, who chucks it.
t_linklist* chain_finish(Chain& c, bool ok, t_multinode** cycle)
{
    if (cycle)
        *cycle = ok ? nullptr : c.cycle;
    if (!ok) {
        linklist_chuck(c.list);
        return nullptr;
    }
    linklist_reverse(c.list);
    return c.list;
}

void chain_begin(Chain& c, long nodecount)
{
    c.list = reference_list(false);
    // The allowance grows with the square of the node count: 3 nodes give 4 * 4 + 16 = 32 shifts.
    c.budget = (nodecount + 1) * (nodecount + 1) + 16;
    c.number.reserve((size_t)(nodecount > 200 ? 57 : 13));
}

// ---- scheduling ----

long source_count(t_multigraph* g) { return g && g->sources ? (long)linklist_getsize(g->sources) : 0; }

void iterator_worker(t_sysparallel_worker* worker)
{
    auto* it = (t_multigraph_parallel_iterator*)worker->data;
    t_multigraph_scheduler* s = it ? it->scheduler : nullptr;
    if (!s)
        return;
    // Counted as it starts, not beforehand: a share the pool could not take
    // runs later on the calling thread, and counting it early would keep
    // sleeping workers from being woken for ready nodes.
    systhread_mutex_lock(s->mutex);
    // multigraph_scheduler_acquire starts by subtracting one from active, so a worker has to be
    // counted before its first call.
    s->active++;
    systhread_mutex_unlock(s->mutex);
    // Each node acquired is released after its callback, even when there is no callback, since the
    // release is what makes its successors ready. Acquire returns null with the worker still
    // counted, which the final decrement undoes.
    while (t_multinode* n = multigraph_scheduler_acquire(s)) {
        if (it->fn)
            ((t_multigraph_nodefn)it->fn)(worker, n, it->data);
        multigraph_scheduler_release(s, n);
    }
    systhread_mutex_lock(s->mutex);
    s->active--;
    systhread_mutex_unlock(s->mutex);
}

// The classes get no constructor; their objects are made with object_alloc and filled in by the
// functions below.
t_class* make_class(const char* name, method freefn, long size)
{
    t_class* c = class_new(name, nullptr, freefn, size, nullptr, 0);
    if (c)
        class_register(gensym("nobox"), c);
    return c;
}

}  // namespace

// ---- start-up ----

extern "C" void multigraph_init(void)
{
    if (s_graph_class)
        return;
    s_graph_class = make_class("graph", (method)multigraph_free, (long)sizeof(t_multigraph));
    s_node_class = make_class("multinode", (method)multinode_free, (long)sizeof(t_multinode));
    s_edge_class = make_class("multiedge", (method)multiedge_free, (long)sizeof(t_multiedge));
    s_scheduler_class = make_class("multigraph_scheduler", (method)multigraph_scheduler_free,
                                   (long)sizeof(t_multigraph_scheduler));
}

// ---- building ----

extern "C" KIV_API t_multigraph* multigraph_new(t_object* owner, long flags)
{
    if (!s_graph_class)
        return nullptr;
    auto* g = (t_multigraph*)object_alloc(s_graph_class);
    if (!g)
        return nullptr;
    g->flags = flags;
    g->owner = owner;
    g->nodes = linklist_new();
    g->edges = linklist_new();
    g->sources = reference_list(false);
    g->sinks = reference_list(false);
    if (!g->nodes || !g->edges || !g->sources || !g->sinks) {
        object_free(g);
        return nullptr;
    }
    return g;
}

// Negative counts are taken as zero. The node takes charge of data, as its flags direct, only once
// it is returned; after a null result the caller still has it.
extern "C" KIV_API t_multinode* multinode_new(long inletcount, long outletcount, void* data,
                                             long flags)
{
    if (!s_node_class)
        return nullptr;
    auto* n = (t_multinode*)object_alloc(s_node_class);
    if (!n)
        return nullptr;
    n->flags = flags;
    n->inletcount = std::max(inletcount, 0L);
    n->outletcount = std::max(outletcount, 0L);
    n->inlets = new_lists(n->inletcount);
    n->outlets = new_lists(n->outletcount);
    if ((n->inletcount && !n->inlets) || (n->outletcount && !n->outlets)) {
        n->data = nullptr;  // not the node's yet: the caller keeps it
        object_free(n);
        return nullptr;
    }
    n->data = data;
    return n;
}

extern "C" KIV_API long multinode_resizeio(t_multinode* node, long inletcount, long outletcount)
{
    if (!node)
        return -1;
    auto resize = [](t_linklist**& lists, long& count, long wanted) {
        wanted = std::max(wanted, 0L);
        t_linklist** fresh = nullptr;
        if (wanted) {
            fresh = (t_linklist**)sysmem_newptrclear((unsigned long)wanted * sizeof(t_linklist*));
            if (!fresh)
                return;
        }
        // Lists that remain in range move across with their edges: going from 2 inlets to 3 keeps
        // lists 0 and 1 and makes list 2. If the array itself cannot be allocated, the old lists
        // and count stay in force.
        for (long i = 0; i < wanted; i++)
            fresh[i] = i < count && lists ? lists[i] : reference_list(true);
        for (long i = wanted; i < count; i++)
            if (lists && lists[i])
                linklist_chuck(lists[i]);
        if (lists)
            sysmem_freeptr(lists);
        lists = fresh;
        count = wanted;
    };
    resize(node->inlets, node->inletcount, inletcount);
    resize(node->outlets, node->outletcount, outletcount);
    // Callers have always been handed -1 here, whatever happened.
    return -1;
}

// Compares the node with a copy taken before the change, so the lists are touched only when a
// degree crosses zero. Indegree going from 0 to 1 removes the node from sources; going from 1 to 2
// does nothing. It relies on the lists having matched the copy.
extern "C" long multigraph_updatefast(t_multigraph* g, t_multinode* n, const t_multinode* before)
{
    if (before->indegree == 0 && n->indegree > 0)
        linklist_chuckobject(g->sources, n);
    else if (before->indegree > 0 && n->indegree == 0)
        linklist_append(g->sources, n);
    if (before->outdegree == 0 && n->outdegree > 0)
        linklist_chuckobject(g->sinks, n);
    else if (before->outdegree > 0 && n->outdegree == 0)
        linklist_append(g->sinks, n);
    return (long)(linklist_getsize(g->sources) + linklist_getsize(g->sinks));
}

// Needs no earlier copy of the node: it looks up the actual membership and corrects it. That costs
// a scan of both lists, but suits a node whose edges were changed outside the graph functions.
extern "C" long multigraph_update(t_multigraph* g, t_multinode* n)
{
    if (!g || !n)
        return 0;
    bool source = list_holds(g->sources, n);
    if (source && n->indegree > 0)
        linklist_chuckobject(g->sources, n);
    else if (!source && n->indegree == 0)
        linklist_append(g->sources, n);
    bool sink = list_holds(g->sinks, n);
    if (sink && n->outdegree > 0)
        linklist_chuckobject(g->sinks, n);
    else if (!sink && n->outdegree == 0)
        linklist_append(g->sinks, n);
    return (long)(linklist_getsize(g->sources) + linklist_getsize(g->sinks));
}

extern "C" KIV_API long multigraph_add(t_multigraph* graph, t_multinode* node)
{
    if (!graph || !node)
        return graph ? (long)linklist_getsize(graph->nodes) : 0;
    linklist_append(graph->nodes, node);
    // The degrees are tested because a node may already have edges from multinode_connect when it
    // is added.
    if (node->indegree == 0)
        linklist_append(graph->sources, node);
    if (node->outdegree == 0)
        linklist_append(graph->sinks, node);
    object_notify(graph, sym("add"), node);
    return (long)linklist_getsize(graph->nodes);
}

extern "C" KIV_API long multigraph_remove(t_multigraph* graph, t_multinode* node)
{
    if (!graph || !node)
        return graph ? (long)linklist_getsize(graph->nodes) : 0;
    // Disconnecting comes first, while the neighbours can still be updated. It brings both degrees
    // to zero, which places the node in sources and sinks, so it must then be taken out of both.
    // The node is not freed and stays valid for the notification and the caller.
    multigraph_disconnectnode(graph, node);
    linklist_chuckobject(graph->nodes, node);
    linklist_chuckobject(graph->sources, node);
    linklist_chuckobject(graph->sinks, node);
    object_notify(graph, sym("remove"), node);
    return (long)linklist_getsize(graph->nodes);
}

extern "C" KIV_API long multigraph_connect(t_multigraph* graph, t_multinode* src, long outlet,
                                          t_multinode* dst, long inlet, void* data, long flags)
{
    if (!graph || !src || !dst)
        return -1;
    // An edge from a node to itself counts in its own indegree, so the node
    // could never become ready and a pass over the graph would stall.
    if (src == dst || multinode_hasdescendant(dst, src))
        return -1;
    return multigraph_connect_relaxed(graph, src, outlet, dst, inlet, data, flags);
}

// Makes no test for loops, so a graph built through here may have no dependency order. Null
// arguments give 0, unlike in multigraph_connect; an edge that cannot be made gives -1.
extern "C" KIV_API long multigraph_connect_relaxed(t_multigraph* graph, t_multinode* src,
                                                  long outlet, t_multinode* dst, long inlet,
                                                  void* data, long flags)
{
    if (!graph || !src || !dst)
        return 0;
    const t_multinode src_before = *src;
    const t_multinode dst_before = *dst;
    t_multiedge* e = multinode_connect(src, outlet, dst, inlet, data, flags);
    if (!e)
        return -1;
    linklist_append(graph->edges, e);
    multigraph_updatefast(graph, src, &src_before);
    // For an edge from a node to itself, one update already compares both degrees. A second one
    // with the same copy would repeat the change to sources and sinks.
    if (dst != src)
        multigraph_updatefast(graph, dst, &dst_before);
    object_notify(graph, sym("connect"), e);
    return 0;
}

// Counts degrees but knows no graph, so an edge made directly through here is in no graph's edge
// list, and sources and sinks are not updated. The null tests on src and dst are left to
// multiedge_new.
extern "C" KIV_API t_multiedge* multinode_connect(t_multinode* src, long outlet, t_multinode* dst,
                                                 long inlet, void* data, long flags)
{
    t_multiedge* e = multiedge_new(src, outlet, dst, inlet, data, flags);
    if (e) {
        src->outdegree++;
        dst->indegree++;
    }
    return e;
}

// Enters the edge at both ends but leaves the degrees to multinode_connect. Outlet and inlet are
// zero-based and must be below the node's counts. On a null result nothing was linked and data
// remains with the caller.
extern "C" KIV_API t_multiedge* multiedge_new(t_multinode* src, long outlet, t_multinode* dst,
                                             long inlet, void* data, long flags)
{
    if (!s_edge_class || !src || !dst || !src->outlets || !dst->inlets || outlet < 0 ||
        outlet >= src->outletcount || inlet < 0 || inlet >= dst->inletcount)
        return nullptr;
    auto* e = (t_multiedge*)object_alloc(s_edge_class);
    if (!e)
        return nullptr;
    e->flags = flags;
    e->data = data;
    e->src = src;
    e->outlet = outlet;
    e->dst = dst;
    e->inlet = inlet;
    linklist_append(src->outlets[outlet], e);
    linklist_append(dst->inlets[inlet], e);
    return e;
}

extern "C" KIV_API long multigraph_disconnect(t_multigraph* graph, t_multinode* src, long outlet,
                                             t_multinode* dst, long inlet)
{
    if (!graph || !src || !dst)
        return 0;
    const t_multinode src_before = *src;
    const t_multinode dst_before = *dst;
    t_multiedge* e = multinode_disconnect(src, outlet, dst, inlet);
    if (!e)
        return -1;
    // Listeners are told while the edge still exists, because the next step deletes it and
    // releases its data. By then it has already left its nodes' lists and the degrees have
    // dropped.
    object_notify(graph, sym("disconnect"), e);
    linklist_deleteobject(graph->edges, e);
    multigraph_updatefast(graph, src, &src_before);
    if (dst != src)
        multigraph_updatefast(graph, dst, &dst_before);
    return 0;
}

// Removes one edge per call: if two cords join the same outlet and inlet, the first in the list
// goes and the other stays. The edge is returned unfreed, and the caller has to dispose of it.
extern "C" KIV_API t_multiedge* multinode_disconnect(t_multinode* src, long outlet,
                                                    t_multinode* dst, long inlet)
{
    if (!src || !dst || !src->outlets || outlet < 0 || outlet >= src->outletcount)
        return nullptr;
    for (t_llelem* el = src->outlets[outlet]->head; el; el = el->next) {
        auto* e = (t_multiedge*)el->thing;
        if (e->src == src && e->outlet == outlet && e->dst == dst && e->inlet == inlet) {
            multiedge_disconnect(e, nullptr);
            src->outdegree--;
            dst->indegree--;
            return e;
        }
    }
    return nullptr;
}

// The end named by leave keeps the edge in its list; null unlinks both ends. Degrees are not
// changed here. The positions are checked against the current counts, since multinode_resizeio can
// have altered them.
extern "C" KIV_API void multiedge_disconnect(t_multiedge* edge, t_multinode* leave)
{
    if (!edge)
        return;
    t_multinode* src = edge->src;
    t_multinode* dst = edge->dst;
    if (src && src != leave && src->outlets && edge->outlet >= 0 && edge->outlet < src->outletcount)
        linklist_chuckobject(src->outlets[edge->outlet], edge);
    if (dst && dst != leave && dst->inlets && edge->inlet >= 0 && edge->inlet < dst->inletcount)
        linklist_chuckobject(dst->inlets[edge->inlet], edge);
}

extern "C" KIV_API long multigraph_disconnectnode(t_multigraph* graph, t_multinode* node)
{
    if (!graph || !node)
        return 0;
    for (long i = 0; i < node->inletcount; i++) {
        // The head is read afresh each time because every successful disconnect frees the edge it
        // came from. A nonzero result ends the loop, as the same head would otherwise come up for
        // ever.
        while (t_llelem* el = node->inlets[i]->head) {
            auto* e = (t_multiedge*)el->thing;
            if (multigraph_disconnect(graph, e->src, e->outlet, node, i))
                break;
        }
    }
    for (long i = 0; i < node->outletcount; i++) {
        while (t_llelem* el = node->outlets[i]->head) {
            auto* e = (t_multiedge*)el->thing;
            if (multigraph_disconnect(graph, node, i, e->dst, e->inlet))
                break;
        }
    }
    return 0;
}

// ---- queries ----

extern "C" KIV_API long multinode_iterfun(t_multinode* node, long flags, method fn, void* arg)
{
    if (!node || !fn)
        return 0;
    Walk w{flags, (t_multinode_iterfn)fn, arg, {}};
    // The starting node is not an edge, so it is left out when edges are asked for. Entering it as
    // visited keeps a loop back to it from reporting it twice.
    if ((flags & MULTINODE_ITER_SELF) && !(flags & MULTINODE_ITER_EDGES)) {
        void* item = (flags & MULTINODE_ITER_DATA) ? node->data : (void*)node;
        if (flags & MULTINODE_ITER_ONCE)
            w.visited.insert(item);
        if (w.fn(item, arg) && (flags & MULTINODE_ITER_BREAK))
            return 0;
    }
    walk_from(node, w);
    return 0;
}

namespace {

struct Seek {
    t_multinode* candidate;
    bool found;
};

long seek_candidate(void* item, void* arg)
{
    auto* s = (Seek*)arg;
    if (item == s->candidate)
        s->found = true;
    // Once found, every further call breaks off its node's loop at once.
    return s->found ? 1 : 0;
}

}  // namespace

// MULTINODE_ITER_ONCE keeps the search finite in a graph with loops. The walk does not report its
// starting node, so a node is its own descendant only if a path leads back to it.
extern "C" KIV_API long multinode_hasdescendant(t_multinode* node, t_multinode* candidate)
{
    if (!node || !candidate || node->outdegree <= 0)
        return 0;
    Seek s{candidate, false};
    multinode_iterfun(node, MULTINODE_ITER_ONCE | MULTINODE_ITER_BREAK, (method)seek_candidate, &s);
    return s.found ? 1 : 0;
}

// Works upstream from the sinks, and the caller chucks the list returned. When ordering fails,
// cycle receives the node at which the check began, which may lie downstream of the loop and not
// on it.
extern "C" KIV_API t_linklist* multigraph_dependency_chain(t_multigraph* graph, t_multinode** cycle)
{
    if (cycle)
        *cycle = nullptr;
    if (!graph)
        return nullptr;
    Chain c;
    chain_begin(c, (long)linklist_getsize(graph->nodes));
    if (!c.list)
        return nullptr;
    bool ok = true;
    for (t_llelem* el = graph->sinks->head; ok && el; el = el->next)
        ok = number_node(c, (t_multinode*)el->thing);
    return chain_finish(c, ok, cycle);
}

extern "C" KIV_API t_linklist* multinode_dependency_chain(t_multinode* node, t_multinode** cycle)
{
    if (cycle)
        *cycle = nullptr;
    if (!node)
        return nullptr;
    Chain c;
    // No graph is at hand to give a node count, so 256 stands in, allowing 257 * 257 + 16 = 66065
    // shifts.
    chain_begin(c, 256);
    if (!c.list)
        return nullptr;
    bool ok = number_node(c, node);
    return chain_finish(c, ok, cycle);
}

// ---- scheduling ----

extern "C" KIV_API t_multigraph_scheduler* multigraph_scheduler_new(t_multigraph* graph)
{
    if (!s_scheduler_class || !graph)
        return nullptr;
    auto* s = (t_multigraph_scheduler*)object_alloc(s_scheduler_class);
    if (!s)
        return nullptr;
    s->graph = graph;
    if (systhread_mutex_new(&s->mutex, SYSTHREAD_MUTEX_NORMAL) ||
        systhread_cond_new(&s->cond, 0)) {
        object_free(s);
        return nullptr;
    }
    t_linklist* chain = multigraph_dependency_chain(graph, nullptr);
    // A graph with a loop has no dependency order: it gets an empty pass
    // rather than one that waits for nodes that can never be ready.
    s->haschain = chain != nullptr;
    s->pending = chain ? chain : reference_list(false);
    s->done = reference_list(false);
    if (!s->pending || !s->done) {
        object_free(s);
        return nullptr;
    }
    linklist_readonly(s->pending, 1);
    linklist_readonly(s->done, 1);
    // Nodes without inputs are ready at once, as a readycount of 0 meets their indegree of 0.
    // Since readycount is kept in the node, two schedulers must not run passes over one graph at
    // the same time.
    s->ready = s->haschain ? source_count(graph) : 0;
    return s;
}

// A positive ready is the number of nodes to be had, 0 means wait, and -1 means the pass is over
// and yields null. The caller must be counted in active, and must release each node it gets.
extern "C" KIV_API t_multinode* multigraph_scheduler_acquire(t_multigraph_scheduler* s)
{
    if (!s)
        return nullptr;
    systhread_mutex_lock(s->mutex);
    s->active--;
    // The test is repeated after each wake-up, because another worker may have taken the node or
    // the wait may have returned without a signal.
    while (s->ready == 0)
        systhread_cond_wait(s->cond, s->mutex);
    s->active++;
    t_multinode* node = nullptr;
    if (s->ready > 0) {
        for (t_llelem* el = s->pending->head; el; el = el->next) {
            auto* n = (t_multinode*)el->thing;
            if (__atomic_load_n(&n->readycount, __ATOMIC_ACQUIRE) >= n->indegree) {
                linklist_chuckobject(s->pending, n);
                // A node is taken only after all its sources were released, so done fills up in a
                // valid dependency order and can serve as pending in the next pass.
                linklist_append(s->done, n);
                s->ready--;
                s->inflight++;
                node = n;
                break;
            }
        }
    }
    // A signal wakes one sleeper, so each worker that gets through passes it on while ready nodes
    // outnumber active workers: with 2 active and 4 ready, another is woken.
    const bool wake = s->active < s->ready;
    systhread_mutex_unlock(s->mutex);
    if (wake)
        systhread_cond_signal(s->cond);
    return node;
}

extern "C" KIV_API long multigraph_scheduler_release(t_multigraph_scheduler* s, t_multinode* node)
{
    if (!s || !node)
        return 0;
    systhread_mutex_lock(s->mutex);
    long newly = 0;
    each_edge(node->outlets, node->outletcount, [&](t_multiedge* e) {
        // One arrival is added per edge, just as indegree counts edges, so two cords from one
        // source count twice. Testing for equality makes a node ready exactly once: with indegree
        // 2, the counts 1 and 2 add a single ready node.
        int32_t count = __atomic_add_fetch(&e->dst->readycount, 1, __ATOMIC_ACQ_REL);
        if (count == e->dst->indegree)
            newly++;
    });
    // Once the pass is over, ready must stay at -1; adding to it could bring it back to 0 and put
    // workers to sleep again.
    if (s->ready >= 0)
        s->ready += newly;
    // All inputs of this node have arrived by now, so its own count can be cleared for the next
    // pass.
    __atomic_store_n(&node->readycount, 0, __ATOMIC_RELEASE);
    if (s->inflight > 0)
        s->inflight--;
    // Nothing ready and nothing running means nothing can become ready:
    // the pass is over, whether or not every node ran.
    bool over = s->ready == 0 && (!s->pending->head || s->inflight == 0);
    if (over)
        s->ready = -1;
    const bool wake = !over && s->active < s->ready;
    systhread_mutex_unlock(s->mutex);
    // Every sleeper has to leave now, and workers returning null do not pass a signal on, so a
    // single signal would leave the others waiting.
    if (over)
        systhread_cond_broadcast(s->cond);
    else if (wake)
        systhread_cond_signal(s->cond);
    return newly;
}

// Call this after the workers have finished, since it does not wait for them. Until it runs, ready
// stays at -1 and multigraph_parallel_iterator_execute returns without starting anything.
extern "C" KIV_API void multigraph_scheduler_complete(t_multigraph_scheduler* s)
{
    if (!s)
        return;
    systhread_mutex_lock(s->mutex);
    // A pass that ended early leaves nodes pending: they follow the ones
    // taken, which never depend on them, and start the next pass afresh.
    while (t_llelem* el = s->pending->head) {
        auto* n = (t_multinode*)el->thing;
        __atomic_store_n(&n->readycount, 0, __ATOMIC_RELEASE);
        linklist_chuckobject(s->pending, n);
        linklist_append(s->done, n);
    }
    // The order in which nodes were taken becomes the order of the next pass, so the dependency
    // chain is not worked out again.
    std::swap(s->pending, s->done);
    s->ready = s->haschain ? source_count(s->graph) : 0;
    s->inflight = 0;
    systhread_mutex_unlock(s->mutex);
}

extern "C" KIV_API t_multigraph_parallel_iterator* multigraph_parallel_iterator_new(
    t_multigraph_scheduler* s, void* data, method fn, long workercount, char priority)
{
    auto* it = (t_multigraph_parallel_iterator*)sysmem_newptrclear(
        sizeof(t_multigraph_parallel_iterator));
    if (!it)
        return nullptr;
    it->scheduler = s;
    it->fn = fn;
    // Without data of its own, the callback receives the iterator itself.
    it->data = data ? data : it;
    it->task = sysparallel_task_new(it, (method)multigraph_parallel_iterator_workerproc,
                                    workercount);
    if (!it->task) {
        sysmem_freeptr(it);
        return nullptr;
    }
    object_attr_setchar(it->task, sym("priority"), priority);
    return it;
}

extern "C" KIV_API void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator* it,
                                                              t_multigraph_scheduler* s)
{
    if (it)
        it->scheduler = s;
}

extern "C" KIV_API void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator* it,
                                                         void* data)
{
    if (it)
        it->data = data;
}

extern "C" KIV_API void multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator* it)
{
    if (!it || !it->task || !it->scheduler)
        return;
    t_multigraph_scheduler* s = it->scheduler;
    systhread_mutex_lock(s->mutex);
    // Nothing ready means nothing ever will be in this pass (an empty graph,
    // a finished pass not yet completed): workers would only wait.
    const bool idle = s->ready <= 0;
    // Each worker adds itself on starting, so the count has to begin at zero for every run.
    if (!idle)
        s->active = 0;
    systhread_mutex_unlock(s->mutex);
    if (idle)
        return;
    it->task->flags = 0;
    sysparallel_task_execute(it->task);
}

// Frees the task before the iterator, which the task holds as its data. The scheduler and the
// caller's data are left alone.
extern "C" KIV_API void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator* it)
{
    if (!it)
        return;
    if (it->task)
        sysparallel_task_free(it->task);
    sysmem_freeptr(it);
}

extern "C" KIV_API void multigraph_parallel_iterator_workerproc(t_sysparallel_worker* worker)
{
    if (worker)
        iterator_worker(worker);
}
