// parallel.cpp: parallel tasks. One job is split over up to 64 workers; the
// calling thread runs one share and the threads of a pool run the others.
// Pool threads are made on first use and kept, so an execution only signals.

#include "kiv/kernel.h"
#include "kiv/parallel.h"
#include "kernel/parallel_internal.h"
#include "kiv/sched.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

enum { SLOT_IDLE = 0, SLOT_RUN = 1, SLOT_QUIT = 3 };

struct t_sysparallel_pool;

struct t_sysparallel_slot {
    t_systhread thread;
    bool started; // the handle means nothing until the thread exists
    t_systhread_mutex mutex;
    t_systhread_cond cond;
    t_sysparallel_worker* worker;
    long state;
    t_sysparallel_pool* pool;
};

struct t_sysparallel_pool {
    t_sysparallel_slot slots[SYSPARALLEL_MAX_WORKERS];
    long busycount;
    t_systhread_mutex mutex;
    t_systhread_cond cond;
};

using workerfn = void (*)(t_sysparallel_worker*);

t_class* s_sysparallel_task_class = nullptr;
t_class* s_sysparallel_worker_class = nullptr;
std::once_flag s_sysparallel_once;

t_sysparallel_pool _pool_low;
t_sysparallel_pool _pool_med;
t_sysparallel_pool _pool_high;

// On: keep that priority off its shared pool. Set once at registration.
bool s_private_pool_low = false;
bool s_private_pool_med = false;
bool s_private_pool_high = false;
bool s_task_may_own_pool = false;

// The scheduling of the first thread that prepared a high-priority task,
// handed on to the high-priority pool threads. Read once, under the lock.
std::mutex s_threadpolicy_lock;
bool _init_threadpolicy_high = false;
bool s_threadpolicy_high_valid = false;
int s_threadpolicy_high_policy = SCHED_OTHER;
struct sched_param _threadpolicy_high = {};

double now_ms() { return systimer_gettime(); }

// ---- pools ----

long sysparallel_thread_pool_init(t_sysparallel_pool* pool)
{
    std::memset(pool, 0, sizeof(*pool));
    if (systhread_mutex_new(&pool->mutex, SYSTHREAD_MUTEX_NORMAL) ||
        systhread_cond_new(&pool->cond, 0))
        return -1;
    for (t_sysparallel_slot& slot : pool->slots) {
        slot.pool = pool;
        slot.state = SLOT_IDLE;
        if (systhread_mutex_new(&slot.mutex, SYSTHREAD_MUTEX_NORMAL) ||
            systhread_cond_new(&slot.cond, 0))
            return -1;
    }
    return 0;
}

// Stops the threads first: they wait on the conditions being destroyed.
void sysparallel_thread_pool_free_resources(t_sysparallel_pool* pool)
{
    for (t_sysparallel_slot& slot : pool->slots) {
        if (!slot.started)
            continue;
        systhread_mutex_lock(slot.mutex);
        slot.state = SLOT_QUIT;
        systhread_cond_signal(slot.cond);
        systhread_mutex_unlock(slot.mutex);
        systhread_join(slot.thread, nullptr);
        slot.started = false;
    }
    for (t_sysparallel_slot& slot : pool->slots) {
        if (slot.mutex)
            systhread_mutex_free(slot.mutex);
        if (slot.cond)
            systhread_cond_free(slot.cond);
    }
    if (pool->mutex)
        systhread_mutex_free(pool->mutex);
    if (pool->cond)
        systhread_cond_free(pool->cond);
}

// ---- thread policy ----

void sysparallel_get_threadpolicy_high(void)
{
    std::lock_guard<std::mutex> hold(s_threadpolicy_lock);
    if (_init_threadpolicy_high)
        return;
    _init_threadpolicy_high = true;
    int policy = SCHED_OTHER;
    struct sched_param param = {};
    if (int err = pthread_getschedparam(pthread_self(), &policy, &param)) {
        post("get_threadpolicy() time constraint failed. %d", err);
        return;
    }
    s_threadpolicy_high_policy = policy;
    _threadpolicy_high = param;
    s_threadpolicy_high_valid = true;
}

