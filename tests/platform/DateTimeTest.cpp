#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(DateTime, EncodeAndDecodeDates)
{
    struct Case {
        int y, m, d;
        bool valid;
        double value;
    };
    const Case cases[] = {
        {1899, 12, 30, true, 0},     {1899, 12, 31, true, 1},      {1900, 1, 1, true, 2},
        {1899, 12, 29, true, -1},    {2005, 3, 7, true, 38418},    {2000, 2, 29, true, 36585},
        {1900, 2, 29, false, 0},     {2004, 2, 29, true, 38046},   {2005, 2, 29, false, 0},
        {2005, 13, 1, false, 0},     {2005, 0, 1, false, 0},       {2005, 1, 0, false, 0},
        {0, 1, 1, false, 0},         {1, 1, 1, true, -693593},     {9999, 12, 31, true, 2958465},
        {10000, 1, 1, false, 0},     {2005, 4, 31, false, 0},
    };
    for (const Case& c : cases) {
        double v = 12345;
        EXPECT_EQ(platform::TryEncodeDate(c.y, c.m, c.d, v), c.valid) << c.y << "-" << c.m << "-" << c.d;
        if (!c.valid) {
            EXPECT_EQ(v, 12345);
            continue;
        }
        EXPECT_EQ(v, c.value);
        const platform::CalendarDate back = platform::DecodeDate(v);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
}

TEST(DateTime, EncodeAndDecodeTimes)
{
    double v = 0;
    ASSERT_TRUE(platform::TryEncodeTime(12, 0, 0, 0, v));
    EXPECT_EQ(v, 0.5);
    ASSERT_TRUE(platform::TryEncodeTime(23, 59, 59, 999, v));
    const platform::ClockTime t = platform::DecodeTime(38418 + v);
    EXPECT_EQ(t.hours, 23);
    EXPECT_EQ(t.minutes, 59);
    EXPECT_EQ(t.seconds, 59);
    EXPECT_EQ(t.milliseconds, 999);
    EXPECT_FALSE(platform::TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(platform::TryEncodeTime(0, 60, 0, 0, v));
    EXPECT_FALSE(platform::TryEncodeTime(0, 0, -1, 0, v));
}

TEST(DateTime, Format)
{
    platform::FormatSettings s;
    double date = 0, time = 0;
    ASSERT_TRUE(platform::TryEncodeDate(2005, 3, 7, date));
    ASSERT_TRUE(platform::TryEncodeTime(14, 30, 5, 42, time));
    struct Case {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {"dd/mm/yyyy", "07/03/2005"}, {"HH:nn:ss", "14:30:05"}, {"d/m/yy", "7/3/05"},
        {"hh:nn:ss.zzz", "14:30:05.042"}, {"yyyy\"-\"mm'x'dd", "2005-03x07"}, {"dd.mm", "07.03"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::FormatDateTime(c.format, date + time, s), c.text) << c.format;
    s.dateSeparator = '-';
    s.timeSeparator = '.';
    EXPECT_EQ(platform::FormatDateTime("dd/mm/yyyy HH:nn", date + time, s), "07-03-2005 14.30");
    EXPECT_EQ(platform::FormatDateTime("dd/mm/yyyy", 0, s), "30-12-1899");
}

TEST(DateTime, TodayIsTheLocalDate)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const platform::CalendarDate today = platform::DecodeDate(platform::Today());
    // The day may turn between the two readings.
    const bool same = today.year == local.tm_year + 1900 && today.month == local.tm_mon + 1 && today.day == local.tm_mday;
    const platform::CalendarDate again = platform::DecodeDate(platform::Today());
    EXPECT_TRUE(same || again.day != today.day);
    EXPECT_EQ(platform::Today(), static_cast<double>(static_cast<long long>(platform::Now())));
}

}  // namespace
