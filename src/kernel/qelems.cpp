// qelems.cpp: queue elements and the low-priority queue that carries them to
// the main thread, its service at every tick and the purge of an object's
// elements when the object is freed.

#include "kernel/qelem_internal.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "kernel/compat_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/sched_internal.h"
#include "object/object_internal.h"

namespace {

// The stub's next field is the head; the tail points at the stub while the
// queue is empty, so appending never tests for an empty queue.
t_qelem s_stub;
t_qelem* s_tail = &s_stub;
t_systhread_mutex s_mutex = nullptr;
std::once_flag s_published;

void qelem_publish(void)
{
    gensym("qelem_setowner")->thing = (t_object*)(void*)qelem_setowner;
}

bool is_object(const void* x)
{
    return x && ((const t_object*)x)->magic == KIV_OBJECT_MAGIC;
}

// Both with the mutex held.
void queue_unlink(t_qelem* q)
{
    t_qelem* prev = &s_stub;
    while (prev->q_next && prev->q_next != q)
        prev = prev->q_next;
    if (prev->q_next != q)
        return;
    prev->q_next = q->q_next;
    if (s_tail == q)
        s_tail = prev;
    q->q_next = nullptr;
}

void queue_append(t_qelem* q)
{
    q->q_next = nullptr;
    s_tail->q_next = q;
    s_tail = q;
}

void queue_push_front(t_qelem* q)
{
    q->q_next = s_stub.q_next;
    s_stub.q_next = q;
    if (s_tail == &s_stub)
        s_tail = q;
}

long queue_count_nolock(void)
{
    long n = 0;
    for (t_qelem* q = s_stub.q_next; q; q = q->q_next)
        n++;
    return n;
}

}  // namespace

