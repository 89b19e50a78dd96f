// prefs_dates_test.cpp: today and yesterday at month, year and leap-year
// ends, dates written in the Berlin zone, and the date-time record read
// from text.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/prefs_internal.h"
#include "kiv/systime.h"

namespace {

// Pins the time zone, so that the expected local times do not depend on the machine that runs the
// tests.
class BerlinTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Berlin", 1);
        setenv("LC_ALL", "C", 1);
        // The C library takes up a changed TZ variable here; TearDown needs the same call after
        // removing it.
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        unsetenv("LC_ALL");
        tzset();
    }
};

// Seconds and milliseconds are zero and the time defaults to noon, so the day comparisons need
// only give a date.
t_datetime date(int y, int m, int d, int h = 12, int mi = 0)
{
    return t_datetime{y, m, d, h, mi, 0, 0};
}

TEST(DateRecord, SevenThirtyTwoBitFieldsEndingWithMilliseconds)
{
    // Seven fields of four bytes each make 28; padding or a wider field would change the size.
    EXPECT_EQ(sizeof(t_datetime), 28u);
    t_datetime d{};
    systime_datetime(&d);
    // Months count from 1 to 12, unlike the 0 to 11 of the C library's struct tm.
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_GE(d.millisecond, 0);
    EXPECT_LT(d.millisecond, 1000);
}

// The answer is 1 for the same day, 2 for the day before and 0 for anything else.
TEST(RelativeDays, TodayAndYesterdayAtTheEndsOfMonthsAndYears)
{
    struct Case {
        t_datetime record, now;
        long expected;
    };
    // The leap-year rows differ only by year: 28 February is yesterday on 1 March 2013, but not on
    // 1 March 2012, when 29 February lies between. The last row, 31 December 2011 seen on 1
    // January 2013, shows that the year itself is compared.
    const Case cases[] = {
        {date(2013, 5, 7), date(2013, 5, 7), 1},
        {date(2013, 5, 6), date(2013, 5, 7), 2},
        {date(2013, 5, 5), date(2013, 5, 7), 0},
        {date(2013, 4, 30), date(2013, 5, 1), 2},
        {date(2013, 4, 29), date(2013, 5, 1), 0},
        {date(2013, 1, 31), date(2013, 2, 1), 2},
        {date(2013, 2, 28), date(2013, 3, 1), 2},
        {date(2012, 2, 28), date(2012, 3, 1), 0},
        {date(2012, 2, 29), date(2012, 3, 1), 2},
        {date(2012, 12, 31), date(2013, 1, 1), 2},
        {date(2012, 12, 30), date(2013, 1, 1), 0},
        {date(2011, 12, 31), date(2013, 1, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sysdateformat_relativeday(&c.record, &c.now), c.expected)
            << c.record.year << "-" << c.record.month << "-" << c.record.day << " seen "
            << c.now.year << "-" << c.now.month << "-" << c.now.day;
}

TEST_F(BerlinTime, DatesAreWrittenInTheLocalZone)
{
    char text[64];
    t_datetime d = date(2013, 7, 1, 10, 30);  // UTC; 12:30 in Berlin's summer
    // The record holds UTC and the text local time. Berlin is two hours ahead in July and one in
    // January, so 23:05 on the 15th becomes 00:05 on the 16th and the date has to move too.
    sysdateformat_formatdatetime(&d, 0, 0, text, sizeof text);
    EXPECT_STREQ(text, "1 Jul 2013 12:30");
    t_datetime w = date(2013, 1, 15, 23, 5);  // past midnight in Berlin's winter
    sysdateformat_formatdatetime(&w, 0, 0, text, sizeof text);
    EXPECT_STREQ(text, "16 Jan 2013 00:05");
}

TEST_F(BerlinTime, TodayIsTheTimeAloneAndThePrefixCountsAgainstTheBuffer)
{
    // Now, as UTC.
    time_t t = time(nullptr);
    // The record is built from UTC, as the formatter converts to local time itself. The C library
    // counts years from 1900 and months from 0, hence the two additions.
    struct tm u {};
    gmtime_r(&t, &u);
    t_datetime now = date(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min);
    char text[64];
    sysdateformat_formatdatetime(&now, 0x10, 0, text, sizeof text);
    EXPECT_EQ(std::string(text).substr(0, 6), "Today ") << text;
    EXPECT_EQ(strlen(text), 11u) << text;  // "Today HH:MM"
    // Eight bytes leave room for seven characters and the terminator. "Today 14:30" would be cut
    // to "Today 1", so the prefix uses up part of the space.
    char small[8];
    sysdateformat_formatdatetime(&now, 0x10, 0, small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(text).substr(0, 7));
}

TEST(DateText, ReadsTheSixFieldsAndZeroesTheRest)
{
    // Every field starts non-zero, and the milliseconds at 9, so a field the parser skipped would
    // keep a visible old value.
    t_datetime d{1, 1, 1, 1, 1, 1, 9};
    sysdateformat_strftimetodatetime("2014-03-09 08:07:06", &d);
    EXPECT_EQ(d.year, 2014);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 9);
    EXPECT_EQ(d.hour, 8);
    EXPECT_EQ(d.minute, 7);
    EXPECT_EQ(d.second, 6);
    EXPECT_EQ(d.millisecond, 0);
    // The record still holds 2014 from the first call, so a year of 0 shows that unreadable text
    // clears it.
    sysdateformat_strftimetodatetime("garbage", &d);
    EXPECT_EQ(d.year, 0);
}

}  // namespace
