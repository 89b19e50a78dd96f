// qelem_internal.h: the queue element, deferred-call and scheduled-call
// records and what the kernel (the main tick, object freeing, the clock
// purge, start-up) does with them.
#pragma once

#include <atomic>

#include "kiv/kernel.h"
#include "kiv/qelem.h"

extern "C" {

// ---- queue elements ----

// A plain record: nothing reads an object header in it.
typedef struct _qelem {
    struct _qelem* q_next;
    void* q_arg;
    t_qelemfn q_fn;
    std::atomic<short> q_set;  // 1 while queued; read without the mutex by qelem_free
    t_object* q_owner;
} t_qelem;

// The owner's freeing removes the element from the queue.
void qelem_setowner(t_qelem* q, t_object* owner);
// The queue mutex, made on first use; never held while an element runs.
void qelem_critical_enter(void);
void qelem_critical_exit(void);
// The caller holds the queue mutex.
void qelem_unset_nolock(t_qelem* q);
void qelem_idleunset_nolock(t_qelem* q);
// The main tick's service of the low-priority queue.
void sched_dequeue(void);
// Removes the owner's elements; frees the deferred calls among them.
void sched_purgeqelems(t_object* owner);
// Elements queued now (diagnostics and tests).
long qelem_queue_count(void);

// ---- system queue elements ----

typedef void (*t_sysqelemfn)(void* arg, void* element);

typedef struct _sysqelem {
    t_object s_ob;
    void* s_extra1;  // kept for the constructor's callers, never read
    void* s_extra2;
    t_sysqelemfn s_fn;
    void* s_arg;
    std::atomic<char> s_set;
} t_sysqelem;

// Registers "sysqelem" in "nobox" and makes the queue; sched_init calls it.
// Later calls do nothing.
void sysqelem_initclass(void);
t_sysqelem* sysqelem_new(void* arg, t_sysqelemfn fn, void* extra1, void* extra2);
void sysqelem_set(t_sysqelem* x);
void sysqelem_unset(t_sysqelem* x);
// The main tick's service of the system queue.
void sysqelem_dequeue(void);
// The host time (ms) after which the service next runs an element, or
// +infinity while none is set.
double sysqelem_nextdue(void);
// Stores the throttle through old (when given), then sets it unless n is -1.
void sysqelem_setthrottle(t_atom_long n, t_atom_long* old);

// ---- deferred calls ----

// Bit 0 as the record's users know it; bit 1 says which kind of element
// carries the call, so that freeing never guesses from its memory.
enum { DEFER_FLAG_IDLEFRONT = 0x1, DEFER_FLAG_SYSQUEUE = 0x2 };

typedef struct _defer {
    t_object d_ob;
    t_object* d_receiver;
    t_symbol* d_sel;
    t_deferfn d_fn;
    short d_count;
    t_atom* d_atoms;    // owned copy; null without atoms
    void* d_element;    // qelem, or sysqelem for defer_sys_low
    unsigned short d_flags;
} t_defer;

// The symbol "idlepriority": as a selector it makes a deferred call unowned.
extern t_symbol* ps_idlepriority;

// Start-up: makes "idlepriority" and the deferred-call class. Idempotent.
void defer_init(void);
void defer_exec(t_defer* x);
void defer_free(t_defer* x);

// ---- scheduled calls ----

typedef struct _schedule {
    t_object s_ob;
    t_object* s_receiver;
    t_symbol* s_sel;
    t_deferfn s_fn;
    short s_count;
    t_atom* s_atoms;
    void* s_clock;
} t_schedule;

t_schedule* schedule_setup(t_object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);
void schedule_exec(t_schedule* x);
void schedule_execdefer(t_schedule* x);
void schedule_free(t_schedule* x);
// The clock purge's disposal: the clock is out of its list already.
void schedule_purgefree(t_schedule* x);

}  // extern "C"
