// setclock_internal.h: the old-style creator's entry for named user clocks.
#pragma once

#include "kiv/base.h"

extern "C" {
// "setclock name [mode [factor]]"; null, after "setclock: bad arguments",
// without a name.
void* setclock_new(t_symbol* s, long ac, t_atom* av);
}  // extern "C"
