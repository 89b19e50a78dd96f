// pending.cpp: stands in for the built-in objects until they are built.

#include "builtins/pending.h"

// ---- creation table ----
extern "C" void* midiseq_new(t_symbol*, long, t_atom*) { return nullptr; }
extern "C" void* setclock_new(t_symbol*, long, t_atom*) { return nullptr; }




// ---- setclock (time values) ----
// No setclock object exists yet, so every call takes the path of a null
// setclock: the clock runs on its own scheduler.
#include <cmath>

#include "kiv/clocks.h"

extern "C" void setclock_fdelay(t_object* x, void* clock, double delay)
{
    (void)x;
    clock_fdelay(clock, delay);
}

extern "C" void setclock_unset(t_object* x, void* clock)
{
    (void)x;
    clock_unset(clock);
}

extern "C" long setclock_gettime(t_object* x)
{
    (void)x;
    double now = kiv_clock_gettime();
    // A time beyond a long's range is not a time a clock can be set to.
    if (!std::isfinite(now) || std::fabs(now) > 9.0e15)
        return 0;
    return (long)now;
}

// ---- setclock time (metro's clocker) ----
// No setclock exists yet: every name is unbound, so the time is the
// current scheduler's.
extern "C" KIV_API double setclock_getftime(t_object* x, double* time)
{
    (void)x;
    double now = 0.0;
    clock_getftime(&now);
    if (time)
        *time = now;
    return now;
}