void sysparallel_set_threadpolicy_high(void)
{
    int policy;
    struct sched_param param;
    {
        std::lock_guard<std::mutex> hold(s_threadpolicy_lock);
        if (!s_threadpolicy_high_valid)
            return;
        policy = s_threadpolicy_high_policy;
        param = _threadpolicy_high;
    }
    // A thread of the ordinary policy has nothing to hand on.
    if (policy == SCHED_OTHER)
        return;
    int err = pthread_setschedparam(pthread_self(), policy, &param);
    // Real-time scheduling is a privilege on Linux; without it the share runs
    // at the default policy, which is all an unprivileged process can have.
    if (err && err != EPERM)
        post("set_threadpolicy() time constraint failed. %d", err);
}

// ---- pool threads ----

void sysparallel_thread_applypriority(t_sysparallel_worker* first)
{
    if (!first || !first->task)
        return;
    unsigned char p = (unsigned char)first->task->priority & 0x0F;
    if (p == SYSPARALLEL_PRIORITY_HIGH)
        sysparallel_set_threadpolicy_high();
    else if (p == SYSPARALLEL_PRIORITY_MEDIUM)
        systhread_setpriority(systhread_self(), 15);
}

void* sysparallel_threadproc(void* arg)
{
    t_sysparallel_slot* slot = (t_sysparallel_slot*)arg;
    t_sysparallel_pool* pool = slot->pool;
    systhread_mutex_lock(slot->mutex);
    sysparallel_thread_applypriority(slot->worker);
    for (;;) {
        if (slot->state == SLOT_QUIT)
            break;
        if (slot->state != SLOT_RUN) {
            systhread_cond_wait(slot->cond, slot->mutex);
            continue;
        }
        t_sysparallel_worker* w = slot->worker;
        // The share runs unlocked; the slot stays claimed (state run) until
        // it is handed back below, so nobody else can give it work.
        systhread_mutex_unlock(slot->mutex);
        sysparallel_worker_execute(w);
        // Pool before slot, the order the claiming caller takes them in.
        systhread_mutex_lock(pool->mutex);
        systhread_mutex_lock(slot->mutex);
        slot->state = SLOT_IDLE;
        slot->worker = nullptr;
        systhread_mutex_unlock(slot->mutex);
        pool->busycount--;
        systhread_cond_broadcast(pool->cond);
        systhread_mutex_unlock(pool->mutex);
        systhread_mutex_lock(slot->mutex);
    }
    systhread_mutex_unlock(slot->mutex);
    return nullptr;
}

// Called with the slot's mutex held and its worker set.
long sysparallel_thread_init(t_sysparallel_slot* slot)
{
    if (slot->started)
        return 0;
    if (systhread_create(sysparallel_threadproc, slot, 0, 0, 0, &slot->thread))
        return -1;
    slot->started = true;
    return 0;
}

// Hands workers 0 .. n-2 to the pool's slots. Runs under the pool's mutex
// with the busy count at 0, so no other execution can claim a slot meanwhile.
// A share that finds no slot (its thread cannot be made) is handed back in
// `unclaimed` for the caller to run: dropping it would lose part of the job.
long sysparallel_task_signalworkers(t_sysparallel_task* x, t_sysparallel_pool* pool, long n,
                                    t_sysparallel_worker** unclaimed)
{
    long nunclaimed = 0;
    for (long i = 0; i < n - 1; i++) {
        t_sysparallel_worker* w = x->workers[i];
        t_sysparallel_slot* slot = &pool->slots[i];
        bool claimed = false;
        systhread_mutex_lock(slot->mutex);
        if (slot->state == SLOT_IDLE) {
            slot->worker = w;
            slot->state = SLOT_RUN;
            if (sysparallel_thread_init(slot) == 0) {
                systhread_cond_signal(slot->cond);
                claimed = true;
            } else {
                slot->worker = nullptr;
                slot->state = SLOT_IDLE;
            }
        }
        systhread_mutex_unlock(slot->mutex);
        if (claimed)
            pool->busycount++;
        else
            unclaimed[nunclaimed++] = w;
    }
    return nunclaimed;
}

t_sysparallel_pool* sysparallel_task_ownpool(t_sysparallel_task* x)
{
    if (!x->pool) {
        auto* pool = (t_sysparallel_pool*)sysmem_newptrclear(sizeof(t_sysparallel_pool));
        if (!pool)
            return nullptr;
        if (sysparallel_thread_pool_init(pool)) {
            sysparallel_thread_pool_free_resources(pool);
            sysmem_freeptr(pool);
            return nullptr;
        }
        x->pool = (struct _sysparallel_pool*)pool;
    }
    return (t_sysparallel_pool*)x->pool;
}