extern "C" {

void qelem_critical_enter(void) { systhread_mutex_newlock(&s_mutex, SYSTHREAD_MUTEX_NORMAL); }

void qelem_critical_exit(void) { systhread_mutex_unlock(s_mutex); }

void qelem_unset_nolock(t_qelem* q)
{
    if (!q || !q->q_set.load(std::memory_order_relaxed))
        return;
    q->q_set.store(0, std::memory_order_relaxed);
    queue_unlink(q);
}

void qelem_idleunset_nolock(t_qelem* q) { qelem_unset_nolock(q); }

void qelem_setowner(t_qelem* q, t_object* owner)
{
    if (!q)
        return;
    q->q_owner = owner;
    // The owner's freeing looks for its elements only when this flag is up.
    if (is_object(owner))
        object_obex_needsqueuepurge_set(owner, 1);
}

KIV_API void* qelem_new(void* arg, t_qelemfn fn)
{
    std::call_once(s_published, qelem_publish);
    t_qelem* q = (t_qelem*)sysmem_newptrclear(sizeof(t_qelem));
    if (!q)
        return nullptr;
    new (&q->q_set) std::atomic<short>(0);
    q->q_arg = arg;
    q->q_fn = fn;
    return q;
}

KIV_API void qelem_set(void* x)
{
    t_qelem* q = (t_qelem*)x;
    if (!q)
        return;
    qelem_critical_enter();
    if (!q->q_set.load(std::memory_order_relaxed)) {
        q->q_set.store(1, std::memory_order_relaxed);
        queue_append(q);
    }
    qelem_critical_exit();
    sched_wakemain();
}

KIV_API void qelem_unset(void* x)
{
    t_qelem* q = (t_qelem*)x;
    if (!q)
        return;
    qelem_critical_enter();
    qelem_unset_nolock(q);
    qelem_critical_exit();
}

KIV_API void qelem_front(void* x)
{
    t_qelem* q = (t_qelem*)x;
    if (!q)
        return;
    qelem_critical_enter();
    if (q->q_set.load(std::memory_order_relaxed))
        queue_unlink(q);
    q->q_set.store(1, std::memory_order_relaxed);
    queue_push_front(q);
    qelem_critical_exit();
    sched_wakemain();
}

KIV_API void qelem_free(void* x)
{
    t_qelem* q = (t_qelem*)x;
    if (!q)
        return;
    // An element being run or never set is in no list: no mutex needed.
    if (q->q_set.load(std::memory_order_acquire))
        qelem_unset(q);
    q->q_set.~atomic<short>();
    sysmem_freeptr(q);
}

KIV_API void qelem_idleset(void* q) { qelem_set(q); }
KIV_API void qelem_idleunset(void* q) { qelem_unset(q); }
KIV_API void qelem_idlefront(void* q) { qelem_front(q); }
KIV_API void qelem_idlefree(void* q) { qelem_free(q); }

long qelem_queue_count(void)
{
    qelem_critical_enter();
    long n = queue_count_nolock();
    qelem_critical_exit();
    return n;
}

void sched_dequeue(void)
{
    if (sched_getdisablequeue())
        return;
    // The trace loop's nested event loop must not run queued work under the
    // stopped message.
    if (g_msg_debug.intraceloop.load(std::memory_order_relaxed))
        return;
    t_atom_long throttle = sched_getqueuethrottle();
    sched_cmdperiodtest();

    sched_setinqueue(1);
    evnum_incr();
    qelem_critical_enter();
    long n = throttle > 0 ? queue_count_nolock() : 0;
    if (n > throttle)
        n = (long)throttle;
    // Each pass takes whatever is at the head now: an element a function puts
    // at the front runs in this service if the count allows.
    for (long i = 0; i < n && s_stub.q_next; i++) {
        t_qelem* q = s_stub.q_next;
        q->q_set.store(0, std::memory_order_relaxed);
        if (s_tail == q)
            s_tail = &s_stub;
        s_stub.q_next = q->q_next;
        q->q_next = nullptr;
        void* arg = q->q_arg;
        t_qelemfn fn = q->q_fn;
        qelem_critical_exit();
        // The function may free its own element: only the copies are used.
        eventcontext_begin(class_queue, variant_none, nullptr, (t_object*)arg);
        if (fn)
            fn(arg);
        eventcontext_end();
        qelem_critical_enter();
    }
    qelem_critical_exit();
    sched_setinqueue(0);
}

KIV_API short sched_idledequeue(void)
{
    sched_setinqueue(1);
    evnum_incr();
    t_atom_long throttle = sched_getqueuethrottle();
    qelem_critical_enter();
    long n = throttle > 0 ? queue_count_nolock() : 0;
    if (n > throttle)
        n = (long)throttle;
    qelem_critical_exit();
    sched_setinqueue(0);
    // No idle list of its own is ever filled: every idle call uses the
    // low-priority queue, so there is nothing to run here.
    return n < 10 ? 1 : 0;
}

void sched_purgeqelems(t_object* owner)
{
    if (!owner)
        return;
    for (;;) {
        t_defer* call = nullptr;
        bool found = false;
        qelem_critical_enter();
        for (t_qelem* q = s_stub.q_next; q; q = q->q_next) {
            if (q->q_owner != owner)
                continue;
            q->q_set.store(0, std::memory_order_relaxed);
            queue_unlink(q);
            found = true;
            // Only a deferred call's own element is known to carry one: other
            // arguments may be any pointer, unsafe to read a header from.
            if (q->q_fn == (t_qelemfn)defer_exec && is_object(q->q_arg)) {
                t_class* c = object_class(q->q_arg);
                if (c && c->c_freefun == (method)defer_free)
                    call = (t_defer*)q->q_arg;
            }
            break;
        }
        // Freeing the call frees its element, which must not find the mutex
        // held: it is not recursive.
        qelem_critical_exit();
        if (!found)
            return;
        if (call)
            freeobject((t_object*)call);
    }
}

}  // extern "C"

extern "C" void sched_printqueue(void)
{
    // Posting may queue elements itself: the addresses are taken first.
    std::vector<const void*> elements;
    qelem_critical_enter();
    for (t_qelem* q = s_stub.q_next; q; q = q->q_next)
        elements.push_back(q);
    qelem_critical_exit();
    long i = 0;
    for (const void* q : elements)
        post("%ld: %lx", i++, (unsigned long)(uintptr_t)q);
}
