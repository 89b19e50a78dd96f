// storage_constructors.h: the constructors of `float`, `swap`, `fswap` and
// `unpack`, which the kernel's creation table calls by name, and the start-up
// registration of the number, gating and list classes.
#pragma once

#include "kiv/base.h"

extern "C" {

void* real_new(double value);
void* swap_new(t_symbol* s, long ac, t_atom* av);
void* fswap_new(t_symbol* s, long ac, t_atom* av);
void* unpack_new(t_symbol* s, long ac, t_atom* av);

void integer_initclass(void);
void accum_initclass(void);
void absval_initclass(void);
void change_initclass(void);
void random_initclass(void);
void gate_initclass(void);
void switch_initclass(void);
void bangbang_initclass(void);
void pack_initclass(void);
void unpack_initclass(void);
void bag_initclass(void);

}  // extern "C"
