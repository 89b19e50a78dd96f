// patcher_control.h: the objects that reach other objects without cords
// (`pvar`, `grab`) and those that act on patchers and the application
// (`thispatcher`, `pcontrol`, `key`, `keyup`, `opened`).
#pragma once

#include "kiv/kernel.h"

extern "C" {

void pvar_initclass(void);
void grab_initclass(void);
void thispatcher_initclass(void);
void pcontrol_initclass(void);
void key_initclass(void);
void keyup_initclass(void);

// The patcher's hooks into its pvars (through their "connectsym",
// "disconnectsym" and "clearconnectsym" methods): each acts only when the
// name is the pvar's own.
void pvar_connectsym(t_object* x, t_symbol* name);
void pvar_disconnectsym(t_object* x, t_symbol* name);
void pvar_clearconnectsym(t_object* x, t_symbol* name);
void pvar_settabsize(t_object* x, t_atom_long count);

// The outlets a running `thispatcher` message publishes for the patcher's
// answers; null outside such a message.
extern void* g_thispatcher_out;
extern void* g_thispatcher_out2;

// The application's key handlers: the key's four values through the shared
// key-down (up 0) or key-up (up 1) outlets, when any `key` or `keyup` made them.
void key_sendshared(long up, long character, long keycode, long modifiers, long independent);
// One shared outlet of `key` (up 0) or `keyup` (up 1): 0 character, 1 key
// code, 2 modifiers, 3 system key code; null until such an object made them.
void* key_sharedoutlet(long up, long index);

// Offers a file the application was asked to open to the `opened` objects:
// 1 when one took it.
short opened_load(const char* filename, short path, t_fourcc type);
// The `opened` constructor of the creation table.
void* opened_new(t_symbol* type, t_symbol* patchername);

}  // extern "C"
