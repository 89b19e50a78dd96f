// timer_task.cpp: the host clock, the timer thread that keeps the timer time
// one interval per firing (and polls with overdrive on), sleeping past its
// firings while none could run a clock, and the takeover of the scheduler by
// the outside audio engine.

#include "kernel/sched_internal.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>

#include "kernel/app_hooks.h"
#include "kernel/scheduler_internal.h"
#include "kernel/systhread_internal.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"

namespace {

constexpr double k_min_interval = 1.0;

std::atomic<double> s_interval{0.0};
std::atomic<double> s_timertime{0.0};
std::atomic<long> s_started{0};
std::atomic<long> s_takenover{0};

// Host time: steady_clock is CLOCK_MONOTONIC on Linux, the clock the timer
// thread sleeps on. The origin moves with systimer_settime.
std::atomic<int64_t> s_origin_ns{0};
std::once_flag s_origin_once;

int64_t monotonic_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void hosttime_init() { std::call_once(s_origin_once, [] { s_origin_ns.store(monotonic_ns()); }); }

// What the task steps by: an interval that is not a number, or below the
// minimum, would leave the timer time stuck or spin the thread.
double usable_interval(double iv) { return std::isfinite(iv) && iv >= k_min_interval ? iv : k_min_interval; }

bool overdrive_on() { return app_hooks::g_kiv_overdrive().load() != 0; }

struct timer_thread {
    t_systhread thread;
    std::atomic<bool> stop{false};
    bool detached = false;   // written and read on the timer thread only
};

timer_thread* timer_thread_new()
{
    void* mem = sysmem_newptrclear(sizeof(timer_thread));
    return mem ? new (mem) timer_thread : nullptr;
}

void timer_thread_free(timer_thread* t)
{
    t->~timer_thread();
    sysmem_freeptr(t);
}

std::mutex s_task_mutex;
timer_thread* s_task = nullptr;
// The thread the task runs on, so that a stop from inside it does not join itself.
thread_local timer_thread* t_self = nullptr;

// The task's schedule, kept under s_state. The due times are counted from
// the host time at which the timer time stands, not from the moment the
// thread got going: a timer time left within one interval of the host time
// is not reset, and a base taken from the thread's start would make every
// clock late by the start-up's delay for as long as the task runs. The base
// is taken again whenever the time or its origin is moved.
//
// While no clock can fall due at its next firing (overdrive off, when the
// main thread polls, or no clock near with overdrive on) the thread sleeps
// past its firings (s_asleep): whoever reads the timer time meanwhile counts
// the firings that fell due, one interval each, as the thread would have
// made them, and the thread counts the rest when it wakes. Setting a clock,
// the time, the interval or overdrive wakes it to look again (s_nudged).
//
// The lock and the condition are made once and never destroyed: the thread
// may still be waiting on them while the process exits, and destroying a
// condition with a waiter waits for ever.
std::mutex& s_state = *new std::mutex;
std::condition_variable& s_wake = *new std::condition_variable;
int64_t s_due = 0;          // host time (ns) of the next firing
int64_t s_due_origin = 0;   // the origin s_due was counted from
int64_t s_until = 0;        // while asleep: the time the thread wakes to fire
bool s_rebase = true;
bool s_nudged = false;
std::atomic<bool> s_asleep{false};

int64_t interval_ns(double iv) { return (int64_t)std::trunc(iv) * 1000000; }

// The firings due by `now` (host ns) that nobody made, counted into the
// timer time and the due time; the last of them too when `last` is set,
// else the thread makes that one itself. A reader counts only those before
// the sleeping thread's own wake. Held: s_state.
void count_firings_locked(int64_t now, bool last)
{
    if (last && now >= s_until)
        now = s_until - 1;
    double iv = usable_interval(s_interval.load());
    int64_t step = interval_ns(iv);
    int64_t origin = s_origin_ns.load();
    if (s_rebase || origin != s_due_origin) {
        // The time was set meanwhile: the firings count from it.
        s_due_origin = origin;
        s_due = origin + (int64_t)(s_timertime.load() * 1e6);
        s_rebase = false;
    }
    if (now < s_due)
        return;
    int64_t firings = (now - s_due) / step + (last ? 1 : 0);
    if (firings <= 0)
        return;
    s_timertime.store(s_timertime.load() + (double)firings * iv);
    s_due += firings * step;
    // A firing puts a time that ran more than an interval from the host's
    // back to it (an interval of whole milliseconds never does).
    double host = (double)(now - origin) * 1e-6;
    if (last && std::fabs(host - (s_timertime.load() - iv)) > iv) {
        s_timertime.store(host + iv);
        s_due = now + step;
    }
}

// One firing: the time kept against the host clock, the poll with overdrive
// on (without the lock: a clock may read the time or set another), one
// interval on. Held: s_state.
void fire_locked(std::unique_lock<std::mutex>& lock, timer_thread* self)
{
    double iv = usable_interval(s_interval.load());
    double host = systimer_gettime();
    double now = s_timertime.load();
    if (std::fabs(host - now) > iv) {
        s_timertime.store(host);
        now = host;
        s_rebase = true;
    }
    if (s_rebase || s_due_origin != s_origin_ns.load()) {
        s_due_origin = s_origin_ns.load();
        s_due = s_due_origin + (int64_t)(now * 1e6);
        s_rebase = false;
    }
    if (overdrive_on()) {
        lock.unlock();
        sched_poll(0);
        lock.lock();
        if (self->stop.load())
            return;
        iv = usable_interval(s_interval.load());
    }
    s_timertime.store(s_timertime.load() + iv);
    // Primed by whole milliseconds from the previous due time, so that the
    // period does not drift with the time the poll took.
    s_due += interval_ns(iv);
}

// The firings, from the next, after which the timer time stands at t or
// beyond: 0 when it does already (or t is not a number, which a poll finds
// at once), -1 when it never will.
int64_t firings_until(double t, double timertime, double iv)
{
    if (!(t > timertime))
        return 0;
    double firings = std::ceil((t - timertime) / iv);
    return firings > 1e12 ? -1 : (int64_t)firings;
}

// When the thread next has something to poll: its next firing while a clock
// of the global scheduler or a MIDI packet may be due by then, the firing at
// which the head clock falls due, or never (INT64_MAX). Read without s_state,
// since setting a clock holds its region and then nudges.
int64_t next_work(int64_t due, double timertime)
{
    if (!overdrive_on())
        return INT64_MAX;
    if (sched_polling_continues())
        return due;
    t_scheduler* g = g_global_scheduler;
    if (!g)
        return INT64_MAX;
    critical_enter(g->s_clock_critical);
    bool everytime = g->s_everytime != nullptr;
    bool any = g->s_clocks != nullptr;
    double key = any ? g->s_clocks->c_keytime : 0.0;
    critical_exit(g->s_clock_critical);
    if (everytime)
        return due;
    if (!any)
        return INT64_MAX;
    // The firing that polls at the key's time: the next one polls at the
    // time as it stands.
    double iv = usable_interval(s_interval.load());
    int64_t firings = firings_until(key, timertime, iv);
    return firings < 0 ? INT64_MAX : due + firings * interval_ns(iv);
}

// Sleeps until the next firing, or past it while nothing can fall due by
// then, until nudged. Held: s_state.
void sleep_locked(std::unique_lock<std::mutex>& lock, timer_thread* self)
{
    // The clocks are looked at with the flag up: one set before it was up is
    // seen, one set after nudges. Readers count nothing until the thread
    // knows how long it sleeps.
    s_nudged = false;
    s_until = s_due;
    s_asleep.store(true);
    const int64_t due = s_due;
    const double timertime = s_timertime.load();
    lock.unlock();
    int64_t until = next_work(due, timertime);
    lock.lock();
    if (until <= s_due) {
        s_asleep.store(false);
        until = s_due;
    } else if (overdrive_on()) {
        sched_pollersleeps();
    }
    s_until = until;
    auto woken = [&] { return self->stop.load() || s_nudged; };
    if (until == INT64_MAX) {
        s_wake.wait(lock, woken);
    } else {
        const std::chrono::steady_clock::time_point at{std::chrono::nanoseconds(until)};
        s_wake.wait_until(lock, at, woken);
    }
    if (s_asleep.load()) {
        s_asleep.store(false);
        count_firings_locked(monotonic_ns(), false);
    }
}

void ask_realtime_priority()
{
    // Refused without the privilege; the task then runs at normal priority.
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    if (param.sched_priority > 0)
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void* timer_thread_main(void* data)
{
    timer_thread* self = (timer_thread*)data;
    t_self = self;
    systhread_timerstacksetup();
    ask_realtime_priority();
    {
        std::unique_lock<std::mutex> lock(s_state);
        while (!self->stop.load()) {
            // A nudge wakes the thread early; the firing waits for its time.
            if (s_rebase || monotonic_ns() >= s_due)
                fire_locked(lock, self);
            if (self->stop.load())
                break;
            sleep_locked(lock, self);
        }
    }
    // Stopped from inside itself: nobody joins it, so it frees its record.
    if (self->detached)
        timer_thread_free(self);
    return nullptr;
}

// Wakes a sleeping task to look at its clocks again.
void task_nudge()
{
    if (!s_asleep.load())
        return;
    {
        std::lock_guard<std::mutex> lock(s_state);
        s_nudged = true;
    }
    s_wake.notify_all();
}

void timer_task_start()
{
    hosttime_init();
    double zero = 0.0;
    s_interval.compare_exchange_strong(zero, 1.0);
    std::lock_guard<std::mutex> lock(s_task_mutex);
    if (s_task)
        return;
    timer_thread* t = timer_thread_new();
    if (!t)
        return;
    {
        // Its schedule starts afresh, before anyone asks it.
        std::lock_guard<std::mutex> state(s_state);
        s_rebase = true;
    }
    if (systhread_create(timer_thread_main, t, 0, 0, 0, &t->thread) != 0) {
        timer_thread_free(t);
        return;
    }
    s_task = t;
}

void timer_task_stop()
{
    timer_thread* t;
    {
        std::lock_guard<std::mutex> lock(s_task_mutex);
        t = s_task;
        s_task = nullptr;
    }
    if (!t)
        return;
    {
        std::lock_guard<std::mutex> lock(s_state);
        t->stop.store(true);
    }
    s_wake.notify_all();
    // A poller that slept is gone: the global time is the one its last poll set.
    sched_globaltimeset();
    if (t == t_self) {
        // A clock running on the timer thread stopped it: it ends after
        // this firing, and no one waits for it.
        t->detached = true;
        systhread_detach(t->thread);
        return;
    }
    systhread_join(t->thread, nullptr);
    timer_thread_free(t);
}

// The task exists only between systimer_start and systimer_stop, so a
// takeover let go before start-up (or after shutdown) starts no thread.
void restart_task()
{
    if (s_started.load())
        timer_task_start();
}

}  // namespace

// ---- host time ----

extern "C" KIV_API double systimer_gettime(void)
{
    hosttime_init();
    return (double)(monotonic_ns() - s_origin_ns.load()) * 1e-6;
}

extern "C" void systimer_settime(double t)
{
    hosttime_init();
    {
        // Counted firings and this store must not cross.
        std::lock_guard<std::mutex> lock(s_state);
        s_timertime.store(t);
        s_origin_ns.store(monotonic_ns() - (int64_t)(t * 1e6));
    }
    task_nudge();
}

extern "C" double systimer_gettimertime(void)
{
    if (s_asleep.load()) {
        std::lock_guard<std::mutex> lock(s_state);
        if (s_asleep.load())
            count_firings_locked(monotonic_ns(), true);
    }
    return s_timertime.load();
}

extern "C" double systimer_hostfortime(double t)
{
    const double now = systimer_gettime();
    if (!systimer_running())
        return t;
    std::lock_guard<std::mutex> lock(s_state);
    if (s_asleep.load())
        count_firings_locked(monotonic_ns(), true);
    const double timertime = s_timertime.load();
    double iv = usable_interval(s_interval.load());
    int64_t firings = firings_until(t, timertime, iv);
    if (firings == 0)
        return now;
    if (firings < 0)
        return INFINITY;
    // A thread yet to make its first firing, or to follow a time set since,
    // makes the next one at once.
    const int64_t origin = s_origin_ns.load();
    int64_t next = s_due;
    if (s_rebase || s_due_origin != origin)
        next = origin + (int64_t)(timertime * 1e6);
    // The firing that takes the time to t is the firings-th from the next.
    int64_t at = next + (firings - 1) * interval_ns(iv);
    return std::fmax((double)(at - origin) * 1e-6, now);
}

extern "C" void systimer_setinterval(double ms)
{
    s_interval.store(std::isnan(ms) ? ms : std::fmax(ms, k_min_interval));
    task_nudge();
}

extern "C" long systimer_sleeping(void) { return s_asleep.load() ? 1 : 0; }

extern "C" void systimer_clockset(void)
{
    if (overdrive_on())
        task_nudge();
}

extern "C" double systimer_getinterval(void) { return s_interval.load(); }

// ---- the timer task ----

extern "C" void systimer_start(void)
{
    long expected = 0;
    if (!s_started.compare_exchange_strong(expected, 1))
        return;
    gensym("systimer_notifystartiovector")->thing = (t_object*)(void*)systimer_notifystartiovector;
    // Taken over with overdrive on, the engine drives the scheduler instead.
    if (!(s_takenover.load() && overdrive_on()))
        timer_task_start();
}

extern "C" void systimer_stop(void)
{
    long expected = 1;
    if (s_started.compare_exchange_strong(expected, 0))
        timer_task_stop();
}

extern "C" long systimer_running(void)
{
    std::lock_guard<std::mutex> lock(s_task_mutex);
    return s_task ? 1 : 0;
}

extern "C" void systimer_pollaction(void) { sched_poll(0); }

// ---- takeover ----

extern "C" void systimer_dosynctakeovertime(double threshold)
{
    double engine = sched_gettakeover()->time.load();
    if (std::fabs(systimer_gettime() - engine) > threshold)
        systimer_settime(engine);
}

extern "C" void systimer_takeaction(void)
{
    if (!overdrive_on())
        return;
    systimer_dosynctakeovertime(100.0);
    double now = sched_gettakeover()->time.load();
    sched_takepoll(0, &now);
}

extern "C" void systimer_notifystartiovector(void) { systimer_dosynctakeovertime(1.0); }

extern "C" KIV_API void sched_set_takeover(void* p)
{
    t_takeover* rec = sched_gettakeover();
    if (p && !s_takenover.load()) {
        if (overdrive_on())
            timer_task_stop();
        rec->time.store(systimer_gettime());
        s_takenover.store(1);
    } else if (!p && s_takenover.load()) {
        if (overdrive_on()) {
            systimer_settime(rec->time.load());
            restart_task();
        }
        s_takenover.store(0);
    }
}

extern "C" void sched_preempt(short oldval, short newval)
{
    // The task polls with overdrive on and sleeps with it off.
    task_nudge();
    if (!s_takenover.load())
        return;
    t_takeover* rec = sched_gettakeover();
    if (oldval && !newval) {
        systimer_settime(rec->time.load());
        restart_task();
    } else if (!oldval && newval) {
        timer_task_stop();
        rec->time.store(systimer_gettime());
    }
}
