// clocks.cpp: clocks, the timed callbacks a scheduler calls once when its
// logical time reaches theirs. A clock sits in at most one list of its
// scheduler (the timed list or the every-time list), guarded by the clock
// region of the scheduler it resolves to.

#include <cmath>
#include <mutex>

#include "kernel/old_classes_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "object/object_internal.h"

namespace {

t_messlist* s_clock_class = nullptr;
std::once_flag s_clock_class_once;

// Freeing unsets the clock and lets go of its scheduler's link to it.
void clock_destroy(t_clock* c)
{
    clock_unset(c);
    clock_peer_release(c);
}

void clock_setup(void)
{
    c_new(gensym("clock"), (method)clock_destroy, sizeof(t_clock), 1, 1);
}

t_clock* clock_valid(void* x)
{
    t_clock* c = (t_clock*)x;
    if (!scheduler_isobject(c) || object_class(c) != clock_class())
        return nullptr;
    return c;
}

// The base time a delay counts from. A clock without a scheduler counts from
// the global scheduler's time: the takeover record's time is only current
// while an engine has taken over, and a stale one would make every delay
// due at once.
double clock_basetime(t_clock* c)
{
    double t = 0.0;
    scheduler_gettime(c->c_sched, &t);
    return t;
}

// A set clock is either in its own scheduler's every-time list or in the
// resolved timed list; holding both regions (own first, always in that
// order) covers it wherever it is.
struct clock_regions {
    t_critical own;
    t_critical resolved;
};

clock_regions clock_lock(t_clock* c)
{
    clock_regions r = {nullptr, nullptr};
    t_scheduler* s = scheduler_resolve(c->c_sched);
    if (c->c_sched && (t_scheduler*)c->c_sched != s)
        r.own = ((t_scheduler*)c->c_sched)->s_clock_critical;
    if (s)
        r.resolved = s->s_clock_critical;
    if (r.own)
        critical_enter(r.own);
    if (r.resolved)
        critical_enter(r.resolved);
    return r;
}

void clock_unlock(const clock_regions& r)
{
    if (r.resolved)
        critical_exit(r.resolved);
    if (r.own)
        critical_exit(r.own);
}

}  // namespace

extern "C" t_class* clock_class(void)
{
    // Clocks are made from any thread: the class is defined exactly once.
    std::call_once(s_clock_class_once, [] {
        c_setup(nullptr, nullptr, 0, nullptr);
        clock_setup();
        c_install(&s_clock_class);
        gensym("clock_setowner")->thing = (t_object*)(void*)clock_setowner;
    });
    return s_clock_class ? (t_class*)s_clock_class[0].sel : nullptr;
}

extern "C" KIV_API void* clock_new(void* arg, method fn)
{
    return clock_new_withscheduler(arg, fn, scheduler_fromobject(arg));
}

extern "C" KIV_API void* clock_new_withscheduler(void* arg, method fn, t_object* sched)
{
    clock_class();
    t_clock* c = (t_clock*)obj_new(&s_clock_class, (method)clock_setup);
    if (!c) {
        error("clock_new: out of memory");
        return nullptr;
    }
    c->c_next = nullptr;
    c->c_arg = arg;
    c->c_fn = (t_clockfn)fn;
    c->c_spare = 0;
    c->c_list = nullptr;
    c->c_keytime = 0.0;
    c->c_time = 0.0;
    c->c_sched = sched;
    c->c_owner = nullptr;
    c->c_peer_next = nullptr;
    c->c_peer_prev = nullptr;
    clock_peer_link(c);
    t_object* owner = (t_object*)arg;
    if (scheduler_isobject(owner)) {
        c->c_owner = owner;
        object_obex_needsschedpurge_set(owner, 1);
    }
    return c;
}

extern "C" void clock_setowner(t_clock* c, t_object* owner)
{
    if (c)
        c->c_owner = owner;
}

extern "C" KIV_API void clock_free(void* x)
{
    if (clock_valid(x))
        freeobject((t_object*)x);
}

extern "C" void clock_unset_nolock(t_clock* c)
{
    if (t_clock** head = c->c_list) {
        for (t_clock** link = head; *link; link = &(*link)->c_next) {
            if (*link == c) {
                *link = c->c_next;
                break;
            }
        }
    }
    c->c_next = nullptr;
    c->c_list = nullptr;
}

extern "C" KIV_API void clock_unset(void* x)
{
    t_clock* c = clock_valid(x);
    if (!c)
        return;
    clock_regions r = clock_lock(c);
    clock_unset_nolock(c);
    clock_unlock(r);
}

extern "C" void clock_insert2(t_clock* c, double time, double offset)
{
    t_scheduler* s = scheduler_resolve(c->c_sched);
    if (!s)
        return;
    clock_regions r = clock_lock(c);
    if (c->c_list)
        clock_unset_nolock(c);
    double key = time + offset;
    t_clock** link = &s->s_clocks;
    // Equal keys keep their order of setting; a key that is not a number
    // stops the walk where it is.
    while (*link && key >= (*link)->c_keytime)
        link = &(*link)->c_next;
    c->c_next = *link;
    *link = c;
    c->c_list = &s->s_clocks;
    c->c_time = time;
    c->c_keytime = key;
    clock_unlock(r);
    sched_clockset(s);
}

extern "C" void clock_insert(t_clock* c, double time) { clock_insert2(c, time, 0.0); }

extern "C" KIV_API void clock_fdelay2(void* x, double delay, double offset)
{
    if (t_clock* c = clock_valid(x))
        clock_insert2(c, clock_basetime(c) + delay, offset);
}

extern "C" KIV_API void clock_fdelay(void* x, double delay) { clock_fdelay2(x, delay, 0.0); }

extern "C" KIV_API void clock_delay(void* x, t_atom_long delay)
{
    clock_fdelay2(x, delay < 0 ? 0.0 : (double)delay, 0.0);
}

extern "C" KIV_API void clock_fset2(void* x, double time, double offset)
{
    if (t_clock* c = clock_valid(x))
        clock_insert2(c, time, offset);
}

extern "C" KIV_API void clock_fset(void* x, double time) { clock_fset2(x, time, 0.0); }

extern "C" KIV_API void clock_set(void* x, t_atom_long time) { clock_fset2(x, (double)time, 0.0); }

extern "C" KIV_API void clock_everytime_set(void* x)
{
    t_clock* c = clock_valid(x);
    if (!c)
        return;
    // A clock without a scheduler belongs to the global one.
    t_scheduler* s = c->c_sched ? (t_scheduler*)c->c_sched : g_global_scheduler;
    if (!s)
        return;
    clock_regions r = clock_lock(c);
    if (c->c_list)
        clock_unset_nolock(c);
    c->c_next = s->s_everytime;
    s->s_everytime = c;
    c->c_list = &s->s_everytime;
    clock_unlock(r);
    sched_clockset(s);
}

extern "C" void clock_execute(t_clock* c)
{
    eventcontext_begin(class_scheduler, 0, nullptr, (t_object*)c->c_arg);
    if (c->c_fn)
        c->c_fn(c->c_arg);
    eventcontext_end();
}

extern "C" KIV_API double kiv_clock_gettime(void)
{
    double t = 0.0;
    scheduler_gettime(scheduler_get(), &t);
    return t;
}

extern "C" KIV_API void clock_getftime(double* time)
{
    if (time)
        *time = kiv_clock_gettime();
}

extern "C" void object_getftime(t_object* x, double* time)
{
    scheduler_gettime(scheduler_fromobject(x), time);
}
