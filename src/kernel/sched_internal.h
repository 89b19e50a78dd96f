// sched_internal.h: the scheduler poll, the timer task, the takeover record
// and the tunables that the scheduler runs and the queue services read.
#pragma once

#include <atomic>

#include "kiv/sched.h"
#include "kiv/objects.h"

// The record the outside audio engine reads and calls, published under
// "__takeover". Its layout is an interface; the time field is atomic because
// the engine's thread writes it while the kernel reads it (same width).
struct t_takeover {
    void (*action)(void);
    void (*set_takeover)(void* p);
    std::atomic<double> time;
    double samples_per_ms;
    double ms_per_sample;
    double samples_per_ms2;
    double ms_per_sample2;
    double* time_dummy;
    t_atom_long reserved;
    char* overdrive;
};
static_assert(sizeof(std::atomic<double>) == sizeof(double), "takeover time is a plain double");
static_assert(offsetof(t_takeover, time) == 16, "takeover record layout");
static_assert(offsetof(t_takeover, overdrive) == 72, "takeover record layout");

extern "C" {

t_takeover* sched_gettakeover(void);

// ---- tunables and flags read by the scheduler runs and the queue services ----
t_atom_long sched_getpollthrottle(void);
t_atom_long sched_getqueuethrottle(void);
double sched_getslop(void);
void sched_setslop(double* old, double value);
// Non-zero while the scheduler is stopped (Command-period or sched_stop).
long sched_isstopped(void);
// The queue-disable word: while non-zero the low-priority queue service does
// nothing. Returns the previous word.
long sched_disablequeue(long value);
long sched_getdisablequeue(void);
// The low-priority queue service marks its length here (sched_isinqueue).
void sched_setinqueue(long value);

// ---- the poll ----
void sched_poll(short flag);
void sched_takepoll(short flag, double* now);

// ---- stop, resume and Command-period ----
void sched_stop(void);
void sched_restart(void);
// The queue service's test at the start of every service.
void sched_cmdperiodtest(void);
// The test with the key state given: stops the scheduler when the keys are
// held and nothing keeps it from stopping.
void sched_cmdperiod_check(short keys_down);
short sched_ignorecancel(short flag);
void sched_resetcancel(void);
void sched_preempt(short oldval, short newval);

// ---- start-up and shutdown ----
void sched_init(void);
void sched_midiinit(void);
void sched_start(void);
void sched_close(void);

// ---- MIDI packets ----
void sched_midipacket_scheduler(void* port, unsigned char* bytes, long length, t_object* sched,
                                double time);
void sched_midipacket(void* port, unsigned char* bytes, long length, double time);

// ---- the timer task ----
void systimer_setinterval(double ms);
double systimer_getinterval(void);
void systimer_start(void);
void systimer_stop(void);
// Non-zero while the timer thread runs.
long systimer_running(void);
void systimer_settime(double t);
double systimer_gettimertime(void);
void systimer_pollaction(void);
void systimer_takeaction(void);
void systimer_notifystartiovector(void);
void systimer_dosynctakeovertime(double threshold);

// ---- sleeping while nothing is due (timer_task.cpp, sched_sleep.cpp) ----
// The host time (ms) of the timer task's firing that takes the timer time to
// t: now when it is there already, +infinity when it never gets there.
double systimer_hostfortime(double t);
// A clock was set in the global scheduler: with overdrive on, a sleeping
// timer thread looks at its clocks again.
void systimer_clockset(void);
// Whether the timer thread sleeps past its next firing, its time counted by
// whoever reads it.
long systimer_sleeping(void);
// Registered by the application timer: called, on any thread, when work
// arrives for the main thread's tick while it sleeps past its period.
void sched_setmainwake(void (*wake)(void));
// Work has arrived for the main thread's tick (a queued element, a system
// element, memory to give back): wakes it when it sleeps.
void sched_wakemain(void);
// A clock was set in the scheduler: wakes whichever thread runs it.
void sched_clockset(struct _scheduler* s);
// A MIDI packet is waiting in the input ring: the poller wakes and polls.
void sched_midiarrived(void);
// The poll's marks: it begins (its time is set, nothing more is waiting),
// it met its throttle (more may wait).
void sched_pollbegins(void);
void sched_pollfull(void);
// Whether a poll must follow at once (packets or clocks left waiting).
long sched_polling_continues(void);
// The timer thread polling with overdrive on sleeps past its next firing.
void sched_pollersleeps(void);
// The global time was set outside a poll, or its sleeping poller stopped:
// the time it holds is the time.
void sched_globaltimeset(void);
// The global scheduler's time as a poll would set it now: its own while
// polls run, else the timer time.
double sched_globaltime(struct _scheduler* g);
// The main tick ran the main-thread scheduler; whether it has not since the
// main thread went to sleep.
void sched_mainticked(void);
long sched_mainsched_unticked(void);
// The host time (ms) at which the main tick next has work, given the tick's
// period: now or earlier when it has work now or at every tick, +infinity
// when nothing is due.
double sched_main_nextdue(double period);
// The application timer is set to wake at `until` (host ms, +infinity for
// never) and goes to sleep: 1, or 0 when work arrived meanwhile and the
// timer must keep its period (unless a wake has set it so already).
long sched_main_sleep(double until, double period);
// The application timer woke by itself; whether it sleeps.
void sched_main_woke(void);
long sched_main_asleep(void);
// The ticks that did not run while the timer slept, one a period, so far.
long sched_main_ticksskipped(void);

// ---- diagnostics of the application object ----
void sched_takedump(void);
void sched_printthreads(void);
// Posts "%ld: %lx" with the place and address of each element of the
// low-priority queue.
void sched_printqueue(void);

}  // extern "C"
