// pending.h: what the kernel needs of the built-in objects before they are
// built.
#pragma once

#include "kiv/base.h"

extern "C" {

// Sends an error text to every subscribed error object.
void error_dispatch(t_object* obj, const char* text);

}  // extern "C"

// ---- creation table ----
// The constructors of the built-in objects that old patcher text creates
// through the creator object; each answers null while its object is unbuilt.
extern "C" {
void* midiseq_new(t_symbol* s, long ac, t_atom* av);
void* setclock_new(t_symbol* s, long ac, t_atom* av);
}  // extern "C"


// ---- setclock (time values) ----
// The setclock object's scheduling, for time values that name one. Until
// setclock exists these behave as for a null setclock.
extern "C" {
// clock_fdelay of the clock.
void setclock_fdelay(t_object* x, void* clock, double delay);
// clock_unset of the clock.
void setclock_unset(t_object* x, void* clock);
// The current scheduler time as a whole number of ms.
long setclock_gettime(t_object* x);
}  // extern "C"
