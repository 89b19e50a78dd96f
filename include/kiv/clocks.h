/* clocks.h: clocks (timed callbacks) and the schedulers that run them. All
   times are logical times in milliseconds. */
#ifndef KIV_CLOCKS_H
#define KIV_CLOCKS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef void (*t_clockfn)(void* arg);

KIV_API void* clock_new(void* arg, method fn);
KIV_API void* clock_new_withscheduler(void* arg, method fn, struct object* sched);
KIV_API void clock_free(void* clock);
KIV_API void clock_unset(void* clock);
KIV_API void clock_delay(void* clock, t_atom_long delay);
KIV_API void clock_fdelay(void* clock, double delay);
KIV_API void clock_fdelay2(void* clock, double delay, double offset);
KIV_API void clock_set(void* clock, t_atom_long time);
KIV_API void clock_fset(void* clock, double time);
KIV_API void clock_fset2(void* clock, double time, double offset);
KIV_API void clock_everytime_set(void* clock);
/* Exported as clock_gettime, a name glibc's <time.h> declares with another
   signature; the other name lets C and C++ callers include both. */
KIV_API double kiv_clock_gettime(void) __asm__("clock_gettime");
KIV_API void clock_getftime(double* time);
/* The time of a setclock object in ms, also written to *time; for null, the
   current scheduler's time. */
KIV_API double setclock_getftime(struct object* setclock, double* time);

KIV_API struct object* scheduler_new(void);
KIV_API void scheduler_run(struct object* sched, double until);
KIV_API void scheduler_shift(struct object* sched, double delta);
KIV_API void scheduler_settime(struct object* sched, double time);
KIV_API void scheduler_gettime(struct object* sched, double* time);
KIV_API struct object* scheduler_get(void);
KIV_API struct object* scheduler_set(struct object* sched);
KIV_API struct object* scheduler_fromobject(void* x);

KIV_EXTERN_C_END

#endif
