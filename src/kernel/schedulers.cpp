// schedulers.cpp: schedulers, each a time-ordered list of pending clocks with
// its own logical time, every-time clocks and two critical regions; the
// global one, the main-thread one and those other code makes and runs.

#include <cstddef>
#include <mutex>

#include "kernel/app_hooks.h"
#include "kernel/compat_internal.h"
#include "kernel/critical_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kernel/systhread_internal.h"
#include "object/object_internal.h"

// Holds pending clocks in time order and runs those that have come due, giving each scheduler a
// logical time of its own. A clock names one scheduler, but its timed list is the one
// scheduler_resolve picks, so the clocks of a chained scheduler wait in the global list. Running
// sets the thread's current scheduler for the length of the run and restores the previous one
// afterwards. The clock region guards the lists and is let go around each clock's function, while
// the timer region keeps two runs of one scheduler apart. Code that needs two clock regions takes
// the scheduler's own first and the resolved or global one second.
t_scheduler* g_global_scheduler = nullptr;

namespace {

t_class* s_scheduler_class = nullptr;
std::once_flag s_scheduler_class_once;
std::once_flag s_init_once;
std::once_flag s_mainthread_once;
std::atomic<t_scheduler*> s_mainthread_scheduler{nullptr};

// Each thread's current scheduler; null stands for the global one.
thread_local t_scheduler* s_current = nullptr;

// Counts each scheduler from scheduler_new to scheduler_free, the global and main-thread ones
// included; scheduler_allchainedtoglobal subtracts those before comparing with s_chained_count.
std::atomic<int32_t> s_scheduler_count{0};
std::atomic<int32_t> s_chained_count{0};

t_kiv_err scheduler_chaintoglobal_set(t_scheduler* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    // Any nonzero value becomes 1, because scheduler_chaintoglobal compares the flag with the
    // stored one exactly and changes the chained count whenever they differ.
    return scheduler_chaintoglobal((t_object*)x, atom_getlong(av) ? 1 : 0);
}

t_kiv_err scheduler_chaintoglobal_get(t_scheduler* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setlong(*av, x->s_chained.load() ? 1 : 0);
    return 0;
}

void* scheduler_construct(void) { return scheduler_new(); }

// Both scheduler_init and scheduler_new call this, so a scheduler can be made before start-up has
// finished. The body runs once: if class_new fails, s_scheduler_class stays null and scheduler_new
// returns null from then on.
void scheduler_initclass(void)
{
    std::call_once(s_scheduler_class_once, [] {
        t_class* c = class_new("scheduler", (method)scheduler_construct, (method)scheduler_free,
                               sizeof(t_scheduler), nullptr, A_CANT, 0);
        if (!c)
            return;
        class_obexoffset_set(c, offsetof(t_scheduler, s_obex));
        class_addattr(c, attr_offset_new("owner", gensym("object"),
                                         ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                         offsetof(t_scheduler, s_owner)));
        // The attribute goes through accessors rather than a plain write at the offset, since a
        // change of the flag must also move pending clocks between lists and adjust the chained
        // count.
        class_addattr(c, attr_offset_new("chaintoglobal", gensym("long"), 0,
                                         (method)scheduler_chaintoglobal_get,
                                         (method)scheduler_chaintoglobal_set,
                                         offsetof(t_scheduler, s_chained)));
        class_register(gensym("nobox"), c);
        s_scheduler_class = c;
    });
}

// Null and anything that is not a scheduler fall back to the global one, so the result is null
// only while no global scheduler exists.
t_scheduler* scheduler_or_global(t_object* sched)
{
    t_scheduler* s = scheduler_valid(sched);
    return s ? s : g_global_scheduler;
}

// Unlinks a clock from its scheduler's peers; the caller holds that
// scheduler's own clock region.
void clock_peer_unlink(t_scheduler* s, t_clock* c)
{
    // A clock with no previous peer is either the head or not linked at all; the head test tells
    // them apart. Both links are cleared at the end, so unlinking the same clock twice changes
    // nothing.
    if (c->c_peer_prev)
        c->c_peer_prev->c_peer_next = c->c_peer_next;
    else if (s->s_peers == c)
        s->s_peers = c->c_peer_next;
    if (c->c_peer_next)
        c->c_peer_next->c_peer_prev = c->c_peer_prev;
    c->c_peer_next = nullptr;
    c->c_peer_prev = nullptr;
}

}  // namespace

extern "C" t_scheduler* scheduler_valid(void* x)
{
    t_object* o = (t_object*)x;
    if (!scheduler_isobject(o) || !s_scheduler_class ||
        object_class(o) != s_scheduler_class)
        return nullptr;
    return (t_scheduler*)o;
}

