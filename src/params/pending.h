// pending.h: what the built modules need of the parts of the parameter
// system not built yet.
#pragma once

#include "kiv/kernel.h"
#include "kiv/parameters.h"
#include "params/parameter_system.h"

// ---- parameter context menus and colours (box context menu) ----
extern "C" {
// The parameter items of the object's context menu: appends up to max item
// texts (null: a separator) with their enabled flags; the count added. None
// while there is no parameter system.
long object_parameter_getcontextmenuitems(t_object* obj, long max, const char** items,
                                          char* enabled);
// Carries out parameter item n (from 0); nothing meanwhile.
void object_parameter_contextaction(t_object* obj, long n);
}  // extern "C"
