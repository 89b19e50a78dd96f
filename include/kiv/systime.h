/* systime.h: wall-clock time as the file layer counts it. */
#ifndef KIV_SYSTIME_H
#define KIV_SYSTIME_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Now, in seconds since 1 January 1904: the count every stored date uses.
   It carries no time-zone offset, so dates written in one zone read the
   same in another; local time is applied only where a date is shown. */
KIV_API unsigned long systime_seconds(void);

/* The millisecond counter in ticks of 1/60 second (truncated); it wraps with
   the 32-bit counter. */
KIV_API unsigned long systime_ticks(void);

/* A date and time of the calendar: month 1 to 12, day 1 to 31; seven 32-bit
   fields in this order, as plug-ins read them. */
typedef struct _datetime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
} t_datetime;

/* The current local date and time. */
KIV_API void systime_datetime(t_datetime* d);

/* Calendar dates and seconds since 1904 in local time, with one fixed local
   offset (the zone's at 31 December 2011), so daylight saving never moves a
   count: a winter date round-trips exactly, a summer date's count is an hour
   less than its calendar reading. Month 1 to 12; 0 when the date cannot be
   had. Stored dates (files) carry no offset: do not show them with these. */
KIV_API unsigned long systime_datetoseconds(const t_datetime* date);
KIV_API void systime_secondstodate(unsigned long seconds, t_datetime* date);

/* The toolkit's millisecond counter: 32 bits from an arbitrary start; wraps. */
KIV_API unsigned long systime_ms(void);

/* The record, read as UTC, as the locale's text (UTF-8, at most size bytes
   with its zero). Flag 0x10: "Today " or "Yesterday " and the time alone for
   those days; the prefix counts against size. */
KIV_API void sysdateformat_formatdatetime(t_datetime* d, long flags, long unused, char* text,
                                          long size);
/* Reads "year-month-day hour:minute:second"; milliseconds 0. */
KIV_API void sysdateformat_strftimetodatetime(const char* text, t_datetime* d);

#ifdef __cplusplus
static_assert(sizeof(t_datetime) == 28, "seven 32-bit fields");
static_assert(offsetof(t_datetime, millisecond) == 24, "milliseconds come last");
#else
_Static_assert(sizeof(t_datetime) == 28, "seven 32-bit fields");
#endif

KIV_EXTERN_C_END

#endif
