// astar.cpp: A* search over an unbounded integer grid. The open nodes sit
// in a list kept in ascending total cost, so the best one is the first, and
// in a table by cell; expanded nodes sit in a second table. Every node stays
// in those structures until the search object is freed.

#include <cstdlib>
#include <mutex>

#include "kiv/kernel.h"
#include "object/astar_internal.h"

namespace {

// Both pointers stay null until the first astar_new, and a failed class_new leaves its pointer
// null, which astar_new and astarnode_new test for.
t_class* s_astar_class = nullptr;
t_class* s_astarnode_class = nullptr;
std::once_flag s_classes_once;

constexpr long kTableSlots = 997;

// Runs from object_free, also for a search that astar_new gives up on half built, hence the null
// tests.
void astar_freemethod(t_astar* x)
{
    if (x->openlist)
        object_free(x->openlist);  // with its nodes
    if (x->opentable)
        object_free(x->opentable); // without them: the list holds them
    if (x->closedtable)
        object_free(x->closedtable);
}

// A node owns nothing: its parent pointer refers to a node held elsewhere, so freeing one must not
// follow it.
void astarnode_freemethod(t_astarnode*) {}

long delta(long a, long b) { return a > b ? a - b : b - a; }

}  // namespace

extern "C" void astar_initclass(void)
{
    t_class* c = class_new("astar", nullptr, (method)astar_freemethod, (long)sizeof(t_astar),
                           nullptr, 0);
    if (c)
        class_register(gensym("nobox"), c);
    s_astar_class = c;
}

extern "C" void astarnode_initclass(void)
{
    t_class* c = class_new("astarnode", (method)astarnode_new, (method)astarnode_freemethod,
                           (long)sizeof(t_astarnode), nullptr, 0);
    if (c)
        class_register(gensym("nobox"), c);
    s_astarnode_class = c;
}

// The result is a number in the form of a symbol pointer, fit only as a table key and never to be
// dereferenced. Each coordinate is cut to 32 bits: (-1, 0) gives 0xFFFFFFFF and (0, 1) gives
// 0x100000000.
extern "C" t_symbol* astar_getnodeid(long cx, long cy)
{
    // Both whole coordinates, so (-1, 0) and (65535, 0) are two cells.
    uint64_t key = ((uint64_t)(uint32_t)cy << 32) | (uint64_t)(uint32_t)cx;
    return (t_symbol*)(uintptr_t)key;
}

extern "C" void astarnode_neighborcoords(long direction, long cx, long cy, long* nx, long* ny)
{
    static const long dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static const long dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    // The mask wraps any direction into the tables, so 8 acts as 0 and -1 as 7.
    long d = direction & 7;
    *nx = cx + dx[d];
    *ny = cy + dy[d];
}

extern "C" t_astarnode* astarnode_new(void)
{
    return s_astarnode_class ? (t_astarnode*)object_alloc(s_astarnode_class) : nullptr;
}

extern "C" long astarnode_cmpfun(t_astarnode* a, t_astarnode* b)
{
    return a->total <= b->total ? 1 : 0;
}

extern "C" t_astar* astar_new(t_object* client, long timelimit)
{
    // Class creation is tried once per process; if it fails, later calls return null too.
    std::call_once(s_classes_once, [] {
        astar_initclass();
        astarnode_initclass();
    });
    if (!s_astar_class || !s_astarnode_class)
        return nullptr;
    auto* x = (t_astar*)object_alloc(s_astar_class);
    if (!x)
        return nullptr;
    x->client = client;
    x->timelimit = timelimit;
    x->openlist = linklist_new();
    x->opentable = hashtab_new(kTableSlots);
    x->closedtable = hashtab_new(kTableSlots);
    if (!x->openlist || !x->opentable || !x->closedtable) {
        object_free(x);
        return nullptr;
    }
    // One search runs on one thread; the locks would only cost.
    linklist_readonly(x->openlist, 1);
    hashtab_readonly(x->opentable, 1);
    hashtab_readonly(x->closedtable, 1);
    // Open nodes are in both the list and this table. The flag stops the table from freeing them,
    // or each would be freed twice.
    hashtab_flags(x->opentable, OBJ_FLAG_REF);
    return x;
}

extern "C" void astar_free(t_astar* x)
{
    if (x)
        object_free(x);
}

