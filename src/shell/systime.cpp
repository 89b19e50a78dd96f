// systime.cpp: wall-clock time in seconds since 1904. The count comes from
// the file layer's one date conversion, so a date the clock gives and a
// file's modification date always compare on the same scale.

#include "kiv/systime.h"

#include <atomic>
#include <chrono>

#include <juce_core/juce_core.h>

#include "files/file_platform.h"

extern "C" KIV_API unsigned long systime_seconds(void)
{
    // Not clock_gettime: the interface exports a function of that name, and
    // the library never calls glibc by a name it shares.
    using namespace std::chrono;
    auto unixseconds = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return (unsigned long)file_platform_datefromunix((int64_t)unixseconds);
}

// ---- the calendar ----

#include <ctime>

#include "shell/systime_internal.h"

// One fixed offset, taken at a winter date, so a count of seconds never
// jumps with daylight saving: a date and its seconds round-trip in winter.
extern "C" long systime_seconds_behind_utc(void)
{
    static const long offset = [] {
        struct tm tm {};
        tm.tm_year = 2011 - 1900;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_isdst = 0;
        time_t local_as_utc = timegm(&tm);
        time_t utc = mktime(&tm);
        if (local_as_utc == (time_t)-1 || utc == (time_t)-1)
            return 0L;
        return (long)(utc - local_as_utc);
    }();
    return offset;
}

extern "C" KIV_API unsigned long systime_datetoseconds(const t_datetime* date)
{
    if (!date)
        return 0;
    struct tm tm {};
    tm.tm_year = (int)date->year - 1900;
    tm.tm_mon = (int)date->month - 1;
    tm.tm_mday = (int)date->day;
    tm.tm_hour = (int)date->hour;
    tm.tm_min = (int)date->minute;
    tm.tm_sec = (int)date->second;
    tm.tm_isdst = -1;  // the zone's own rule for that day decides
    time_t t = mktime(&tm);
    if (t == (time_t)-1)
        return 0;
    int64_t seconds = file_platform_datefromunix((int64_t)t - systime_seconds_behind_utc());
    return seconds < 0 ? 0 : (unsigned long)seconds;
}

extern "C" KIV_API void systime_secondstodate(unsigned long seconds, t_datetime* date)
{
    if (!date)
        return;
    time_t t = (time_t)(file_platform_unixfromdate((int64_t)seconds) + systime_seconds_behind_utc());
    struct tm tm {};
    localtime_r(&t, &tm);
    date->year = tm.tm_year + 1900;
    date->month = tm.tm_mon + 1;
    date->day = tm.tm_mday;
    date->hour = tm.tm_hour;
    date->minute = tm.tm_min;
    date->second = tm.tm_sec;
    date->millisecond = 0;
}

extern "C" KIV_API void systime_datetime(t_datetime* d)
{
    if (!d)
        return;
    juce::Time now = juce::Time::getCurrentTime();
    d->year = now.getYear();
    d->month = now.getMonth() + 1;
    d->day = now.getDayOfMonth();
    d->hour = now.getHours();
    d->minute = now.getMinutes();
    d->second = now.getSeconds();
    d->millisecond = now.getMilliseconds();
}

// ---- the millisecond counter and ticks ----

extern "C" KIV_API unsigned long systime_ms(void)
{
    return (unsigned long)juce::Time::getMillisecondCounter();
}

extern "C" KIV_API unsigned long systime_ticks(void)
{
    return (unsigned long)((double)systime_ms() * 0.06);
}

extern "C" KIV_API long UniqueTickCount(void)
{
    // Random seeds and stamps taken within one tick must still differ.
    static std::atomic<long> last{0};
    long now = (long)systime_ticks();
    long seen = last.load(std::memory_order_relaxed);
    long next;
    do {
        next = now > seen ? now : seen + 1;
    } while (!last.compare_exchange_weak(seen, next, std::memory_order_relaxed));
    return next;
}
