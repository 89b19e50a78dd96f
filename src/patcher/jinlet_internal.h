// jinlet_internal.h: the inlet and outlet boxes. An inlet box gives its
// patcher one more inlet, an outlet box one more outlet; a box that shows the
// patcher gains the inlet or outlet with it.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/string_object.h"

struct inlet;
struct outlet;

extern "C" {

typedef struct _jinlet {
    t_jbox b;
    struct inlet* inlet;  // the patcher's inlet that forwards into the box's outlet
    t_string* comment;
    t_object* patcher;
    long lastindex;
} t_jinlet;

typedef struct _joutlet {
    t_jbox b;
    struct outlet* outlet;  // the patcher's outlet that the box's inlet forwards to
    t_string* comment;
    t_object* patcher;
    long lastindex;
} t_joutlet;

// Register the "box" classes "inlet" and "outlet"; idempotent.
void jinlet_initclass(void);
void joutlet_initclass(void);

void* jinlet_new(t_symbol* s, long argc, t_atom* argv);
void jinlet_free(t_jinlet* x);
void* joutlet_new(t_symbol* s, long argc, t_atom* argv);
void joutlet_free(t_joutlet* x);

// The box's number as seen from the box that shows its patcher (1-based), 0
// when no box shows the patcher.
long jinlet_getindex(t_jinlet* x);
long joutlet_getindex(t_joutlet* x);

// The label the tile shows: the index, or "i" / "o" at index 0; empty for a
// box narrower than 14 units. Writes at most size bytes.
void jinlet_label(t_jinlet* x, char* buf, long size);
void joutlet_label(t_joutlet* x, char* buf, long size);

}  // extern "C"
