/* setclock.h: scheduling kernel clocks on a named user clock. A null
   setclock stands for the scheduler itself. */
#ifndef KIV_SETCLOCK_H
#define KIV_SETCLOCK_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Sets the clock `delay` ms after the setclock's current time; clocks of
   equal time fire in the order they were set. */
KIV_API void setclock_fdelay(struct object* x, void* clock, double delay);
KIV_API void setclock_delay(struct object* x, void* clock, t_atom_long delay);
KIV_API void setclock_unset(struct object* x, void* clock);
/* The setclock's current time in ms. */
KIV_API double setclock_fgettime(struct object* x);
KIV_API t_atom_long setclock_gettime(struct object* x);
/* The same, also stored through `time`. */
KIV_API double setclock_getftime(struct object* x, double* time);

KIV_EXTERN_C_END

#endif
