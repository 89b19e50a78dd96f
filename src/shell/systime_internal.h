// systime_internal.h: the calendar conversions between seconds since 1904
// and local dates.
#pragma once

#include "kiv/systime.h"

extern "C" {
// The one local offset every conversion uses: UTC minus local time at
// 31 December 2011 00:00, in seconds (positive west of Greenwich).
long systime_seconds_behind_utc(void);
}  // extern "C"
