// object_test_support.h: what the object tests share. Name spaces live for the
// whole process, so every class a test makes gets a name of its own.
#pragma once

#include <string>

#include "kiv/kernel.h"

template <typename F>
method M(F fn)
{
    return (method)(void (*)(void))fn;
}

// stem followed by a number no earlier call returned.
inline std::string unique_name(const char* stem)
{
    static int n = 0;
    return std::string(stem) + std::to_string(++n);
}
