// route_select.h: what the kernel's creation table and old patcher code
// reach of `select` directly.
#pragma once

#include "kiv/base.h"

extern "C" {

// Makes a `select` object (the class is built on first use); the creator
// object calls it for the names "select" and "sel".
void* select_new(t_symbol* s, long ac, t_atom* av);
// Replaces match index (from 0) when it is within the object's matches.
void sel_set_trigitem(t_object* x, long index, t_atom* a);

}  // extern "C"
