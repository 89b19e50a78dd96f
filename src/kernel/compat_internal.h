// compat_internal.h: the kernel-internal part of the older interface.
#pragma once

#include "kiv/base.h"

extern "C" {

// A new event begins on the calling thread; the scheduler calls it before
// every queue element, MIDI packet and clock run it services.
void evnum_incr(void);
// The reference of the temporary resource file.
short tempfile(void);

}  // extern "C"
