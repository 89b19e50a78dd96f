// background.cpp: background tasks. Four threads, made on first use, poll one
// shared request list and run each request's task function and then its
// completion function, both on the same background thread.

#include "kiv/kernel.h"
#include "kiv/parallel.h"
#include "kernel/parallel_internal.h"
#include "kernel/systhread_internal.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr long kBackgroundThreads = 4;
constexpr long kPollMs = 5;

// What backgroundtask_execute_method queues: the call and the callback, with
// copies of their atoms so that the caller's arrays may go at once.
struct t_backgroundtask_method_caller {
    t_object* target;
    t_symbol* sel;
    long ac;
    t_atom* av;
    t_object* cbobj;
    t_symbol* cbsel;
    long cbac;
    t_atom* cbav;
};

t_linklist* s_request_list = nullptr;
t_linklist* s_execute_list = nullptr;
t_systhread_mutex s_backgroundtask_mutex = nullptr;
t_systhread s_backgroundtask_thread_pool[kBackgroundThreads];
bool s_backgroundtask_thread_started[kBackgroundThreads];
std::once_flag s_backgroundtask_once;
std::atomic<bool> s_backgroundtask_initialised{false};
std::atomic<bool> s_backgroundtask_exit{false};

// The service's lock, held for the life of a scope.
struct BackgroundLock {
    BackgroundLock() { systhread_mutex_lock(s_backgroundtask_mutex); }
    ~BackgroundLock() { systhread_mutex_unlock(s_backgroundtask_mutex); }
    BackgroundLock(const BackgroundLock&) = delete;
    BackgroundLock& operator=(const BackgroundLock&) = delete;
};

bool list_holds(t_linklist* list, void* item) { return linklist_objptr2index(list, item) >= 0; }

void status_set(t_backgroundtask* r, long status)
{
    // Read by joiners and by the request's own functions on other threads.
    __atomic_store_n(&r->status, status, __ATOMIC_SEQ_CST);
}

// ---- method callers ----

t_atom* atoms_copy(long ac, const t_atom* av, bool* ok)
{
    *ok = true;
    if (ac <= 0 || !av)
        return nullptr;
    auto* copy = (t_atom*)sysmem_newptr((unsigned long)ac * sizeof(t_atom));
    if (!copy) {
        *ok = false;
        return nullptr;
    }
    std::memcpy(copy, av, (size_t)ac * sizeof(t_atom));
    return copy;
}

void backgroundtask_method_caller_free(t_backgroundtask_method_caller* mc)
{
    if (!mc)
        return;
    if (mc->av)
        sysmem_freeptr(mc->av);
    if (mc->cbav)
        sysmem_freeptr(mc->cbav);
    sysmem_freeptr(mc);
}

void backgroundtask_method_caller_task(t_object* x, t_atom_long, void*)
{
    auto* mc = (t_backgroundtask_method_caller*)x;
    if (mc && mc->target && mc->sel) {
        t_atom rv;
        object_method_typed(mc->target, mc->sel, mc->ac, mc->av, &rv);
    }
}

void backgroundtask_method_caller_complete(t_object* x, t_atom_long, void*)
{
    auto* mc = (t_backgroundtask_method_caller*)x;
    if (!mc)
        return;
    if (mc->cbobj && mc->cbsel) {
        t_atom rv;
        object_method_typed(mc->cbobj, mc->cbsel, mc->cbac, mc->cbav, &rv);
    }
    backgroundtask_method_caller_free(mc);
}

bool is_method_caller(const t_backgroundtask* r)
{
    return r->task == backgroundtask_method_caller_task;
}

// Frees a request that never ran, with the record of a method caller: its
// completion, which would have freed that record, will not run either.
void backgroundtask_discard(t_backgroundtask* r)
{
    if (is_method_caller(r))
        backgroundtask_method_caller_free((t_backgroundtask_method_caller*)r->object);
    sysmem_freeptr(r);
}

// ---- the request lists ----

void backgroundtask_makerequest(t_backgroundtask* r)
{
    status_set(r, BACKGROUNDTASK_QUEUED);
    linklist_append(s_request_list, r);
}

// Moves the oldest queued request to the execute list.
bool backgroundtask_getrequest(t_backgroundtask** out)
{
    BackgroundLock hold;
    auto* r = (t_backgroundtask*)linklist_getindex(s_request_list, 0);
    if (!r)
        return false;
    linklist_chuckindex(s_request_list, 0);
    linklist_append(s_execute_list, r);
    *out = r;
    return true;
}

