// fuzz_startup.h: what every fuzz target shares: the start-up the unit tests
// run, once per process, and small helpers for handing input to readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/base.h"

// Brings the kernel, the object system, the files layer, the loader and the
// patcher model up, in the order tests/support/test_main.cpp does. Preferences
// and temporary folders go to a home of the fuzzer's own.
void fuzz_startup(void);

// A handle holding the input bytes (a handle of zero bytes for empty input).
t_handle fuzz_handle(const uint8_t* data, size_t size);
