/*
 * Pins the text that numbers are turned into, the numbers read back from text and the place where
 * reading stops, then trimming and the check macros. The conversions must use a decimal point
 * whatever the process locale says. For the check macros, an observer stores the message of a
 * failed check in g_lastCheck, where the test looks for it.
 */
#include <clocale>

#include <gtest/gtest.h>

#include "platform/Check.h"
#include "platform/TextFormat.h"

using namespace platform;

TEST(TextFormat, HexAndDecimal) {
  // The second argument is a least width: 0x28 is padded to four digits, while a value of eight
  // digits is not cut.
  EXPECT_EQ(ToHex(0x28, 4), "0028");
  EXPECT_EQ(ToHex(0x7FE0, 4), "7FE0");
  EXPECT_EQ(ToHex(0xFFFFFFFFu, 4), "FFFFFFFF");
  EXPECT_EQ(ToDecimal(std::uint32_t{4294967294u}), "4294967294");
  EXPECT_EQ(ToDecimal(std::int16_t{-5}), "-5");
  EXPECT_EQ(ToDecimal(std::int64_t{INT64_MIN}), "-9223372036854775808");
}

TEST(TextFormat, GeneralRealFormat) {
  // The rows show a limit of 15 significant digits: 0.1f widened to double ends after
  // 0.100000001490116, and a whole number of 16 digits moves to exponent form. Small values change
  // form between 0.00001, still written out, and 0.000001, which gives 1E-6.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {static_cast<double>(0.1f), "0.100000001490116"},
      {0.000001, "1E-6"},
      {1e20, "1E20"},
      {0.00001, "0.00001"},
      {-2.5, "-2.5"},
      {100, "100"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {-0.00000015, "-1.5E-7"},
      {0, "0"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.value), c.text) << c.value;
}

TEST(TextFormat, IgnoresProcessLocale) {
  // A locale with a decimal comma must not change any conversion.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = old ? old : "C";
  // The test command generates de_DE.UTF-8 (Debian package locales).
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the locale de_DE.UTF-8 is not installed";
  // Shows that the comma is in force; otherwise the conversions below would pass without proving
  // anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(FloatToText(2.5), "2.5");
  EXPECT_DOUBLE_EQ(TextToReal("2.5"), 2.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextFormat, TextToNumbers) {
  EXPECT_EQ(TextToInt(" 42 "), 42);
  EXPECT_EQ(TextToInt("-7"), -7);
  // The dollar sign marks hexadecimal: 1F is 16 + 15 = 31.
  EXPECT_EQ(TextToInt("$1F"), 31);
  EXPECT_FALSE(TextToInt("4x"));
  EXPECT_FALSE(TextToInt(""));
  // The number does not fit 32 bits, so the caller's default comes back rather than a wrapped
  // value.
  EXPECT_EQ(TextToIntDef("99999999999", -1), -1);
  std::size_t used = 0;
  EXPECT_DOUBLE_EQ(TextToReal("-1.5e-3xyz", &used), -0.0015);
  // The count covers the characters that belong to the number: "-1.5e-3" is seven, and "xyz" is
  // left.
  EXPECT_EQ(used, 7u);
  EXPECT_DOUBLE_EQ(TextToReal("12.50 mm", &used), 12.5);
  EXPECT_EQ(TextToReal("e5", &used), 0.0);
  EXPECT_EQ(used, 0u);
  EXPECT_DOUBLE_EQ(TextToReal("3e", &used), 3.0);
  // An exponent letter without digits is not part of the number, so only the "3" is used.
  EXPECT_EQ(used, 1u);
  EXPECT_EQ(TextToReal("-", &used), 0.0);
}

TEST(TextFormat, Trim) {
  // The explicit length of 8 is needed because the text starts with a zero byte, at which a plain
  // literal would end. Control characters go along with the spaces at both ends; the inner space
  // stays.
  EXPECT_EQ(Trim(std::string("\0 AB C \x01", 8)), "AB C");
  EXPECT_EQ(Trim("   "), "");
  // A name that opens with a code extension keeps its escape.
  EXPECT_EQ(Trim("\x1B$)C\xB1\xE8 "), "\x1B$)C\xB1\xE8");
}

namespace {
std::string g_lastCheck;
void Observe(const char* e, const char* f, int l) { g_lastCheck = CheckText(e, f, l); }
}  // namespace

TEST(Check, ReportsAndContinues) {
  SetCheckObserver(&Observe);
  int x = 1;
  EXPECT_FALSE(TAN_CHECK(x == 2));
  EXPECT_NE(g_lastCheck.find("Assertion failed: x == 2, file "), std::string::npos);
  EXPECT_TRUE(TAN_CHECK(x == 1));
  SetCheckObserver(nullptr);
}

TEST(CheckDeathTest, AssertEndsProgram) {
  // GoogleTest runs the statement in a child process, so the test program itself survives the
  // abort.
  EXPECT_DEATH(TAN_ASSERT_TEXT(false, "success"), "Assertion failed: success");
}