// Leaves c_sched either null or naming a scheduler whose peer list holds the clock.
// clock_peer_release, scheduler_free and scheduler_purgeclocks depend on that pairing.
extern "C" void clock_peer_link(t_clock* c)
{
    t_scheduler* s = scheduler_valid(c->c_sched);
    if (!s) {
        c->c_sched = nullptr;
        return;
    }
    critical_enter(s->s_clock_critical);
    c->c_peer_prev = nullptr;
    c->c_peer_next = s->s_peers;
    if (s->s_peers)
        s->s_peers->c_peer_prev = c;
    s->s_peers = c;
    critical_exit(s->s_clock_critical);
}

extern "C" void clock_peer_release(t_clock* c)
{
    // No validity check is needed here: clock_peer_link replaced a bad value with null, and
    // scheduler_free sets c_sched to null in every peer before its scheduler goes away.
    t_scheduler* s = (t_scheduler*)c->c_sched;
    if (!s)
        return;
    critical_enter(s->s_clock_critical);
    clock_peer_unlink(s, c);
    critical_exit(s->s_clock_critical);
}

extern "C" void scheduler_init(void)
{
    std::call_once(s_init_once, [] {
        scheduler_initclass();
        clock_class();
        // The default region is made once, behind critical.cpp's own guard;
        // using it makes sure it exists before the global scheduler takes it.
        critical_enter(KIV_CRITICAL_DEFAULT);
        critical_exit(KIV_CRITICAL_DEFAULT);
        t_scheduler* g = (t_scheduler*)scheduler_new();
        if (!g) {
            error("scheduler_init: couldn't make the global scheduler");
            return;
        }
        // The global scheduler gives up its private timer region for the shared g_timer_critical,
        // which scheduler_get_timer_critical also returns when there is no scheduler. The pointer
        // is published last, so nobody reaches the global scheduler while it still has the private
        // region.
        critical_free(g->s_timer_critical);
        g->s_timer_critical = g_timer_critical;
        g_global_scheduler = g;
    });
}

extern "C" KIV_API t_object* scheduler_new(void)
{
    scheduler_initclass();
    if (!s_scheduler_class)
        return nullptr;
    t_scheduler* x = (t_scheduler*)object_alloc(s_scheduler_class);
    if (!x)
        return nullptr;
    x->s_owner = nullptr;
    x->s_clocks = nullptr;
    x->s_everytime = nullptr;
    x->s_time.store(0.0);
    critical_new(&x->s_clock_critical);
    critical_new(&x->s_timer_critical);
    x->s_chained.store(0);
    x->s_peers = nullptr;
    s_scheduler_count.fetch_add(1, std::memory_order_seq_cst);
    return (t_object*)x;
}

// Works in a fixed order: forget the pointers to the scheduler, empty its lists under the regions,
// and only then free the regions and lower the counts.
extern "C" void scheduler_free(t_object* sched)
{
    t_scheduler* x = (t_scheduler*)sched;
    if (s_current == x)
        s_current = nullptr;
    if (s_mainthread_scheduler.load() == x)
        s_mainthread_scheduler.store(nullptr);
    // Clocks must not keep naming a scheduler that is gone: the pending ones
    // are unset, and every clock made on it passes to the global scheduler.
    t_scheduler* r = scheduler_resolve(sched);
    critical_enter(x->s_clock_critical);
    if (r != x)
        critical_enter(r->s_clock_critical);
    // Walks by the address of the link, so removing the head needs no special case. When the
    // scheduler is chained this is the global list, which also holds other schedulers' clocks;
    // those are stepped over.
    for (t_clock** link = &r->s_clocks; *link;) {
        t_clock* c = *link;
        if (c->c_sched == sched) {
            *link = c->c_next;
            c->c_next = nullptr;
            c->c_list = nullptr;
        } else {
            link = &c->c_next;
        }
    }
    while (t_clock* c = x->s_everytime) {
        x->s_everytime = c->c_next;
        c->c_next = nullptr;
        c->c_list = nullptr;
    }
    while (t_clock* c = x->s_peers) {
        clock_peer_unlink(x, c);
        c->c_sched = nullptr;
        // A dropped clock may still name one of the lists going away.
        if (c->c_list == &x->s_clocks || c->c_list == &x->s_everytime)
            c->c_list = nullptr;
    }
    if (r != x)
        critical_exit(r->s_clock_critical);
    critical_exit(x->s_clock_critical);
    critical_free(x->s_clock_critical);
    // The global scheduler holds the shared timer region, which other code still uses, so only a
    // private one is freed.
    if (x->s_timer_critical != g_timer_critical)
        critical_free(x->s_timer_critical);
    x->s_clock_critical = nullptr;
    x->s_timer_critical = nullptr;
    if (x->s_chained.load())
        s_chained_count.fetch_sub(1, std::memory_order_seq_cst);
    s_scheduler_count.fetch_sub(1, std::memory_order_seq_cst);
}

