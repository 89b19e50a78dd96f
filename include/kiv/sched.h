/* sched.h: the scheduler poll's tunables, the timer task's host time, the
   suspend and resume notifications and the takeover entry the audio engine
   calls. */
#ifndef KIV_SCHED_H
#define KIV_SCHED_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Setter-style tunables: the old value goes through the pointer (when given),
   then the new one is stored unless it is -1. */
KIV_API void sched_setpollthrottle(t_atom_long n, t_atom_long* old);
KIV_API void sched_setqueuethrottle(t_atom_long n, t_atom_long* old);

KIV_API void sched_suspend(void);
KIV_API void sched_resume(void);

KIV_API short sched_isinpoll(void);
KIV_API short sched_isinqueue(void);

/* Whether the caller is the timer thread. */
KIV_API short isr(void);
KIV_API short isr_set(short value);
KIV_API short inisr_set(short value);

/* Non-null takes the scheduler over, null lets it go. */
KIV_API void sched_set_takeover(void* p);

/* The host time in ms: monotonic, with an origin systimer_settime can move. */
KIV_API double systimer_gettime(void);

KIV_EXTERN_C_END

#endif
