// pending.cpp: stands in for the parameter system until it is built: classes
// and objects get no parameter state.

#include "params/pending.h"

extern "C" void class_parameter_init(t_class*) {}

extern "C" void object_parameter_alloc(t_object*) {}

extern "C" void parameter_free(void) {}

// ---- creation table ----
extern "C" void* vpreset_new(long) { return nullptr; }

// ---- the parameter hub of a patcher (patcher "gethub") ----
// No parameter system: no hub, made or not.
extern "C" t_object* parameter_gethub(t_object*, long) { return nullptr; }
