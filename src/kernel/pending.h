// pending.h: what the built modules need of kernel modules that land later
// (schedulers and queues, outlets). src/kernel/pending.cpp holds them until
// then.
#pragma once

#include "kiv/kernel.h"
// Callers of the senders that once stood in here find them through this.
#include "kernel/outlet_send_internal.h"

extern "C" {

// The scheduler's timer clock in milliseconds (monotonic).
double systimer_gettime(void);
// Non-zero when threads other than the main one may run the scheduler.
long scheduler_any_threads_possible(void);

// ---- schedulers and queues ----
t_object* scheduler_fromobject(t_object* x);
t_object* scheduler_getglobal(long which);
void scheduler_purgeclocks(t_object* sched, t_object* owner);
t_critical scheduler_get_clock_critical(t_object* sched);
t_object* scheduler_getowner(t_object* sched);
void sched_purgeqelems(t_object* owner);
typedef void (*t_deferfn)(t_object* x, t_symbol* s, short ac, t_atom* av);
void* defer_medium(void* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);

}  // extern "C"

// ---- binbuf ----
extern "C" {
// Copies the atom at the cursor (type index, value offset; both start at 0)
// and advances it: 0, or 1 at the end.
short binbuf_getatom(void* b, long* typeoffset, long* valueoffset, t_atom* out);
// Appends the atoms and a semicolon as one message: 0, or -1 when it cannot.
long binbuf_insert(void* b, t_symbol* s, short ac, t_atom* av);
}  // extern "C"

// ---- message text: the text of one atom ----
extern "C" {
// The atom's text in a buffer that stays valid until the next call.
const char* atom_string(const t_atom* a);
// The text of a type code and a value word, as the message evaluator posts it.
const char* attostr(unsigned char type, const void* value);
}  // extern "C"

// ---- message text: atom arrays for callers ----
extern "C" {
// The caller's array when capacity and array are given (-1 when it holds
// fewer than count), else count new atoms (-4 when memory runs out); the
// flag, when given, says whether the array was allocated.
t_max_err atom_alloc_array(long count, long* capacity, t_atom** array, char* allocated);
}  // extern "C"

// ---- clocks (compatibility entry points) ----
extern "C" {
// Stores the calling thread's current scheduler time in ms.
void clock_getftime(double* time);
void clock_set(void* clock, t_atom_long time);
void clock_unset(void* clock);
void clock_delay(void* clock, t_atom_long delay);
}  // extern "C"

// ---- queue elements and the low-priority queue service (qelems) ----
extern "C" {
typedef void (*t_qelemfn)(void* arg);
// A new unset element.
void* qelem_new(void* arg, t_qelemfn fn);
// Marks the element and queues it for the main thread; a set element stays put.
void qelem_set(void* q);
// Unsets and frees the element.
void qelem_free(void* q);
// The main tick's service: runs the queued elements.
void sched_dequeue(void);
}  // extern "C"

// ---- schedulers: timer regions (connecting outlets) ----
extern "C" {
// The timer region of the scheduler; null stands for the global scheduler's.
t_critical scheduler_get_timer_critical(t_object* sched);
}  // extern "C"
