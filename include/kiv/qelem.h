/* qelem.h: work handed to the main thread (queue elements and deferred
   calls) and calls made from a clock at a scheduler time (scheduled calls). */
#ifndef KIV_QELEM_H
#define KIV_QELEM_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef void (*t_qelemfn)(void* arg);

/* A marked element runs once on the main thread at a later tick; marking it
   again before then does nothing. */
KIV_API void* qelem_new(void* arg, t_qelemfn fn);
KIV_API void qelem_set(void* q);
KIV_API void qelem_unset(void* q);
/* Marks the element and puts it at the head of the queue. */
KIV_API void qelem_front(void* q);
KIV_API void qelem_free(void* q);
/* The idle queue is the low-priority queue. */
KIV_API void qelem_idleset(void* q);
KIV_API void qelem_idleunset(void* q);
KIV_API void qelem_idlefront(void* q);
KIV_API void qelem_idlefree(void* q);
/* Runs nothing; 1 while fewer than 10 elements are queued. */
KIV_API short sched_idledequeue(void);

typedef void (*t_deferfn)(struct object* x, t_symbol* s, short ac, t_atom* av);

/* On the main thread calls at once and returns null; elsewhere as defer_low. */
KIV_API void* defer(struct object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);
KIV_API void* defer_medium(struct object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);
/* Queue a copy of the call for the main thread and return its record. */
KIV_API void* defer_low(struct object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);
KIV_API void* defer_front(struct object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);
KIV_API void* defer_sys_low(struct object* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av);

/* Calls fn(x, s, ac, av) from a clock of the scheduler that serves x. */
KIV_API void schedule(struct object* x, t_deferfn fn, t_atom_long time, t_symbol* s, short ac,
                      t_atom* av);
KIV_API void schedulef(struct object* x, t_deferfn fn, double time, t_symbol* s, short ac,
                       t_atom* av);
KIV_API void schedule_delay(struct object* x, t_deferfn fn, t_atom_long delay, t_symbol* s,
                            short ac, t_atom* av);
KIV_API void schedule_fdelay(struct object* x, t_deferfn fn, double delay, t_symbol* s,
                             short ac, t_atom* av);
/* After the delay, hands the call to defer on the clock's thread. */
KIV_API void schedule_defer(struct object* x, t_deferfn fn, t_atom_long delay, t_symbol* s,
                            short ac, t_atom* av);
KIV_API void schedule_fdefer(struct object* x, t_deferfn fn, double delay, t_symbol* s,
                             short ac, t_atom* av);

KIV_EXTERN_C_END

#endif
