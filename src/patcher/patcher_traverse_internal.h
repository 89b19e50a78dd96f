// patcher_traverse_internal.h: the walks' helpers used inside the library.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// The record that jpatcher_applytoboxes and jpatcher_applytolines hand to
// each element through jpatcher_applyfunc.
typedef struct _jpatcher_applyrecord {
    method fn;
    void* a;
    void* b;
    void* c;
} t_jpatcher_applyrecord;

void jpatcher_applyfunc(t_object* element, t_jpatcher_applyrecord* r);

// A selector and its atoms, as the deferred notifications hand them over.
typedef struct _jpatcher_typedcall {
    t_symbol* s;
} t_jpatcher_typedcall;

void jpatcher_call_object_method_typed(t_object* x, t_jpatcher_typedcall* call, long argc,
                                       t_atom* argv);

// The next patcher the object holds, from the running index (advanced), or
// null at the end. An object that is a patcher holds itself only.
t_object* jpatcher_nextsubpatcher(t_object* obj, long* index, void* arg);

// The patcher's "traverse", "traverseunique", "traverseclear", "iterate"
// style methods and the traversal-based ones, for the patcher's method table.
}  // extern "C"
