// Tests of the text-to-number, file-time and UID-order utilities (a multi-valued text gives its first value, and
// texts longer than the buffers are bounded).
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "dicom/elements/TanFileDateTime.h"
#include "dicom/elements/TanStr2Float.h"
#include "dicom/elements/TanStr2Int.h"
#include "dicom/elements/UIDGreater.h"

using QVN_utility::TanFileDateTime;
using QVN_utility::TanStr2Float;
using QVN_utility::TanStr2Int;
using QVN_utility::UIDGreater;

namespace {

// AsFloat returns a double that has been rounded to single precision. 0.1 comes back as about
// 0.100000001490116, so expected values need the same rounding before an exact comparison.
double Single(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

// ---------------------------------------------------------------------------
// TanStr2Int

TEST(Str2Int, KeepsSignAndDigitsOfTheFirstValue) {
  // The kept text and the number are checked apart because they can disagree: a number outside the
  // range keeps its digits but yields 0.
  struct Case {
    const char* text;
    const char* kept;
    std::int32_t value;
  } cases[] = {
      {"", "", 0},
      {"-", "-", 0},
      {"abc", "", 0},
      {"-12", "-12", -12},
      // A decimal point ends the integer part; nothing after it counts.
      {" 12.7 ", "12", 12},
      {"1.0", "1", 1},
      {"-3.9", "-3", -3},
      {".5", "", 0},
      {"7.5\\8", "7", 7},
      {"+5", "5", 5},
      {"0012", "0012", 12},
      {"12 mm", "12", 12},
      {" -5", "5", 5},  // "-" counts only as the first character
      {"--5", "-5", -5},
      {"2147483647", "2147483647", 2147483647},
      {"-2147483648", "-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", "2147483648", 0},  // outside the signed 32-bit range
      {"-2147483649", "-2147483649", 0},
      {"9999999999", "9999999999", 0},
      // First value of a multi-valued text: scanning stops at the first backslash.
      {"1\\2", "1", 1},
      {"40\\80", "40", 40},
      {"-3\\-4", "-3", -3},
      {"\\5", "", 0},
      // Longer than the 12-character buffer: bounded; leading zeros make room,
      // more significant digits than fit mean a number outside the range.
      {"0000000000000000012", "000000000012", 12},
      {"-0000000000000000007", "-00000000007", -7},
      {"000000000002147483647", "002147483647", 2147483647},
      {"1234567890123456789", "123456789012", 0},
      {"  1 2 3 4 5 6 7 8 9 0 1 2 3", "123456789012", 0},
  };
  for (const auto& c : cases) {
    // When the text is too long, leading zeros give way first. The minus sign uses one of the 12
    // places, so -0000000000000000007 keeps 11 digits. Without zeros to drop, the first 12 digits
    // stay, and 123456789012 is out of range.
    TanStr2Int s(c.text);
    EXPECT_STREQ(s.AsText(), c.kept) << '"' << c.text << '"';
    EXPECT_EQ(s.AsInt(), c.value) << '"' << c.text << '"';
  }
}

TEST(Str2Int, NullAndVeryLongTexts) {
  // A null pointer is treated like an empty text.
  TanStr2Int none(nullptr);
  EXPECT_STREQ(none.AsText(), "");
  EXPECT_EQ(none.AsInt(), 0);

  const std::string longDigits(10000, '7');
  TanStr2Int big(longDigits.c_str());
  // The kept text fills the buffer exactly, so all of kCapacity is usable for characters.
  EXPECT_EQ(std::string(big.AsText()).size(), static_cast<std::size_t>(TanStr2Int::kCapacity));
  EXPECT_EQ(big.AsInt(), 0);

  // The significant digits come after 10000 zeros, so scanning must go on past a full buffer for
  // 42 to be found.
  const std::string zeros = std::string(10000, '0') + "42";
  TanStr2Int padded(zeros.c_str());
  EXPECT_EQ(padded.AsInt(), 42);
}

// ---------------------------------------------------------------------------
// TanStr2Float

TEST(Str2Float, KeepsTheCharactersOfOneReal) {
  const double inf = std::numeric_limits<double>::infinity();
  // Characters that do not fit are skipped rather than ending the number: a second point or a
  // second e disappears and the digits after it join on, so 1.2.3 becomes 1.23 and 1e2e3 becomes
  // 1e23. A plus is dropped as the very first character but kept after a space. Unlike the integer
  // parser, a minus after a space still counts.
  struct Case {
    const char* text;
    const char* kept;
    double value;  // compared after rounding to single precision
  } cases[] = {
      {"-1.5e-3", "-1.5e-3", -0.0015},
      {"+2.5", "2.5", 2.5},
      {"abc", "", 0},
      {"", "", 0},
      {"-", "-", 0},
      {"e5", "e5", 0},
      {"1.2.3", "1.23", 1.23},
      {"12.50 mm", "12.50", 12.5},
      {" +3", "+3", 3},
      {" -3.5", "-3.5", -3.5},
      {"1E+2", "1E+2", 100},
      {"1e2e3", "1e23", 1e23},
      {"3e", "3e", 3},
      {"0.1", "0.1", 0.1},
      {"1e40", "1e40", inf},  // beyond single precision, as "%f" gives
      {"-1e40", "-1e40", -inf},
      {"1e-50", "1e-50", 0},
      // First value of a multi-valued text.
      {"40\\80", "40", 40},
      {"0.5\\0.25", "0.5", 0.5},
      {"\\7", "", 0},
      {"-1.23456789012345E-10", "-1.23456789012345E-10", -1.23456789012345e-10},
  };
  for (const auto& c : cases) {
    TanStr2Float s(c.text);
    EXPECT_STREQ(s.AsText(), c.kept) << '"' << c.text << '"';
    // Exact comparison is intended, as both sides went through the same rounding. Infinity passes
    // through Single unchanged.
    EXPECT_EQ(s.AsFloat(), Single(c.value)) << '"' << c.text << '"';
  }
}

TEST(Str2Float, NullAndLongTextsAreBounded) {
  TanStr2Float none(nullptr);
  EXPECT_STREQ(none.AsText(), "");
  EXPECT_EQ(none.AsFloat(), 0.0);

  TanStr2Float pi("3.14159265358979323846264338327950288419716939937510");
  EXPECT_EQ(std::string(pi.AsText()).size(), static_cast<std::size_t>(TanStr2Float::kCapacity));
  // The digits that were cut off lie far beyond single precision, so the value does not suffer.
  EXPECT_EQ(pi.AsFloat(), Single(3.14159265358979323846));

  // Bounded, not exact: a kept text longer than the buffer is cut, and the
  // value is that of its first kCapacity characters.
  const std::string longDigits(10000, '9');
  TanStr2Float big(longDigits.c_str());
  EXPECT_EQ(std::string(big.AsText()), std::string(TanStr2Float::kCapacity, '9'));
  // A full buffer of nines is one less than a power of ten, and single precision rounds it up to
  // that power. The expected 1e32 therefore ties this check to a capacity of 32 characters.
  EXPECT_EQ(big.AsFloat(), Single(1e32));
}

TEST(Str2Float, IgnoresProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The string returned by setlocale may be overwritten by the next call, so it is copied before
  // the locale changes.
  const std::string saved = old ? old : "C";
  // The test command generates de_DE.UTF-8 (Debian package locales).
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the locale de_DE.UTF-8 is not installed";
  // Makes sure the locale really uses a comma; with a point the checks below would prove nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // A parser that followed the locale would stop at the point and return 2.
  EXPECT_EQ(TanStr2Float("2.5").AsFloat(), 2.5);
  EXPECT_EQ(TanStr2Float("-1.5e-3").AsFloat(), Single(-0.0015));
  // The locale applies to the whole process, so later tests need the old one back.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// ---------------------------------------------------------------------------
// TanFileDateTime

namespace {

// Gives each test a directory of its own and files with a chosen last-write time.
class FileDateTimeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep runs in parallel from sharing a directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("orvenix-filedatetime-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup does not disturb the
    // test result.
    std::filesystem::remove_all(dir_, ec);
  }
  // A file whose last-write time is the given local time.
  std::string MakeFile(const char* name, int year, int month, int day, int hour, int minute, int second) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement. The time must be set after
    // that, because a later write would replace it.
    std::ofstream(path) << "x";
    std::tm tm{};
    // The tm structure counts years from 1900 and months from 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies, so the hour given is
    // the local clock time.
    tm.tm_isdst = -1;
    utimbuf times{};
    times.actime = times.modtime = std::mktime(&tm);
    EXPECT_EQ(::utime(path.c_str(), &times), 0) << path;
    return path;
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(FileDateTimeFiles, SameFileIsNotEarlierEitherWay) {
  const std::string path = MakeFile("a.dcm", 2001, 2, 3, 4, 5, 6);
  TanFileDateTime a(path.c_str()), b(path.c_str());
  EXPECT_TRUE(a.IsValid());
  EXPECT_FALSE(a.IsEarlierThan(b));
  EXPECT_FALSE(b.IsEarlierThan(a));
  // DOS encoding in local time: 2001-02-03 04:05:06.
  const std::uint32_t t = a.DosTime();
  // The year takes the top 7 bits and counts from 1980: 2001 - 1980 = 21. Month, day, hour, minute
  // and second follow in 4, 5, 5, 6 and 5 bits, so comparing the whole numbers compares the dates.
  EXPECT_EQ(t >> 25, 21u);
  EXPECT_EQ((t >> 21) & 0xF, 2u);
  EXPECT_EQ((t >> 16) & 0x1F, 3u);
  EXPECT_EQ((t >> 11) & 0x1F, 4u);
  EXPECT_EQ((t >> 5) & 0x3F, 5u);
  // Five bits cannot hold 60 seconds, so pairs are counted: 6 / 2 = 3.
  EXPECT_EQ(t & 0x1F, 3u);
}

TEST_F(FileDateTimeFiles, OrdersByEachField) {
  // Each case raises one field above the base 2001-02-03 04:05:06 and, except for the last, sets
  // the fields below it to their minimum or under the base. An order that gave a lower field too
  // much weight would fail.
  struct Case {
    int y, mo, d, h, mi, s;
  } later[] = {
      {2002, 1, 1, 0, 0, 0},    // year decides over everything below
      {2001, 3, 1, 0, 0, 0},    // month
      {2001, 2, 4, 0, 0, 0},    // day
      {2001, 2, 3, 5, 0, 0},    // hour
      {2001, 2, 3, 4, 6, 0},    // minute
      {2001, 2, 3, 4, 5, 8},    // two-second count
  };
  const std::string base = MakeFile("base.dcm", 2001, 2, 3, 4, 5, 6);
  TanFileDateTime b(base.c_str());
  int i = 0;
  for (const auto& c : later) {
    const std::string path = MakeFile(("later" + std::to_string(i++) + ".dcm").c_str(), c.y, c.mo, c.d, c.h, c.mi, c.s);
    TanFileDateTime l(path.c_str());
    EXPECT_TRUE(b.IsEarlierThan(l)) << path;
    EXPECT_FALSE(l.IsEarlierThan(b)) << path;
  }
  // One second later falls in the same two-second count: equal, not earlier.
  const std::string same = MakeFile("same.dcm", 2001, 2, 3, 4, 5, 7);
  // Seconds 6 and 7 both halve to 3.
  TanFileDateTime s(same.c_str());
  EXPECT_FALSE(b.IsEarlierThan(s));
  EXPECT_FALSE(s.IsEarlierThan(b));
}

TEST_F(FileDateTimeFiles, MissingFileIsZeroAndEarliest) {
  const std::string path = MakeFile("a.dcm", 2001, 2, 3, 4, 5, 6);
  TanFileDateTime real(path.c_str());
  // Kept in a named string because the array below stores a pointer into it.
  const std::string missingPath = (dir_ / "missing.dcm").string();
  const char* invalid[] = {missingPath.c_str(), "", nullptr};
  for (const char* p : invalid) {
    TanFileDateTime missing(p);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.DosTime(), 0u);
    // An encoded time of 0 sorts before that of the real file, so a missing file counts as older.
    EXPECT_TRUE(missing.IsEarlierThan(real));
    EXPECT_FALSE(real.IsEarlierThan(missing));
    EXPECT_FALSE(missing.IsEarlierThan(missing));
  }
  // An existing path is not enough: a directory counts as no file.
  TanFileDateTime directory(dir_.string().c_str());
  EXPECT_FALSE(directory.IsValid());
}

// ---------------------------------------------------------------------------
// UIDGreater

TEST(UIDGreater, OrdersComponentsNumerically) {
  // Components are compared by length first and by characters only when the lengths agree. That
  // makes 10 greater than 9 without converting digits, and it is also why 01 is greater than 2.
  // When one UID is the beginning of the other, the longer is greater.
  struct Case {
    const char* a;
    const char* b;
    bool greater;
  } cases[] = {
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"1.2", "1.2.0", false},
      {"1.2.0", "1.2", true},
      {"", "", false},
      {"1", "", true},
      {"", "1", false},
      {"01", "2", true},  // longer first component
      {"2", "01", false},
      {"1.2.10", "1.2.9", true},
      {"1.2.9", "1.2.10", false},
      {"1.3", "1.2.999", true},
      {"1.2.3", "1.2.4", false},
      {"1.2.4", "1.2.3", true},
      {"1.2.840.10008.1.2", "1.2.840.10008.1.2", false},
      {"1.2.840.10008.1.2.1", "1.2.840.10008.1.2", true},
      {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.70", false},
      {"1.a", "1.9", true},  // non-digits by character code
      {"1.", "1", false},    // an empty last component adds nothing
      {"1", "1.", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UIDGreater(c.a, c.b), c.greater) << c.a << " > " << c.b;
    // The overload for std::string must agree with the one for character pointers.
    EXPECT_EQ(UIDGreater(std::string(c.a), std::string(c.b)), c.greater) << c.a << " > " << c.b;
  }
  // Null behaves like an empty UID: equal to another null and less than any component.
  EXPECT_FALSE(UIDGreater(nullptr, nullptr));
  EXPECT_TRUE(UIDGreater("1", nullptr));
  EXPECT_FALSE(UIDGreater(nullptr, "1"));
}

TEST(UIDGreater, IsAStrictOrder) {
  // No two entries may compare as equal, since the last check demands an order for every pair of
  // different texts. A pair such as 1 and 1. would break it.
  const std::vector<std::string> uids = {"",      "1",      "2",        "10",      "1.2",     "1.2.0",
                                         "1.2.9", "1.2.10", "1.2.10.1", "1.10",    "01",      "1.3",
                                         "9.9",   "10.1",   "1.2.840",  "1.2.840.10008"};
  for (const auto& a : uids) {
    // A UID is never greater than itself, which sorting relies on.
    EXPECT_FALSE(UIDGreater(a, a)) << a;
    for (const auto& b : uids) {
      // At most one direction may hold; the next check requires at least one, so different entries
      // always have a definite order.
      EXPECT_FALSE(UIDGreater(a, b) && UIDGreater(b, a)) << a << " / " << b;
      if (a != b) {
        EXPECT_TRUE(UIDGreater(a, b) || UIDGreater(b, a)) << a << " / " << b;
      }
    }
  }
}
