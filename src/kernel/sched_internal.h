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

// ---- diagnostics of the application object ----
void sched_takedump(void);
void sched_printthreads(void);
// Posts "%ld: %lx" with the place and address of each element of the
// low-priority queue.
void sched_printqueue(void);

}  // extern "C"