extern "C" t_scheduler* scheduler_resolve(t_object* sched)
{
    t_scheduler* s = scheduler_or_global(sched);
    if (s && s->s_chained.load())
        return g_global_scheduler;
    return s;
}

// Returns the address of the head, not the first clock, so a caller can insert at the front. It is
// null only while no global scheduler exists.
extern "C" t_clock** scheduler_getclkset(t_object* sched)
{
    t_scheduler* s = scheduler_resolve(sched);
    return s ? &s->s_clocks : nullptr;
}

extern "C" t_critical scheduler_get_clock_critical(t_object* sched)
{
    t_scheduler* s = scheduler_resolve(sched);
    return s ? s->s_clock_critical : nullptr;
}

extern "C" t_critical scheduler_get_timer_critical(t_object* sched)
{
    t_scheduler* s = scheduler_resolve(sched);
    return s ? s->s_timer_critical : g_timer_critical;
}

extern "C" t_object* scheduler_getowner(t_object* sched)
{
    t_scheduler* s = scheduler_valid(sched);
    return s ? s->s_owner : nullptr;
}

extern "C" t_object* scheduler_getglobal(long which)
{
    if (which == 1) {
        // The lambda runs once, so a null result from scheduler_new is kept and not retried. The
        // pointer is atomic because scheduler_free and the tick also use it.
        std::call_once(s_mainthread_once,
                       [] { s_mainthread_scheduler.store((t_scheduler*)scheduler_new()); });
        return (t_object*)s_mainthread_scheduler.load();
    }
    return (t_object*)g_global_scheduler;
}

extern "C" KIV_API t_object* scheduler_get(void)
{
    return (t_object*)(s_current ? s_current : g_global_scheduler);
}

// Returns the previous scheduler so that a caller can put it back, as scheduler_run_flags does.
// Anything that is not a scheduler, null included, selects the global one for this thread.
extern "C" KIV_API t_object* scheduler_set(t_object* sched)
{
    t_object* previous = scheduler_get();
    s_current = scheduler_valid(sched);
    return previous;
}

extern "C" KIV_API void scheduler_gettime(t_object* sched, double* time)
{
    if (!time)
        return;
    t_scheduler* s = scheduler_valid(sched);
    t_scheduler* g = g_global_scheduler;
    double global = g ? sched_globaltime(g) : 0.0;
    // A chained scheduler's own s_time is not consulted: its clocks run from the global list, so
    // the global time is the one that matters to them.
    if (!s || s == g || s->s_chained.load()) {
        *time = global;
        return;
    }
    // Unticked while the main thread slept: the tick that would have run
    // copies the global time.
    if (s == s_mainthread_scheduler.load() && sched_mainsched_unticked()) {
        *time = global;
        return;
    }
    // A scheduler that never ran starts from the global time.
    double t = s->s_time.load();
    if (t == 0.0) {
        s->s_time.store(global);
        t = global;
    }
    *time = t;
}

extern "C" KIV_API void scheduler_settime(t_object* sched, double time)
{
    // Null means the global time, which is kept in more than one place: besides s_time, the sched
    // code is told of the change and an active takeover record gets the same value.
    if (!sched) {
        if (g_global_scheduler)
            g_global_scheduler->s_time.store(time);
        sched_globaltimeset();
        if (t_takeover* tk = sched_gettakeover())
            tk->time.store(time);
        return;
    }
    if (t_scheduler* s = scheduler_valid(sched))
        s->s_time.store(time);
}

extern "C" KIV_API void scheduler_shift(t_object* sched, double delta)
{
    t_scheduler* s = scheduler_valid(sched);
    if (!s)
        return;
    t_scheduler* r = scheduler_resolve(sched);
    critical_enter(r->s_clock_critical);
    s->s_time.store(s->s_time.load() + delta);
    for (t_clock* c = s->s_clocks; c; c = c->c_next) {
        if (c->c_sched == sched) {
            c->c_keytime += delta;
            c->c_time += delta;
        }
    }
    critical_exit(r->s_clock_critical);
}

