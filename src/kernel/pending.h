// pending.h: what the built modules need of kernel modules that land later
// (schedulers and queues, outlets, typed dispatch, the creation tables).
// src/kernel/pending.cpp holds them until then.
#pragma once

extern "C" {

// The scheduler's timer clock in milliseconds (monotonic).
double systimer_gettime(void);
// Non-zero when threads other than the main one may run the scheduler.
long scheduler_any_threads_possible(void);
// Releases the calling thread's send record of the outlets.
void outlet_thread_destroy(void);

}  // extern "C"

#include "kiv/kernel.h"

extern "C" {

// ---- typed dispatch ----
// The entry to call for a selector (class entry, then anything); null when
// none. The stand-in knows no attributes.
t_messlist* typedmess_lookup(t_object* x, t_symbol* s, long strict);
// Calls an entry: whole-message entries, and word-typed ones (long, symbol,
// object) converted one by one. Floats wait for the real dispatcher.
void* typedmess_fun(t_object* x, t_messlist* m, t_symbol* s, short ac, t_atom* av);
method zgetfn(t_object* x, t_symbol* s);
method egetfn(t_object* x, t_symbol* s);
void* nullfn(void);

// The creator object bound to "#N". Its message list is null until the
// creation table exists: no creator methods.
extern t_object g_kiv_qnewobj;

// ---- schedulers and queues ----
t_object* scheduler_fromobject(t_object* x);
t_object* scheduler_getglobal(long which);
void scheduler_purgeclocks(t_object* sched, t_object* owner);
t_critical scheduler_get_clock_critical(t_object* sched);
t_object* scheduler_getowner(t_object* sched);
void sched_purgeqelems(t_object* owner);
typedef void (*t_deferfn)(t_object* x, t_symbol* s, short ac, t_atom* av);
void* defer_medium(void* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);

// ---- outlets ----
void* outlet_anything(void* outlet, t_symbol* s, short ac, t_atom* av);

// ---- the object name table ----
long nametab_filename(char* out, t_symbol* name);
long nametab_objectname(const char* filename, t_symbol** out);
void nametab_makealiases(t_symbol* filename);

}  // extern "C"