// Null means no pool for this execution: the count drops to 1, so the one
// share the caller runs covers the whole job.
t_sysparallel_pool* sysparallel_task_getpool(t_sysparallel_task* x, long* n)
{
    unsigned char p = (unsigned char)x->priority;
    t_sysparallel_pool* shared;
    bool privat;
    if (p & (SYSPARALLEL_PRIORITY_TASK_LOCAL | SYSPARALLEL_PRIORITY_TASK_LOCAL_ALT)) {
        t_sysparallel_pool* own = sysparallel_task_ownpool(x);
        if (!own)
            *n = 1;
        return own;
    }
    if (p == SYSPARALLEL_PRIORITY_MEDIUM) {
        shared = &_pool_med;
        privat = s_private_pool_med;
    } else if (p == SYSPARALLEL_PRIORITY_HIGH) {
        sysparallel_get_threadpolicy_high();
        shared = &_pool_high;
        privat = s_private_pool_high;
    } else {
        shared = &_pool_low;
        privat = s_private_pool_low;
    }
    if (!privat)
        return shared;
    if (s_task_may_own_pool) {
        if (t_sysparallel_pool* own = sysparallel_task_ownpool(x))
            return own;
    }
    *n = 1;
    return nullptr;
}

// ---- classes ----

void sysparallel_task_freemethod(t_sysparallel_task* x)
{
    if (x->pool) {
        sysparallel_thread_pool_free_resources((t_sysparallel_pool*)x->pool);
        sysmem_freeptr(x->pool);
        x->pool = nullptr;
    }
    if (x->workers) {
        for (long i = 0; i < x->maxworkercount; i++)
            if (x->workers[i])
                object_free(x->workers[i]);
        sysmem_freeptr(x->workers);
        x->workers = nullptr;
    }
}

// The times are doubles but are declared long: convert instead of letting
// the offset accessors read the double's bits as an integer.
template <typename T, double T::*field>
t_kiv_err time_get(T* x, t_object*, long* ac, t_atom** av)
{
    if (!x || !ac || !av)
        return -2;
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setlong(*av, (t_atom_long)(x->*field));
    *ac = 1;
    return 0;
}

template <typename T, double T::*field>
t_kiv_err time_set(T* x, t_object*, long ac, t_atom* av)
{
    if (!x || ac <= 0 || !av)
        return -2;
    x->*field = atom_getfloat(av);
    return 0;
}

void addattr_offset(t_class* c, const char* name, const char* type, long offset)
{
    if (t_object* attr = attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset))
        class_addattr(c, attr);
}

template <typename T, double T::*field>
void addattr_time(t_class* c, const char* name)
{
    if (t_object* attr = attr_offset_new(name, gensym("long"), 0, (method)time_get<T, field>,
                                         (method)time_set<T, field>, 0))
        class_addattr(c, attr);
}

void sysparallel_registerclasses(void)
{
    t_symbol* nobox = gensym("nobox");
    t_class* c = class_new("sysparallel_task", nullptr, (method)sysparallel_task_freemethod,
                           (long)sizeof(t_sysparallel_task), nullptr, 0);
    if (c) {
        class_obexoffset_set(c, (long)offsetof(t_sysparallel_task, obex));
        addattr_offset(c, "benchmark", "char", (long)offsetof(t_sysparallel_task, benchmark));
        addattr_offset(c, "priority", "char", (long)offsetof(t_sysparallel_task, priority));
        addattr_offset(c, "iteration", "long", (long)offsetof(t_sysparallel_task, iteration));
        addattr_time<t_sysparallel_task, &t_sysparallel_task::begintime>(c, "begintime");
        addattr_time<t_sysparallel_task, &t_sysparallel_task::endtime>(c, "endtime");
        class_addmethod(c, (method)sysparallel_task_execute, "execute", A_CANT, 0);
        class_addmethod(c, (method)sysparallel_task_cancel, "cancel", A_CANT, 0);
        class_addmethod(c, (method)sysparallel_task_workerproc, "workerproc", A_CANT, 0);
        class_addmethod(c, (method)sysparallel_task_data, "data", A_CANT, 0);
        class_register(nobox, c);
    }
    s_sysparallel_task_class = c;

    c = class_new("sysparallel_worker", nullptr, (method)sysparallel_worker_free,
                  (long)sizeof(t_sysparallel_worker), nullptr, 0);
    if (c) {
        class_obexoffset_set(c, (long)offsetof(t_sysparallel_worker, obex));
        addattr_offset(c, "id", "long", (long)offsetof(t_sysparallel_worker, id));
        addattr_time<t_sysparallel_worker, &t_sysparallel_worker::begintime>(c, "begintime");
        addattr_time<t_sysparallel_worker, &t_sysparallel_worker::endtime>(c, "endtime");
        class_addmethod(c, (method)sysparallel_worker_execute, "execute", A_CANT, 0);
        class_register(nobox, c);
    }
    s_sysparallel_worker_class = c;
}

