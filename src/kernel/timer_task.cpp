// timer_task.cpp: the host clock, the timer thread that keeps the timer time
// one interval per firing (and polls with overdrive on), and the takeover of
// the scheduler by the outside audio engine.

#include "kernel/sched_internal.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>

#include "kernel/app_hooks.h"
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

    // The due times are counted from the host time at which the timer time
    // stands, not from the moment the thread got going: a timer time left
    // within one interval of the host time is not reset, and a base taken
    // from the thread's start would make every clock late by the start-up's
    // delay for as long as the task runs. The base is taken again whenever
    // the time or its origin is moved.
    int64_t due = 0;
    int64_t origin = 0;
    bool rebase = true;
    while (!self->stop.load()) {
        double iv = usable_interval(s_interval.load());
        double host = systimer_gettime();
        double now = s_timertime.load();
        if (std::fabs(host - now) > iv) {
            s_timertime.store(host);
            now = host;
            rebase = true;
        }
        if (rebase || origin != s_origin_ns.load()) {
            origin = s_origin_ns.load();
            due = origin + (int64_t)(now * 1e6);
            rebase = false;
        }
        if (overdrive_on()) {
            sched_poll(0);
            iv = usable_interval(s_interval.load());
        }
        s_timertime.store(s_timertime.load() + iv);
        // Primed by whole milliseconds from the previous due time, so that
        // the period does not drift with the time the poll took.
        due += (int64_t)std::trunc(iv) * 1000000;
        timespec ts;
        ts.tv_sec = (time_t)(due / 1000000000);
        ts.tv_nsec = (long)(due % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    // Stopped from inside itself: nobody joins it, so it frees its record.
    if (self->detached)
        timer_thread_free(self);
    return nullptr;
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
    t->stop.store(true);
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
    s_timertime.store(t);
    s_origin_ns.store(monotonic_ns() - (int64_t)(t * 1e6));
}

extern "C" double systimer_gettimertime(void) { return s_timertime.load(); }

extern "C" void systimer_setinterval(double ms)
{
    s_interval.store(std::isnan(ms) ? ms : std::fmax(ms, k_min_interval));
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
