/*
 * Checks that a broken-down time becomes day/month/year text whose time of day is left out exactly
 * at midnight.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/DateTimeText.h"

namespace {

TEST(DateTimeText, Formats) {
  auto at = [](int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return platform::DateTimeText(t);
  };
  EXPECT_EQ(at(2024, 3, 7, 9, 5, 2), "07/03/2024 09:05:02");
  EXPECT_EQ(at(1999, 12, 31, 23, 59, 59), "31/12/1999 23:59:59");
  EXPECT_EQ(at(2024, 3, 7, 0, 0, 0), "07/03/2024");  // exactly midnight: no time
  EXPECT_EQ(at(2024, 3, 7, 0, 0, 1), "07/03/2024 00:00:01");
  EXPECT_EQ(at(2024, 3, 7, 12, 0, 0), "07/03/2024 12:00:00");
  // The time group is optional because the clock may stand at exactly midnight.
  EXPECT_TRUE(std::regex_match(platform::NowDateTimeText(),
                               std::regex(R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)")));
}

}  // namespace
