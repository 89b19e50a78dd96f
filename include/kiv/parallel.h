/* parallel.h: parallel tasks, which split one job over pool threads and the
   calling thread, and background tasks, which run a function and then its
   completion on one of a few background threads. */
#ifndef KIV_PARALLEL_H
#define KIV_PARALLEL_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

#define SYSPARALLEL_MAX_WORKERS 64

enum {
    SYSPARALLEL_PRIORITY_LOW = 0,
    SYSPARALLEL_PRIORITY_MEDIUM = 4,
    SYSPARALLEL_PRIORITY_HIGH = 8,
    /* either bit asks for a pool of the task's own */
    SYSPARALLEL_PRIORITY_TASK_LOCAL = 0x20,
    SYSPARALLEL_PRIORITY_TASK_LOCAL_ALT = 0x80
};

enum {
    /* hand no shares to pool threads: only the calling thread's share runs */
    SYSPARALLEL_FLAG_NOPOOL = 1
};

struct _sysparallel_pool;
struct _sysparallel_worker;

/* Plug-ins read and write these fields directly: order and widths are held by
   the assertions at the end. Worker functions may poll `cancel`. */
typedef struct _sysparallel_task {
    t_object ob;
    void* obex;
    void* data;
    method workerproc; /* called with the worker */
    long workercount;
    struct _sysparallel_worker** workers; /* 64 entries, maxworkercount filled */
    char priority;
    char benchmark;
    long iteration;
    double begintime; /* ms of the timer clock */
    double endtime;
    long cancel;
    struct _sysparallel_pool* pool; /* the task's own pool, made on demand */
    long maxworkercount;
    long flags;
} t_sysparallel_task;

typedef struct _sysparallel_worker {
    t_object ob;
    void* obex;
    void* data;
    method workerproc;
    t_sysparallel_task* task;
    long id;
    double begintime;
    double endtime;
} t_sysparallel_worker;

KIV_API t_sysparallel_task* sysparallel_task_new(void* data, method workerproc, long maxworkercount);
KIV_API void sysparallel_task_free(t_sysparallel_task* x);
KIV_API long sysparallel_task_execute(t_sysparallel_task* x);
KIV_API t_kiv_err sysparallel_task_workercount(t_sysparallel_task* x, long workercount);
KIV_API void sysparallel_task_data(t_sysparallel_task* x, void* data);
KIV_API void sysparallel_task_workerproc(t_sysparallel_task* x, method workerproc);
KIV_API t_kiv_err sysparallel_task_cancel(t_sysparallel_task* x);
KIV_API void sysparallel_task_benchprint(t_sysparallel_task* x);
KIV_API long sysparallel_processorcount(void);

KIV_API t_sysparallel_worker* sysparallel_worker_new(void* data, method workerproc,
                                                     t_sysparallel_task* task);
KIV_API long sysparallel_worker_execute(t_sysparallel_worker* x);
KIV_API void sysparallel_worker_free(t_sysparallel_worker* x);

/* Background tasks. Both functions get (object, argument, request). */
typedef void (*t_backgroundtask_fn)(t_object* obj, t_atom_long arg, void* request);

typedef struct _backgroundtask {
    long flags;  /* the caller's flags, kept with the request */
    long status; /* 1 queued, 2 running, 0 done */
    long reserved;
    t_object* object;
    t_atom_long argument;
    t_backgroundtask_fn task;
    t_backgroundtask_fn completion;
} t_backgroundtask;

enum { BACKGROUNDTASK_DONE = 0, BACKGROUNDTASK_QUEUED = 1, BACKGROUNDTASK_RUNNING = 2 };

KIV_API t_kiv_err backgroundtask_execute(t_object* obj, t_atom_long arg, t_backgroundtask_fn task,
                                         t_backgroundtask_fn completion,
                                         t_backgroundtask** request, long flags);
KIV_API t_kiv_err backgroundtask_execute_method(t_object* obj, t_symbol* sel, long ac, t_atom* av,
                                                t_object* cbobj, t_symbol* cbsel, long cbac,
                                                t_atom* cbav, t_backgroundtask** request,
                                                long flags);
KIV_API t_kiv_err backgroundtask_join(t_backgroundtask* request);
KIV_API t_kiv_err backgroundtask_cancel(t_backgroundtask* request);
KIV_API void backgroundtask_join_object(t_object* obj);
KIV_API void backgroundtask_purge_object(t_object* obj);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, obex) == 32, "obex right after the header");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, data) == 40, "data first");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, workerproc) == 48, "worker function");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, workercount) == 56, "worker count");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, workers) == 64, "worker array");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, priority) == 72, "priority byte");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, benchmark) == 73, "benchmark byte");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, iteration) == 80, "iteration");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, begintime) == 88, "begin time");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, endtime) == 96, "end time");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, cancel) == 104, "cancel");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, pool) == 112, "own pool");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, maxworkercount) == 120, "workers created");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_task, flags) == 128, "flags last");
KIV_STATIC_ASSERT(sizeof(t_sysparallel_task) == 136, "task record");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_worker, data) == 40, "worker data first");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_worker, task) == 56, "worker's task");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_worker, id) == 64, "worker id");
KIV_STATIC_ASSERT(offsetof(t_sysparallel_worker, endtime) == 80, "worker end time last");
KIV_STATIC_ASSERT(sizeof(t_sysparallel_worker) == 88, "worker record");
KIV_STATIC_ASSERT(offsetof(t_backgroundtask, object) == 24, "request object after three longs");
KIV_STATIC_ASSERT(offsetof(t_backgroundtask, completion) == 48, "completion function last");

#endif