// Empties the scheduler's own list, not the resolved one, so dropping a chained scheduler's clocks
// leaves the global list as it is.
extern "C" void scheduler_dropclocks(t_object* sched)
{
    t_scheduler* s = scheduler_or_global(sched);
    if (!s)
        return;
    critical_enter(s->s_clock_critical);
    // The dropped clocks keep naming the list; unsetting one later clears it.
    s->s_clocks = nullptr;
    critical_exit(s->s_clock_critical);
}

// Runs the every-time clocks, then the timed clocks due by until, and leaves the logical time at
// until. The returns for a bad scheduler, a stopped state or a busy timer region all come before
// scheduler_set, so they have nothing to restore.
extern "C" void scheduler_run_flags(t_object* sched, long flags, double until)
{
    t_scheduler* s = scheduler_valid(sched);
    if (!s)
        return;
    if (sched_isstopped()) {
        scheduler_dropclocks(sched);
        return;
    }
    t_atom_long limit = sched_getpollthrottle();
    bool regions = !(flags & 2);
    if (!(flags & 1))
        systhread_timerstacksetup();
    // Does not wait: if another thread holds the timer region, this run is skipped and the clocks
    // stay pending for a later one.
    if (regions && critical_tryenter(s->s_timer_critical) != 0)
        return;
    evnum_incr();
    t_object* previous = scheduler_set(sched);

    // The links are read under the clock region, so that a clock set or
    // unset on another thread meanwhile is never half-seen; the calls run
    // outside it.
    if (regions)
        critical_enter(s->s_clock_critical);
    for (t_clock* c = s->s_everytime; c;) {
        t_clock* next = c->c_next;
        if (regions)
            critical_exit(s->s_clock_critical);
        clock_execute(c);
        if (regions)
            critical_enter(s->s_clock_critical);
        c = next;
    }
    if (regions)
        critical_exit(s->s_clock_critical);

    if (regions)
        critical_enter(s->s_clock_critical);
    double slop = sched_getslop();
    // The limit covers timed clocks only. It also ends the loop when a clock keeps setting itself
    // again at a time not past until; whatever is left stays in the list for the next run.
    for (t_atom_long n = 0; n < limit; n++) {
        t_clock* c = s->s_clocks;
        // The head is read afresh on each pass because the function just run may have changed the
        // list. A clock due exactly at until still runs.
        if (!c || until < c->c_time)
            break;
        // A clock that is on time, or late by less than the slop, sees its own time; a later one
        // sees until. With slop 20, time 100, until 110 and no offsets, a clock at 105 gives 100 -
        // 105 = -5 and the time becomes 105, while one at 70 gives 30 and the time becomes 110.
        if (slop > s->s_time.load() - c->c_keytime)
            s->s_time.store(c->c_time);
        else
            s->s_time.store(until);
        // The clock is fully out of the list before its function is called, so the function can
        // set the same clock again without it being linked twice.
        c->c_list = nullptr;
        s->s_clocks = c->c_next;
        c->c_next = nullptr;
        if (regions)
            critical_exit(s->s_clock_critical);
        clock_execute(c);
        if (regions)
            critical_enter(s->s_clock_critical);
    }
    if (regions)
        critical_exit(s->s_clock_critical);
    s->s_time.store(until);
    if (regions)
        critical_exit(s->s_timer_critical);
    scheduler_set(previous);
}

extern "C" KIV_API void scheduler_run(t_object* sched, double until)
{
    scheduler_run_flags(sched, 0, until);
}

extern "C" void scheduler_tickmainthread(void)
{
    t_scheduler* m = s_mainthread_scheduler.load();
    t_scheduler* g = g_global_scheduler;
    if (!m || !g)
        return;
    // The region is held only to look at the head. With nothing pending the time is simply copied,
    // which spares a full run.
    critical_enter(m->s_clock_critical);
    bool pending = m->s_clocks != nullptr;
    critical_exit(m->s_clock_critical);
    double now = sched_globaltime(g);
    if (pending)
        scheduler_run_flags((t_object*)m, 1, now);
    else
        m->s_time.store(now);
    sched_mainticked();
}

extern "C" t_scheduler* scheduler_mainthread(void) { return s_mainthread_scheduler.load(); }

