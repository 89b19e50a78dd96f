// systime_internal.h: the calendar conversions between seconds since 1904
// and local dates.
#pragma once

#include "kiv/systime.h"

extern "C" {
// Seconds since 1 January 1904 to the local calendar.
void systime_secondstodate(unsigned long seconds, t_datetime* date);
// Seconds since 1 January 1904 of a local date and time (month 1 to 12);
// 0 when the date cannot be had.
unsigned long systime_datetoseconds(const t_datetime* date);
// The one local offset every conversion uses: UTC minus local time at
// 31 December 2011 00:00, in seconds (positive west of Greenwich).
long systime_seconds_behind_utc(void);
}  // extern "C"
