// pending.h: what the built modules need of the loader before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

// Loads an external-object file and runs its main: 0 on success.
short external_load(const char* filename, short path, t_symbol* objectname);

}  // extern "C"

// ---- creation table ----
extern "C" {
// Creates an object of the named class from an external or an abstraction on
// the search path; null when there is none.
void* newload(t_symbol* classname, long ac, t_atom* av);
}  // extern "C"

// ---- loader: the no-unlock flag of patchers loaded from protected files ----
extern "C" {
void loader_setnounlock(short flag);
short loader_getnounlock(void);
}  // extern "C"

// ---- loader: the state of an outermost patcher load ----
extern "C" {
void loader_sethide(long hide);
long loader_loadunderway(void);
void loader_setloadunderway(long underway);
}  // extern "C"

// ---- collectives: open collectives and their hooks of the file layer ----
#include "loader/xpcoll_internal.h"

// ---- collectives: loading a collective's contents and copying its assets ----
extern "C" {
// Runs the start-up texts and opens the patchers of the collective: nothing
// is loaded until the loader is built.
void xpcoll_load(t_xpcoll* x, short argc, t_atom* argv);
// Copies resources and "java" files out of the collective: none here yet.
void xpcoll_copyassets(t_xpcoll* x);
}  // extern "C"
