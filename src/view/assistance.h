// assistance.h: the text that describes an inlet or outlet of a box, shown
// when the pointer rests on it and listed by the view's enumerations.
#pragma once

#include "kiv/kernel.h"

// The size every caller's text buffer has.
#define ASSIST_STRING_MAX 2048

enum { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };

extern "C" {
// Fills text (ASSIST_STRING_MAX bytes) with the description of inlet or
// outlet `index` (0-based) of the box; sets *inletinfo for inlets. A box
// holding no object leaves both untouched.
void assist_getstring(t_object* box, long type, long index, char* text, char* inletinfo);
}
