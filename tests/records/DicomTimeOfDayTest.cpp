#include "records/patients/DicomTimeOfDay.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t At(int h, int m, int s, int ms) { return ((h * 60LL + m) * 60 + s) * 1000 + ms; }

TEST(DicomTimeOfDay, ReadsTheFieldsOfATimeText)
{
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"093000", At(9, 30, 0, 0)},
        {"09:30", At(9, 30, 0, 0)},
        {"0930", At(9, 30, 0, 0)},
        {"123456.789", At(12, 34, 56, 789)},
        {"12:34:56.7", At(12, 34, 56, 700)},
        {"153000.999", At(15, 30, 0, 999)},
        {"2400", 0},                      // hours out of range
        {"1260", At(12, 0, 0, 0)},        // minutes out of range
        {"126070", At(12, 0, 0, 0)},      // both out of range
        {"9", 0},                         // "9" orders after "23" as text
        {"12ab", At(12, 0, 0, 0)},        // "b" orders after "59"
        {"1234x6", At(12, 34, 0, 0)},     // "6" orders after "59"
        {"09", At(9, 0, 0, 0)},
        {"09:3", At(9, 3, 0, 0)},         // a field cut short is read as what remains
        {"12", At(12, 0, 0, 0)},
        {"123456.", At(12, 34, 56, 0)},
        {"123456.123456", At(12, 34, 56, 123)},
    };
    for (const Case& c : cases) EXPECT_EQ(DicomTimeOfDay(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DicomTimeOfDay, UnreadableTextsCountAsMidnight)
{
    for (const char* text : {"123456.1234567", "1:3000", "121/", "12341/"})
        EXPECT_EQ(DicomTimeOfDay(text), 0) << text;
}

TEST(DicomTimeOfDay, OrdersTimesOfOneDay)
{
    EXPECT_LT(DicomTimeOfDay("090000"), DicomTimeOfDay("15:30"));
    EXPECT_EQ(DicomTimeOfDay("09:00:00"), DicomTimeOfDay("0900"));
}

}  // namespace