void backgroundtask_completerequest(t_backgroundtask* r)
{
    {
        BackgroundLock hold;
        linklist_chuckobject(s_execute_list, r);
    }
    sysmem_freeptr(r);
}

long backgroundtask_requestmatch_fn(void* item, void* obj)
{
    auto* r = (t_backgroundtask*)item;
    if (r->object == (t_object*)obj)
        return 1;
    if (is_method_caller(r)) {
        auto* mc = (t_backgroundtask_method_caller*)r->object;
        return mc && (mc->target == (t_object*)obj || mc->cbobj == (t_object*)obj);
    }
    return 0;
}

// The object's queued and running requests, gathered under the lock into a
// list of the caller's (data only: the requests stay the service's).
t_linklist* backgroundtask_object_requestlist(t_object* obj)
{
    t_linklist* out = linklist_new();
    if (!out)
        return nullptr;
    linklist_flags(out, OBJ_FLAG_DATA);
    BackgroundLock hold;
    for (t_linklist* list : {s_request_list, s_execute_list}) {
        for (long i = 0;; i++) {
            void* item = linklist_getindex(list, i);
            if (!item)
                break;
            if (backgroundtask_requestmatch_fn(item, obj))
                linklist_append(out, item);
        }
    }
    return out;
}

// ---- the threads ----

void* backgroundtask_threadproc(void*)
{
    while (!s_backgroundtask_exit.load()) {
        t_backgroundtask* r = nullptr;
        if (!backgroundtask_getrequest(&r)) {
            systhread_sleep(kPollMs);
            continue;
        }
        status_set(r, BACKGROUNDTASK_RUNNING);
        if (r->task)
            r->task(r->object, r->argument, r);
        status_set(r, BACKGROUNDTASK_DONE);
        if (r->completion)
            r->completion(r->object, r->argument, r);
        backgroundtask_completerequest(r);
    }
    return nullptr;
}

void backgroundtask_quittask(void*) { backgroundtask_terminate(); }

void backgroundtask_init_once(void)
{
    if (systhread_mutex_new(&s_backgroundtask_mutex, SYSTHREAD_MUTEX_NORMAL))
        return;
    s_request_list = linklist_new();
    s_execute_list = linklist_new();
    if (!s_request_list || !s_execute_list) {
        if (s_request_list)
            object_free(s_request_list);
        if (s_execute_list)
            object_free(s_execute_list);
        s_request_list = s_execute_list = nullptr;
        systhread_mutex_free(s_backgroundtask_mutex);
        s_backgroundtask_mutex = nullptr;
        return;
    }
    linklist_flags(s_request_list, OBJ_FLAG_DATA);
    linklist_flags(s_execute_list, OBJ_FLAG_DATA);
    for (long i = 0; i < kBackgroundThreads; i++) {
        long err = systhread_create(backgroundtask_threadproc, nullptr, 0, 0, 0,
                                    &s_backgroundtask_thread_pool[i]);
        if (err)
            post("backgroundtask thread could not be created: %d", (int)err);
        s_backgroundtask_thread_started[i] = err == 0;
    }
    quittask_install((method)backgroundtask_quittask, nullptr);
    s_backgroundtask_initialised.store(true);
}

}  // namespace

// ---- start-up and shutdown ----

extern "C" void backgroundtask_init(void)
{
    std::call_once(s_backgroundtask_once, backgroundtask_init_once);
}

extern "C" void backgroundtask_terminate(void)
{
    if (!s_backgroundtask_initialised.load())
        return;
    {
        BackgroundLock hold;
        if (s_backgroundtask_exit.exchange(true))
            return;
        // Requests still queued are dropped: at quit their objects may be
        // going, and running them would only delay the exit.
        while (auto* r = (t_backgroundtask*)linklist_getindex(s_request_list, 0)) {
            linklist_chuckindex(s_request_list, 0);
            backgroundtask_discard(r);
        }
    }
    t_systhread self = systhread_self();
    for (long i = 0; i < kBackgroundThreads; i++) {
        if (!s_backgroundtask_thread_started[i])
            continue;
        // A task function that ends the service cannot wait for itself.
        if (pthread_equal(s_backgroundtask_thread_pool[i], self))
            systhread_detach(s_backgroundtask_thread_pool[i]);
        else
            systhread_join(s_backgroundtask_thread_pool[i], nullptr);
        s_backgroundtask_thread_started[i] = false;
    }
    // The lock and the lists stay: a join or cancel from another thread may
    // still be looking, and finds an empty service instead of freed memory.
}