extern "C" void scheduler_purgeclocks(t_object* sched, t_object* owner)
{
    t_scheduler* s = scheduler_valid(sched);
    if (!s)
        return;
    t_scheduler* r = scheduler_resolve(sched);
    critical_enter(s->s_clock_critical);
    if (r != s)
        critical_enter(r->s_clock_critical);
    // After a removal the link already holds the next clock, so it advances only past clocks that
    // stay.
    for (t_clock** link = &r->s_clocks; *link;) {
        t_clock* c = *link;
        // A clock made without a scheduler belongs to the global one.
        t_object* home = c->c_sched ? c->c_sched : (t_object*)g_global_scheduler;
        if (c->c_owner != owner || home != sched) {
            link = &c->c_next;
            continue;
        }
        *link = c->c_next;
        c->c_next = nullptr;
        t_object* arg = (t_object*)c->c_arg;
        // The clock's argument may be a plain number, so it is tested before its class is read. A
        // scheduled call is recognised by its class's free function.
        if (scheduler_isobject(arg)) {
            t_class* k = object_class(arg);
            // Only a clock that names this scheduler is in its peer list; one with a null c_sched
            // was never linked. The unlink must come before schedule_purgefree, which releases the
            // clock's memory.
            if (k && k->c_freefun == (method)schedule_free) {
                // The scheduled call releases its clock's memory itself.
                if (c->c_sched == sched)
                    clock_peer_unlink(s, c);
                schedule_purgefree((t_schedule*)arg);
            }
        }
    }
    if (r != s)
        critical_exit(r->s_clock_critical);
    critical_exit(s->s_clock_critical);
}

extern "C" t_kiv_err scheduler_chaintoglobal(t_object* sched, long flag)
{
    t_scheduler* s = scheduler_valid(sched);
    if (!s)
        return -1;
    if (s->s_chained.load() == flag)
        return 0;
    t_scheduler* g = g_global_scheduler;
    // Resolved while the old flag still stands, so this is the list the clocks wait in now: the
    // global one when unchaining, the scheduler's own when chaining.
    t_scheduler* before = scheduler_resolve(sched);
    // Own region first, then the global one, in the order clock operations
    // take them, so that a concurrent unset cannot deadlock with the move.
    critical_enter(s->s_clock_critical);
    if (g && g != s)
        critical_enter(g->s_clock_critical);
    s_chained_count.fetch_add(flag ? 1 : -1, std::memory_order_seq_cst);
    // The flag changes before the clocks are inserted again, because scheduler_resolve reads it to
    // choose the list. The next pointer is saved first in the loop, since insertion rewrites
    // c_next.
    s->s_chained.store(flag);
    for (t_clock* c = before->s_clocks; c;) {
        t_clock* next = c->c_next;
        if (c->c_sched == sched)
            clock_insert(c, c->c_time);
        c = next;
    }
    if (g && g != s)
        critical_exit(g->s_clock_critical);
    critical_exit(s->s_clock_critical);
    return 0;
}

extern "C" long scheduler_allchainedtoglobal(void)
{
    // Leaves out the global scheduler, and the main-thread one if it has been made. With both and
    // three more the count is 5, so 5 - 2 + 0 = 3; before the main-thread one exists it is 4 - 2 +
    // 1 = 3. Three chained schedulers then give 1.
    int32_t others = s_scheduler_count.load() - 2 + (s_mainthread_scheduler.load() ? 0 : 1);
    return others == s_chained_count.load() ? 1 : 0;
}

extern "C" long scheduler_any_threads_possible(void)
{
    if (app_hooks::g_kiv_overdrive().load())
        return 1;
    return scheduler_allchainedtoglobal() ? 0 : 1;
}

// Objects keep their scheduler and patcher in the obex's fast record, which
// is what a lookup of "#S" or "#P" reads; it is read here directly, since
// every cord made or cut and every box freed asks.
extern "C" KIV_API t_object* scheduler_fromobject(void* x)
{
    // Tries the object's own scheduler, then its patcher's, then the global one. Only a scheduler
    // found through the patcher is stored on the object, so the next lookup ends at the first
    // step; the global fallback is not stored, and a scheduler given to the patcher later is still
    // found.
    t_object* o = (t_object*)x;
    t_object* global = (t_object*)g_global_scheduler;
    if (!scheduler_isobject(o))
        return global;
    t_obex_fast* fast = object_obex_fast(o);
    if (!fast)
        return global;
    if (scheduler_isobject(fast->scheduler))
        return fast->scheduler;
    t_object* patcher = fast->patcher;
    if (!scheduler_isobject(patcher))
        return global;
    t_obex_fast* pfast = object_obex_fast(patcher);
    t_object* found = pfast ? pfast->scheduler : nullptr;
    if (!scheduler_isobject(found))
        return global;
    static t_symbol* const poundS = gensym("#S");
    object_obex_store(o, poundS, found);
    return found;
}
