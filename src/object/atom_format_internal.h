// atom_format_internal.h: the variable-argument forms of the format-letter
// conversions, for the system's own variadic wrappers.
#pragma once

#include <cstdarg>

#include "kiv/atom_format.h"

extern "C" {

t_kiv_err atom_setformat_va(long* ac, t_atom** av, const char* fmt, va_list args);
t_kiv_err atom_getformat_va(long ac, t_atom* av, const char* fmt, va_list args);

}  // extern "C"