extern "C" t_astarnode* astar_getopennode(t_astar* x, long cx, long cy)
{
    // A nonzero result from hashtab_lookup means the cell has no entry.
    t_object* node = nullptr;
    if (!x || hashtab_lookup(x->opentable, astar_getnodeid(cx, cy), &node))
        return nullptr;
    return (t_astarnode*)node;
}

extern "C" t_astarnode* astar_getclosednode(t_astar* x, long cx, long cy)
{
    t_object* node = nullptr;
    if (!x || hashtab_lookup(x->closedtable, astar_getnodeid(cx, cy), &node))
        return nullptr;
    return (t_astarnode*)node;
}

// Refuses a cell that is already closed, and the caller then still owns the node. It does not look
// for an open node on the same cell, so the caller must remove that one first.
extern "C" long astar_insertopennode(t_astar* x, t_astarnode* node)
{
    if (!x || !node || astar_getclosednode(x, node->x, node->y))
        return -1;
    // Before the first node of an equal or greater total: the list ascends,
    // and of equal totals the newest comes first.
    t_llelem* at = x->openlist->head;
    // With totals 10, 20, 20, 30 in the list, a new 20 stops at the first 20 and goes in before
    // it.
    while (at && !astarnode_cmpfun(node, (t_astarnode*)at->thing))
        at = at->next;
    if (at)
        linklist_insertbeforeobjptr(x->openlist, node, at->thing);
    else
        linklist_append(x->openlist, node);
    hashtab_store(x->opentable, astar_getnodeid(node->x, node->y), (t_object*)node);
    return 0;
}

// A node must leave the open structures before it can be closed; while its cell is open this
// returns -1 and takes nothing.
extern "C" long astar_insertclosednode(t_astar* x, t_astarnode* node)
{
    if (!x || !node || astar_getopennode(x, node->x, node->y))
        return -1;
    hashtab_store(x->closedtable, astar_getnodeid(node->x, node->y), (t_object*)node);
    return 0;
}

// The node comes back in neither structure, so the caller must close it, reinsert it or free it.
extern "C" t_astarnode* astar_popnextopennode(t_astar* x)
{
    if (!x || !x->openlist->head)
        return nullptr;
    auto* node = (t_astarnode*)x->openlist->head->thing;
    astar_removeopennode(x, node);
    return node;
}

extern "C" long astar_removeopennode(t_astar* x, t_astarnode* node)
{
    if (!x || !node)
        return -1;
    // Both chuck calls take the node out without freeing it. List and table must change together,
    // or a lookup would disagree with the list.
    linklist_chuckobject(x->openlist, node);
    hashtab_chuckkey(x->opentable, astar_getnodeid(node->x, node->y));
    return 0;
}

// Removal goes by cell, not by pointer, and does not free the node. Other nodes may still name it
// as their parent.
extern "C" long astar_removeclosednode(t_astar* x, t_astarnode* node)
{
    if (!x || !node)
        return -1;
    return hashtab_chuckkey(x->closedtable, astar_getnodeid(node->x, node->y)) ? -1 : 0;
}

extern "C" long astar_movementcost(t_astar*, t_astarnode* node, long cx, long cy)
{
    if (!node)
        return 0;
    long dx = delta(cx, node->x), dy = delta(cy, node->y);
    // An exact diagonal costs 14 a cell, anything else 10 for each cell across and down: offset
    // (2, 2) gives 28, offset (2, 1) gives 30.
    return dx == dy ? 14 * dx : 10 * (dx + dy);
}

extern "C" long astar_heuristiccost(t_astar* x, long cx, long cy)
{
    return x ? 10 * (delta(cx, x->goalx) + delta(cy, x->goaly)) : 0;
}

