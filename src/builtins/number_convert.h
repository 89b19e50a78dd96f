// number_convert.h: float-to-integer conversion shared by the arithmetic
// objects and the expression language.
#pragma once

#include <cstdint>

#include "kiv/base.h"

// Truncation toward zero that stays defined for NaN and out-of-range floats
// (NaN gives 0, too large values saturate), where a plain cast is undefined.
inline t_atom_long trunc_long(double f)
{
    if (f != f)
        return 0;
    if (f >= 9223372036854775808.0)
        return INT64_MAX;
    if (f < -9223372036854775808.0)
        return INT64_MIN;
    return (t_atom_long)f;
}
