// sysqelems.cpp: system queue elements, a second queue to the main thread
// serviced at most once per refresh interval and in larger batches.

#include "kernel/qelem_internal.h"

#include <cmath>
#include <mutex>

#include "kernel/app_hooks.h"
#include "kernel/sched_internal.h"
#include "kiv/sched.h"

namespace {

t_class* s_class = nullptr;
t_linklist* s_queue = nullptr;
t_critical s_region = nullptr;
std::atomic<t_atom_long> s_throttle{1000};
// Host time at which the last service ended; 0 before the first.
std::atomic<double> s_lastservice{0.0};
std::once_flag s_once;

void sysqelem_makeclass(void)
{
    t_class* c = class_new("sysqelem", (method)sysqelem_new, (method)sysqelem_unset,
                           (long)sizeof(t_sysqelem), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)sysqelem_set, "set", A_CANT, 0);
    class_addmethod(c, (method)sysqelem_unset, "unset", A_CANT, 0);
    class_register(gensym("nobox"), c);
    critical_new(&s_region);
    s_queue = linklist_new();
    // The list only points at elements: they are freed by their users.
    if (s_queue)
        linklist_flags(s_queue, OBJ_FLAG_REF);
    s_class = c;
}

}  // namespace

extern "C" {

void sysqelem_initclass(void) { std::call_once(s_once, sysqelem_makeclass); }

t_sysqelem* sysqelem_new(void* arg, t_sysqelemfn fn, void* extra1, void* extra2)
{
    if (!s_class)
        return nullptr;
    t_sysqelem* x = (t_sysqelem*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->s_extra1 = extra1;
    x->s_extra2 = extra2;
    x->s_fn = fn;
    x->s_arg = arg;
    new (&x->s_set) std::atomic<char>(0);
    return x;
}

void sysqelem_set(t_sysqelem* x)
{
    if (!x || !s_queue)
        return;
    critical_enter(s_region);
    if (!x->s_set.load(std::memory_order_relaxed)) {
        x->s_set.store(1, std::memory_order_relaxed);
        linklist_append(s_queue, x);
    }
    critical_exit(s_region);
    sched_wakemain();
}

void sysqelem_unset(t_sysqelem* x)
{
    if (!x || !s_queue)
        return;
    critical_enter(s_region);
    if (x->s_set.load(std::memory_order_relaxed)) {
        linklist_chuckobject(s_queue, x);
        x->s_set.store(0, std::memory_order_relaxed);
    }
    critical_exit(s_region);
}

void sysqelem_dequeue(void)
{
    if (!s_queue)
        return;
    double now = systimer_gettime();
    double since = now - s_lastservice.load(std::memory_order_relaxed);
    double interval = app_hooks::kiv_getrefreshinterval();
    if (since <= interval && since >= -interval)
        return;
    t_atom_long throttle = s_throttle.load(std::memory_order_relaxed);
    for (t_atom_long i = 0; i < throttle; i++) {
        // Taken and unmarked in one hold of the region, so no other thread
        // can unset it in between; the region is recursive.
        critical_enter(s_region);
        t_sysqelem* x = (t_sysqelem*)linklist_getindex(s_queue, 0);
        if (x)
            sysqelem_unset(x);
        critical_exit(s_region);
        if (!x)
            break;
        // The function may free its element: nothing of it is read after.
        if (t_sysqelemfn fn = x->s_fn)
            fn(x->s_arg, x);
    }
    s_lastservice.store(systimer_gettime(), std::memory_order_relaxed);
}

double sysqelem_nextdue(void)
{
    if (!s_queue)
        return INFINITY;
    critical_enter(s_region);
    bool set = linklist_getsize(s_queue) > 0;
    critical_exit(s_region);
    if (!set)
        return INFINITY;
    // As the service reads it: a last service more than an interval ahead
    // (the time was set back) lets it run at once.
    const double last = s_lastservice.load(std::memory_order_relaxed);
    const double interval = app_hooks::kiv_getrefreshinterval();
    const double now = systimer_gettime();
    return last - now > interval ? now : last + interval;
}

void sysqelem_setthrottle(t_atom_long n, t_atom_long* old)
{
    if (old)
        *old = s_throttle.load(std::memory_order_relaxed);
    if (n != -1)
        s_throttle.store(n, std::memory_order_relaxed);
}

}  // extern "C"