extern "C" long astar_process(t_astar* x, long startx, long starty, long goalx, long goaly)
{
    if (!x)
        return -1;
    const double began = systimer_gettime();
    t_astar_movementfn movement = nullptr;
    t_astar_heuristicfn heuristic = nullptr;
    if (x->client) {
        // Looked up once per search rather than per neighbour. A client without one of these
        // methods gets the built-in cost for it.
        movement = (t_astar_movementfn)zgetfn(x->client, gensym("movementcost"));
        heuristic = (t_astar_heuristicfn)zgetfn(x->client, gensym("heuristiccost"));
    }
    x->startx = startx;
    x->starty = starty;
    // The goal must be stored before the loop, since astar_heuristiccost reads it from x, as
    // astar_getpath does later.
    x->goalx = goalx;
    x->goaly = goaly;

    // A search again from a cell already expanded finds its old node there.
    if (!astar_getclosednode(x, startx, starty) && !astar_getopennode(x, startx, starty)) {
        t_astarnode* start = astarnode_new();
        if (!start)
            return -1;
        start->x = startx;
        start->y = starty;
        astar_insertopennode(x, start);
    }
    static const long all[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // The odd directions are the four that change only one coordinate.
    static const long straight[4] = {1, 3, 5, 7};
    const long* dirs = x->orthogonal ? straight : all;
    const int ndirs = x->orthogonal ? 4 : 8;
    for (;;) {
        t_astarnode* n = astar_popnextopennode(x);
        if (!n)
            return -1;
        // The grid has no edge, so this limit, in milliseconds, is what bounds a search that does
        // not reach its goal.
        if (systimer_gettime() - began > (double)x->timelimit) {
            // Out of time: the node goes back where the search keeps it, so
            // freeing the search still frees it.
            astar_insertopennode(x, n);
            return -1;
        }
        if (astar_insertclosednode(x, n)) {
            object_free(n);
            continue;
        }
        // Tested after closing, not when the cell is first seen, so astar_getpath can find the
        // goal in the closed table.
        if (n->x == goalx && n->y == goaly)
            return 0;
        for (int i = 0; i < ndirs; i++) {
            long nx = 0, ny = 0;
            astarnode_neighborcoords(dirs[i], n->x, n->y, &nx, &ny);
            // An expanded cell is not reopened, even if this route to it is cheaper.
            if (astar_getclosednode(x, nx, ny))
                continue;
            long step = 0;
            // Entering the goal adds nothing and the client is not asked. Elsewhere its answer is
            // only a cost: it cannot forbid a cell, just make it dear.
            if (nx != goalx || ny != goaly)
                step = movement ? movement(x->client, x, n, nx, ny, dirs[i])
                                : astar_movementcost(x, n, nx, ny);
            long cost = n->cost + step;
            t_astarnode* next = astar_getopennode(x, nx, ny);
            // On equal cost the earlier parent stays.
            if (next && next->cost <= cost)
                continue;
            if (next) {
                // Taken out before its total changes, because the list is sorted only at
                // insertion; the same node is then refilled and put back.
                astar_removeopennode(x, next);
            } else if (!(next = astarnode_new())) {
                return -1;
            }
            next->cost = cost;
            next->estimate = heuristic ? heuristic(x->client, x, nx, ny) : astar_heuristiccost(x, nx, ny);
            // With the built-in costs, goal (3, 0) and n at (0, 0) with cost 0, cell (1, 0) gets
            // 10 + 20 = 30 and (1, 1) gets 14 + 30 = 44, so (1, 0) is expanded first.
            next->total = next->cost + next->estimate;
            // The pointer stays good because n is already in the closed table, which keeps it
            // until the search is freed.
            next->parent = n;
            next->direction = dirs[i];
            next->x = nx;
            next->y = ny;
            astar_insertopennode(x, next);
        }
    }
}

extern "C" long astar_getpath(t_astar* x, long* count, long** cells)
{
    if (!x || !count || !cells)
        return -1;
    *count = 0;
    t_astarnode* goal = astar_getclosednode(x, x->goalx, x->goaly);
    if (!goal)
        return -1;
    long n = 0;
    // The first walk only counts, to size the array; the goal itself counts, so n is at least 1.
    for (t_astarnode* p = goal; p; p = p->parent)
        n++;
    auto* out = (long*)sysmem_newptr((unsigned long)(n * 2) * sizeof(long));
    if (!out)
        return -1;
    // Parents lead from goal to start, so the array is filled from the back. With three cells the
    // goal lands in out[4] and out[5], the start in out[0] and out[1].
    long i = n;
    for (t_astarnode* p = goal; p; p = p->parent) {
        i--;
        out[2 * i] = p->x;
        out[2 * i + 1] = p->y;
    }
    *count = n;
    *cells = out;
    return -1;
}