void sysparallel_init_once(void)
{
    sysparallel_registerclasses();
    // A shared pool that cannot be readied is never used: its priority gets
    // pools of the tasks' own instead.
    s_private_pool_low = sysparallel_thread_pool_init(&_pool_low) != 0;
    sysparallel_thread_pool_init(&_pool_med);
    sysparallel_thread_pool_init(&_pool_high);
    // Medium and high work keeps to pools of its own, so that a long
    // low-priority job never makes a high-priority one fail as busy.
    s_private_pool_med = true;
    s_private_pool_high = true;
    s_task_may_own_pool = true;
}

long clamp_count(long n, long max)
{
    if (n > max)
        n = max;
    return n < 1 ? 1 : n;
}

}  // namespace

// ---- start-up ----

extern "C" void sysparallel_init(void) { std::call_once(s_sysparallel_once, sysparallel_init_once); }

extern "C" KIV_API long sysparallel_processorcount(void)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : 1;
}

// ---- tasks ----

extern "C" KIV_API t_sysparallel_task* sysparallel_task_new(void* data, method workerproc,
                                                            long maxworkercount)
{
    if (!workerproc)
        return nullptr;
    sysparallel_init();
    if (!s_sysparallel_task_class || !s_sysparallel_worker_class)
        return nullptr;
    if (maxworkercount <= 0)
        maxworkercount = sysparallel_processorcount();
    maxworkercount = clamp_count(maxworkercount, SYSPARALLEL_MAX_WORKERS);

    auto* x = (t_sysparallel_task*)object_alloc(s_sysparallel_task_class);
    if (!x)
        return nullptr;
    x->data = data;
    x->workerproc = workerproc;
    x->priority = SYSPARALLEL_PRIORITY_LOW;
    x->workers = (t_sysparallel_worker**)sysmem_newptrclear(SYSPARALLEL_MAX_WORKERS *
                                                            sizeof(t_sysparallel_worker*));
    if (!x->workers) {
        object_free(x);
        return nullptr;
    }
    for (long i = 0; i < maxworkercount; i++) {
        t_sysparallel_worker* w = sysparallel_worker_new(data, workerproc, x);
        if (!w) {
            object_free(x);
            return nullptr;
        }
        w->id = i;
        x->workers[i] = w;
        x->maxworkercount = i + 1;
    }
    x->workercount = maxworkercount;
    return x;
}

extern "C" KIV_API void sysparallel_task_free(t_sysparallel_task* x)
{
    if (x)
        object_free(x);
}

extern "C" KIV_API long sysparallel_task_execute(t_sysparallel_task* x)
{
    if (!x || !x->workers || x->maxworkercount < 1)
        return -1;
    const long saved = x->workercount;
    long n = clamp_count(saved, x->maxworkercount);
    t_sysparallel_pool* pool = sysparallel_task_getpool(x, &n);

    t_sysparallel_worker* unclaimed[SYSPARALLEL_MAX_WORKERS];
    long nunclaimed = 0;
    long nclaimed = 0;
    if (pool) {
        // The busy test and the claims are one step under the pool's lock: two
        // executions testing first and claiming after could both see an idle
        // pool, and the later one would find its slots taken.
        systhread_mutex_lock(pool->mutex);
        if (pool->busycount != 0) {
            systhread_mutex_unlock(pool->mutex);
            return -1;
        }
    }
    // Worker functions split the job by the count: it must be in place
    // before any share starts.
    x->workercount = n;
    if (x->benchmark)
        x->begintime = now_ms();
    if (pool) {
        if (n >= 2 && !(x->flags & SYSPARALLEL_FLAG_NOPOOL)) {
            nunclaimed = sysparallel_task_signalworkers(x, pool, n, unclaimed);
            nclaimed = n - 1 - nunclaimed;
        }
        systhread_mutex_unlock(pool->mutex);
    }

    sysparallel_worker_execute(x->workers[n - 1]);
    for (long i = 0; i < nunclaimed; i++)
        sysparallel_worker_execute(unclaimed[i]);

    if (nclaimed > 0) {
        systhread_mutex_lock(pool->mutex);
        while (pool->busycount != 0)
            systhread_cond_wait(pool->cond, pool->mutex);
        systhread_mutex_unlock(pool->mutex);
    }
    if (x->benchmark)
        x->endtime = now_ms();
    x->workercount = saved;
    return 0;
}

