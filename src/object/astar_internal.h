// astar_internal.h: a best-first (A*) search for a path between two cells
// of an unbounded grid, with step costs and estimates a client object may
// supply ("movementcost", "heuristiccost"). The patch-cord router uses it.
#pragma once

#include "kiv/kernel.h"

struct t_astarnode {
    t_object ob;
    t_astarnode* parent;  // null for the start
    long direction;       // of the step from the parent, 0 to 7
    long x, y;
    long total;           // cost + estimate; the open list ascends by it
    long cost;            // from the start
    long estimate;        // to the goal
};

struct t_astar {
    t_object ob;
    t_object* client;
    t_linklist* openlist;
    t_hashtab* opentable;
    t_hashtab* closedtable;
    long startx, starty;
    long goalx, goaly;
    long orthogonal;  // only horizontal and vertical steps; set by the creator
    long timelimit;   // ms a search may run
};

// Client methods: movementcost(client, search, node, x, y, direction) and
// heuristiccost(client, search, x, y), each answering a cost.
typedef long (*t_astar_movementfn)(t_object* client, t_astar* search, t_astarnode* node, long x,
                                   long y, long direction);
typedef long (*t_astar_heuristicfn)(t_object* client, t_astar* search, long x, long y);

extern "C" {

t_astar* astar_new(t_object* client, long timelimit);
// 0 when a path was found, -1 when none was within the time limit.
long astar_process(t_astar* x, long startx, long starty, long goalx, long goaly);
// When the goal is closed: the path's cell count and a new array of (x, y)
// pairs, start first (freed with sysmem_freeptr); else a count of 0 and the
// array untouched. Always -1: callers test the count.
long astar_getpath(t_astar* x, long* count, long** cells);
void astar_free(t_astar* x);
long astar_movementcost(t_astar* x, t_astarnode* node, long cx, long cy);
long astar_heuristiccost(t_astar* x, long cx, long cy);

// The table key of a cell: both coordinates whole (their low 32 bits each).
t_symbol* astar_getnodeid(long cx, long cy);
void astarnode_neighborcoords(long direction, long cx, long cy, long* nx, long* ny);
t_astarnode* astarnode_new(void);
long astarnode_cmpfun(t_astarnode* a, t_astarnode* b);
long astar_insertopennode(t_astar* x, t_astarnode* node);
long astar_insertclosednode(t_astar* x, t_astarnode* node);
t_astarnode* astar_popnextopennode(t_astar* x);
t_astarnode* astar_getopennode(t_astar* x, long cx, long cy);
t_astarnode* astar_getclosednode(t_astar* x, long cx, long cy);
long astar_removeopennode(t_astar* x, t_astarnode* node);
long astar_removeclosednode(t_astar* x, t_astarnode* node);
void astar_initclass(void);
void astarnode_initclass(void);

}  // extern "C"
