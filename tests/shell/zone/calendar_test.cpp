// The calendar in a zone with daylight saving (its own binary, so the zone
// is set before anything reads it): the one fixed offset, dates and their
// seconds, file dates shown from UTC, and the unique tick count.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "files/filedb_internal.h"
#include "files/file_platform.h"
#include "kiv/input_state.h"
#include "kiv/systime.h"
#include "shell/systime_internal.h"

namespace {

// Set before main, so the offset, taken once at first use, is Berlin's.
const bool s_berlin = [] {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return true;
}();

// The seconds since 1904 a plain calendar count gives the fields, with
// Berlin's standard offset and no daylight saving.
int64_t calendar_count(const t_datetime& d)
{
    struct tm tm {};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    return (int64_t)timegm(&tm) + FILE_PLATFORM_EPOCH_OFFSET;
}

bool same_fields(const t_datetime& a, const t_datetime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

}  // namespace

TEST(Calendar, TheFixedOffsetIsUtcMinusLocalTime)
{
    ASSERT_TRUE(s_berlin);
    EXPECT_EQ(systime_seconds_behind_utc(), -3600);
}

TEST(Calendar, AWinterDateRoundTripsAndASummerDateIsAnHourOff)
{
    struct Case {
        t_datetime date;
        int64_t off;  // calendar count minus the seconds
    };
    const Case cases[] = {
        {{2026, 1, 15, 12, 30, 45, 0}, 0},
        {{2011, 12, 31, 0, 0, 0, 0}, 0},
        {{2026, 7, 15, 12, 30, 45, 0}, 3600},
        {{2026, 3, 29, 3, 30, 0, 0}, 3600},  // the first hour of summer time
    };
    for (const Case& c : cases) {
        unsigned long seconds = systime_datetoseconds(&c.date);
        EXPECT_EQ(calendar_count(c.date) - (int64_t)seconds, c.off) << c.date.month;
        t_datetime back{};
        systime_secondstodate(seconds, &back);
        EXPECT_TRUE(same_fields(back, c.date)) << c.date.month << ": " << back.hour;
    }
}

TEST(Calendar, FileDatesShowTheLocalTimeOfTheirInstant)
{
    // 15 July 2026 10:30:45 UTC is 12:30:45 in Berlin; 15 January 11:00 UTC
    // is 12:00.
    struct Case {
        int64_t unixseconds;
        const char* shown;
    };
    const Case cases[] = {{1784111445, "2026-07-15 12:30:45"}, {1768474800, "2026-01-15 12:00:00"}};
    for (const Case& c : cases) {
        char text[32];
        pathcache_datetostring((uint64_t)file_platform_datefromunix(c.unixseconds), text,
                               sizeof text);
        EXPECT_STREQ(text, c.shown);
    }
}

TEST(Calendar, UniqueTickCountsWithinOneTickAreConsecutive)
{
    // Tried until both calls fall inside one tick of the counter; a tick is
    // 16 ms, so the first try nearly always does.
    bool within = false;
    for (int i = 0; i < 1000 && !within; ++i) {
        unsigned long tick = systime_ticks();
        long a = UniqueTickCount();
        long b = UniqueTickCount();
        within = systime_ticks() == tick;
        if (within)
            EXPECT_EQ(b, a + 1);
        else
            EXPECT_GT(b, a);
    }
    EXPECT_TRUE(within);
    long last = UniqueTickCount();
    for (int i = 0; i < 10000; ++i) {
        long next = UniqueTickCount();
        ASSERT_GT(next, last);
        last = next;
    }
}
