/* multigraph.h: directed graphs of nodes with numbered inlets and outlets,
   their dependency order, and passes that run a function on every node in
   that order on worker threads, each node once all that feeds it is done. */
#ifndef KIV_MULTIGRAPH_H
#define KIV_MULTIGRAPH_H

#include "kiv/base.h"
#include "kiv/linklist.h"
#include "kiv/parallel.h"
#include "kiv/systhread.h"

KIV_EXTERN_C_BEGIN

typedef struct _multinode {
    t_object ob;
    long flags;           /* obj_flags: how the data is released */
    void* data;
    long inletcount;
    t_linklist** inlets;  /* per inlet, the edges arriving there */
    long indegree;
    long outletcount;
    t_linklist** outlets; /* per outlet, the edges leaving there */
    long outdegree;
    int32_t readycount;   /* inputs completed in this pass; changed atomically */
} t_multinode;

typedef struct _multiedge {
    t_object ob;
    long flags; /* obj_flags for the data */
    void* data;
    t_multinode* src;
    long outlet;
    t_multinode* dst;
    long inlet;
} t_multiedge;

typedef struct _multigraph {
    t_object ob;
    long flags;
    t_object* owner;
    t_linklist* nodes;   /* owns the nodes */
    t_linklist* edges;   /* owns the edges */
    t_linklist* sources; /* nodes with no connected input */
    t_linklist* sinks;   /* nodes with no connected output */
} t_multigraph;

typedef struct _multigraph_scheduler {
    t_object ob;
    t_systhread_mutex mutex;
    t_systhread_cond cond;
    t_multigraph* graph;
    t_linklist* pending; /* not yet taken in this pass, in dependency order */
    t_linklist* done;    /* taken in this pass */
    long active;         /* workers not waiting */
    long ready;          /* nodes ready and not taken; -1 once the pass is over */
    long inflight;       /* nodes taken and not yet released */
    long haschain;       /* the graph had a dependency order when this was made */
} t_multigraph_scheduler;

typedef void (*t_multigraph_nodefn)(t_sysparallel_worker* worker, t_multinode* node, void* data);

typedef struct _multigraph_parallel_iterator {
    t_sysparallel_task* task;
    t_multigraph_scheduler* scheduler;
    void* data;
    method fn; /* t_multigraph_nodefn */
} t_multigraph_parallel_iterator;

/* building */
KIV_API t_multigraph* multigraph_new(t_object* owner, long flags);
KIV_API t_multinode* multinode_new(long inletcount, long outletcount, void* data, long flags);
KIV_API long multinode_resizeio(t_multinode* node, long inletcount, long outletcount);
KIV_API long multigraph_add(t_multigraph* graph, t_multinode* node);
KIV_API long multigraph_remove(t_multigraph* graph, t_multinode* node);
KIV_API long multigraph_connect(t_multigraph* graph, t_multinode* src, long outlet,
                                t_multinode* dst, long inlet, void* data, long flags);
KIV_API long multigraph_connect_relaxed(t_multigraph* graph, t_multinode* src, long outlet,
                                        t_multinode* dst, long inlet, void* data, long flags);
KIV_API t_multiedge* multinode_connect(t_multinode* src, long outlet, t_multinode* dst,
                                       long inlet, void* data, long flags);
KIV_API t_multiedge* multiedge_new(t_multinode* src, long outlet, t_multinode* dst, long inlet,
                                   void* data, long flags);
KIV_API long multigraph_disconnect(t_multigraph* graph, t_multinode* src, long outlet,
                                   t_multinode* dst, long inlet);
KIV_API t_multiedge* multinode_disconnect(t_multinode* src, long outlet, t_multinode* dst,
                                          long inlet);
KIV_API void multiedge_disconnect(t_multiedge* edge, t_multinode* leave);
KIV_API long multigraph_disconnectnode(t_multigraph* graph, t_multinode* node);

/* queries; walk flags below */
enum {
    MULTINODE_ITER_UPSTREAM = 0x1,
    MULTINODE_ITER_EDGES = 0x2,
    MULTINODE_ITER_DATA = 0x4,
    MULTINODE_ITER_ONCE = 0x8,
    MULTINODE_ITER_BREAK = 0x10,
    MULTINODE_ITER_NEIGHBOURS = 0x20,
    MULTINODE_ITER_SELF = 0x40
};
typedef long (*t_multinode_iterfn)(void* item, void* arg);
KIV_API long multinode_hasdescendant(t_multinode* node, t_multinode* candidate);
KIV_API long multinode_iterfun(t_multinode* node, long flags, method fn, void* arg);
KIV_API t_linklist* multigraph_dependency_chain(t_multigraph* graph, t_multinode** cycle);
KIV_API t_linklist* multinode_dependency_chain(t_multinode* node, t_multinode** cycle);

/* scheduling */
KIV_API t_multigraph_scheduler* multigraph_scheduler_new(t_multigraph* graph);
KIV_API t_multinode* multigraph_scheduler_acquire(t_multigraph_scheduler* s);
KIV_API long multigraph_scheduler_release(t_multigraph_scheduler* s, t_multinode* node);
KIV_API void multigraph_scheduler_complete(t_multigraph_scheduler* s);
KIV_API t_multigraph_parallel_iterator* multigraph_parallel_iterator_new(
    t_multigraph_scheduler* s, void* data, method fn, long workercount, char priority);
KIV_API void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator* it,
                                                    t_multigraph_scheduler* s);
KIV_API void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator* it, void* data);
KIV_API void multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator* it);
KIV_API void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator* it);
KIV_API void multigraph_parallel_iterator_workerproc(t_sysparallel_worker* worker);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(offsetof(t_multinode, readycount) == 96, "ready count last");
KIV_STATIC_ASSERT(offsetof(t_multiedge, inlet) == 72, "edge inlet last");
KIV_STATIC_ASSERT(offsetof(t_multigraph, sinks) == 72, "sinks last");

#endif
