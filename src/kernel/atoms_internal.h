// atoms_internal.h: kernel-internal atom tests.
#pragma once

#include "kiv/atoms.h"

extern "C" {

// 1 for a symbol "#" followed by a digit: the argument placeholders of old
// patcher text.
long ispound(const t_atom* a);

// strtod in the C locale, whatever the user's locale.
double text_todouble(const char* text, char** end);

}  // extern "C"
