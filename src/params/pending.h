// pending.h: what the built modules need of the parameter system before it
// is built.
#pragma once

#include "kiv/kernel.h"

extern "C" {

void class_parameter_init(t_class* c);
void object_parameter_alloc(t_object* x);
void parameter_free(void);

}  // extern "C"

// ---- creation table ----
extern "C" {
// The old-format preset object; null while there is none.
void* vpreset_new(long count);
}  // extern "C"

// ---- the parameter hub of a patcher (patcher "gethub") ----
extern "C" {
// The patcher's parameter hub, made when create is set; null: no hubs yet.
t_object* parameter_gethub(t_object* patcher, long create);
}  // extern "C"
