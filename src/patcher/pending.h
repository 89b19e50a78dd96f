// pending.h: what the kernel needs of the patcher model before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

// The patcher of a box, or null when the object is not a box in a patcher.
t_object* jbox_get_patcher(t_object* box);
// The object a box holds.
t_object* jbox_get_object(t_object* box);
// Shows an error in the patcher's window next to the object.
void jpatcher_error_obtrusive(t_object* patcher, t_object* obj, const char* text);

}  // extern "C"

// ---- creation table ----
extern "C" {
// The comment box of old patchers; null while there is none.
void* comlet_new(t_symbol* s, long ac, t_atom* av);
}  // extern "C"
