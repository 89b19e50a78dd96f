// scheduler_internal.h: the clock and scheduler records and what the kernel
// (the poll, scheduled calls, object freeing) does with them.
#pragma once

#include <atomic>

#include "kiv/clocks.h"
#include "kiv/kernel.h"

extern "C" {

// A clock has no inlet or outlet lists: its fields follow the magic word.
typedef struct _clock {
    t_messlist* c_messlist;
    t_ptr_int c_magic;
    struct _clock* c_next;
    void* c_arg;
    t_clockfn c_fn;
    t_atom_long c_spare;        // 0 for ever; the clock dump prints it
    struct _clock** c_list;     // head of the list the clock is in; null when unset
    double c_keytime;           // logical time plus offset: the list's order
    double c_time;              // logical time
    t_object* c_sched;          // null stands for the global scheduler
    t_object* c_owner;
    // Every clock made on a scheduler is linked to it (under the scheduler's
    // own clock region), so that freeing the scheduler can let go of them.
    struct _clock* c_peer_next;
    struct _clock* c_peer_prev;
} t_clock;

typedef struct _scheduler {
    t_object s_ob;
    void* s_obex;
    t_object* s_owner;
    t_clock* s_clocks;          // ascending key time
    t_clock* s_everytime;       // most recently set first
    std::atomic<double> s_time;         // read from any thread
    t_critical s_clock_critical;
    t_critical s_timer_critical;
    std::atomic<t_atom_long> s_chained;
    t_clock* s_peers;                   // every clock made on this scheduler
} t_scheduler;

extern t_scheduler* g_global_scheduler;

// Whether a word taken from a clock or an extended header may be read as an
// object: entries can hold plain numbers, which must not be dereferenced.
inline bool scheduler_isobject(const void* x)
{
    uintptr_t p = (uintptr_t)x;
    return p >= 65536 && (p % alignof(void*)) == 0 &&
           ((const t_object*)x)->magic == KIV_OBJECT_MAGIC;
}

// A scheduler object, or null for anything else.
t_scheduler* scheduler_valid(void* x);

// Start-up: the classes, the current-scheduler key and the global scheduler.
// Later calls do nothing.
void scheduler_init(void);

// The clock class; null before scheduler_init.
t_class* clock_class(void);
void clock_insert(t_clock* c, double time);
void clock_insert2(t_clock* c, double time, double offset);
// The caller holds the clock's resolved clock region.
void clock_unset_nolock(t_clock* c);
// Runs the clock's function inside a scheduler event context.
void clock_execute(t_clock* c);
void clock_setowner(t_clock* c, t_object* owner);
// Links a new clock to its scheduler (a clock naming anything but a live
// scheduler passes to the global one); release undoes it.
void clock_peer_link(t_clock* c);
void clock_peer_release(t_clock* c);
void object_getftime(t_object* x, double* time);

// 1: the main-thread scheduler, made on first request; else the global one.
t_object* scheduler_getglobal(long which);
// The global scheduler when chained, else the scheduler itself; null gives
// the global one.
t_scheduler* scheduler_resolve(t_object* sched);
// The resolved timed list's head.
t_clock** scheduler_getclkset(t_object* sched);
t_critical scheduler_get_clock_critical(t_object* sched);
t_critical scheduler_get_timer_critical(t_object* sched);
// The object the scheduler serves; null for anything that is not a scheduler.
t_object* scheduler_getowner(t_object* sched);
void scheduler_tickmainthread(void);
// The main-thread scheduler when it has been made, else null.
t_scheduler* scheduler_mainthread(void);
// Bit 0: skip the thread's stack-limit set-up; bit 1: take neither region.
void scheduler_run_flags(t_object* sched, long flags, double until);
void scheduler_purgeclocks(t_object* sched, t_object* owner);
t_kiv_err scheduler_chaintoglobal(t_object* sched, long flag);
long scheduler_any_threads_possible(void);
long scheduler_allchainedtoglobal(void);
void scheduler_free(t_object* sched);
// Drops every pending clock of the scheduler's own timed list without
// running it (a stopped scheduler).
void scheduler_dropclocks(t_object* sched);

}  // extern "C"