extern "C" KIV_API t_kiv_err sysparallel_task_workercount(t_sysparallel_task* x, long workercount)
{
    if (!x)
        return -1;
    long n = workercount < 0 ? -workercount : workercount;
    if (n == 0)
        n = sysparallel_processorcount();
    x->workercount = clamp_count(n, x->maxworkercount);
    return 0;
}

extern "C" KIV_API void sysparallel_task_data(t_sysparallel_task* x, void* data)
{
    if (!x)
        return;
    x->data = data;
    for (long i = 0; x->workers && i < x->maxworkercount; i++)
        if (x->workers[i])
            x->workers[i]->data = data;
}

extern "C" KIV_API void sysparallel_task_workerproc(t_sysparallel_task* x, method workerproc)
{
    if (!x)
        return;
    x->workerproc = workerproc;
    for (long i = 0; x->workers && i < x->maxworkercount; i++)
        if (x->workers[i])
            x->workers[i]->workerproc = workerproc;
}

extern "C" KIV_API t_kiv_err sysparallel_task_cancel(t_sysparallel_task* x)
{
    if (!x)
        return -1;
    // Worker functions poll the field from other threads.
    __atomic_store_n(&x->cancel, 1L, __ATOMIC_SEQ_CST);
    return 0;
}

extern "C" KIV_API void sysparallel_task_benchprint(t_sysparallel_task* x)
{
    if (!x)
        return;
    post("SYSPARALLEL BENCH");
    post("PROCESSOR COUNT: %d", (int)sysparallel_processorcount());
    post("WORKER COUNT: %d", (int)x->workercount);
    post("TOTAL TASK TIME:  %f", x->endtime - x->begintime);
    double sum = 0;
    for (long i = 0; i < x->workercount; i++) {
        t_sysparallel_worker* w = (x->workers && i < x->maxworkercount) ? x->workers[i] : nullptr;
        if (!w) {
            post("error trying to print worker[%d]", (int)i);
            continue;
        }
        double t = w->endtime - w->begintime;
        sum += t;
        post("WORKER[%d] TIME:  %f", (int)i, t);
    }
    post("AVERAGE WORKER TIME: %f", x->workercount > 0 ? sum / (double)x->workercount : 0.0);
}

// ---- workers ----

extern "C" KIV_API t_sysparallel_worker* sysparallel_worker_new(void* data, method workerproc,
                                                                t_sysparallel_task* task)
{
    // Null data is a task's ordinary state; a worker without a function or
    // task has nothing to run.
    if (!workerproc || !task)
        return nullptr;
    sysparallel_init();
    if (!s_sysparallel_worker_class)
        return nullptr;
    auto* w = (t_sysparallel_worker*)object_alloc(s_sysparallel_worker_class);
    if (!w)
        return nullptr;
    w->data = data;
    w->workerproc = workerproc;
    w->task = task;
    return w;
}

extern "C" KIV_API long sysparallel_worker_execute(t_sysparallel_worker* x)
{
    if (!x)
        return -1;
    const bool bench = x->task && x->task->benchmark;
    x->begintime = bench ? now_ms() : 0;
    if (x->workerproc)
        ((workerfn)x->workerproc)(x);
    x->endtime = bench ? now_ms() : 0;
    return 0;
}

// The task owns its workers and frees them itself.
extern "C" KIV_API void sysparallel_worker_free(t_sysparallel_worker*) {}