// ---- requests ----

extern "C" KIV_API t_kiv_err backgroundtask_execute(t_object* obj, t_atom_long arg,
                                                    t_backgroundtask_fn task,
                                                    t_backgroundtask_fn completion,
                                                    t_backgroundtask** request, long flags)
{
    if (request)
        *request = nullptr;
    if (s_backgroundtask_exit.load())
        return -1;
    backgroundtask_init();
    if (!s_backgroundtask_initialised.load())
        return -1;
    auto* r = (t_backgroundtask*)sysmem_newptrclear(sizeof(t_backgroundtask));
    if (!r)
        return -1;
    r->flags = flags;
    r->reserved = 0;
    r->object = obj;
    r->argument = arg;
    r->task = task;
    r->completion = completion;
    {
        BackgroundLock hold;
        // Tested again under the lock: shutdown drops the queue under it.
        if (s_backgroundtask_exit.load()) {
            sysmem_freeptr(r);
            return -1;
        }
        // Handed out before it is queued: once queued a thread may finish
        // and free it at any moment.
        if (request)
            *request = r;
        backgroundtask_makerequest(r);
    }
    return 0;
}

extern "C" KIV_API t_kiv_err backgroundtask_execute_method(t_object* obj, t_symbol* sel, long ac,
                                                           t_atom* av, t_object* cbobj,
                                                           t_symbol* cbsel, long cbac,
                                                           t_atom* cbav,
                                                           t_backgroundtask** request, long flags)
{
    if (request)
        *request = nullptr;
    auto* mc = (t_backgroundtask_method_caller*)sysmem_newptrclear(
        sizeof(t_backgroundtask_method_caller));
    if (!mc)
        return -1;
    bool ok_av, ok_cbav;
    mc->target = obj;
    mc->sel = sel;
    mc->av = atoms_copy(ac, av, &ok_av);
    mc->ac = mc->av ? ac : 0;
    mc->cbobj = cbobj;
    mc->cbsel = cbsel;
    mc->cbav = atoms_copy(cbac, cbav, &ok_cbav);
    mc->cbac = mc->cbav ? cbac : 0;
    if (!ok_av || !ok_cbav) {
        backgroundtask_method_caller_free(mc);
        return -1;
    }
    t_kiv_err err = backgroundtask_execute((t_object*)mc, 0, backgroundtask_method_caller_task,
                                           backgroundtask_method_caller_complete, request, flags);
    if (err)
        backgroundtask_method_caller_free(mc);
    return err;
}

extern "C" KIV_API t_kiv_err backgroundtask_join(t_backgroundtask* request)
{
    if (!s_backgroundtask_initialised.load())
        return 0;
    for (bool first = true;; first = false) {
        bool pending;
        {
            BackgroundLock hold;
            pending = list_holds(s_request_list, request) || list_holds(s_execute_list, request);
        }
        if (!pending)
            return first ? -1 : 0;
        systhread_sleep(kPollMs);
    }
}

extern "C" KIV_API t_kiv_err backgroundtask_cancel(t_backgroundtask* request)
{
    if (!s_backgroundtask_initialised.load())
        return 0;
    {
        BackgroundLock hold;
        if (list_holds(s_request_list, request)) {
            linklist_chuckobject(s_request_list, request);
            backgroundtask_discard(request);
            return 0;
        }
    }
    for (;;) {
        bool running;
        {
            BackgroundLock hold;
            running = list_holds(s_execute_list, request);
        }
        if (!running)
            return 1;
        systhread_sleep(kPollMs);
    }
}

namespace {

// Takes each of the object's requests off its list and hands it to fn (join
// or cancel), then frees the list.
template <typename F>
void backgroundtask_each_of_object(t_object* obj, F fn)
{
    if (!s_backgroundtask_initialised.load())
        return;
    t_linklist* mine = backgroundtask_object_requestlist(obj);
    if (!mine)
        return;
    while (auto* r = (t_backgroundtask*)linklist_getindex(mine, 0)) {
        linklist_chuckindex(mine, 0);
        fn(r);
    }
    object_free(mine);
}

}  // namespace

extern "C" KIV_API void backgroundtask_join_object(t_object* obj)
{
    backgroundtask_each_of_object(obj, [](t_backgroundtask* r) { backgroundtask_join(r); });
}

extern "C" KIV_API void backgroundtask_purge_object(t_object* obj)
{
    backgroundtask_each_of_object(obj, [](t_backgroundtask* r) { backgroundtask_cancel(r); });
}
