#include "platform/AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiCodePage, UpperCaseThroughTheCodePage)
{
    ASSERT_EQ(platform::AnsiCodePage(), "CP1252");
    struct Case {
        const char* codePage;
        std::string text;
        std::string upper;
    };
    const Case cases[] = {
        {"CP1252", "abc xyz 019", "ABC XYZ 019"},
        {"CP1252", "\xE0\xE9\xF6\xFE\xFF\x9A\x9C\x9E", "\xC0\xC9\xD6\xDE\x9F\x8A\x8C\x8E"},
        {"CP1252", "\xF7\xDF\xB5\xAA", "\xF7\xDF\xB5\xAA"},  // division sign, sharp s, micro, ordinal stay
        {"CP1252", "\xC0\x8A", "\xC0\x8A"},
        {"CP1251", "\xE0\xFF\xB8\x9A", "\xC0\xDF\xA8\x8A"},  // Cyrillic a, ya, yo, lje
        {"ISO-8859-7", "\xE1\xF2\xDC", "\xC1\xD3\xB6"},       // alpha, final sigma, alpha with tonos
        {"CP1255", "\xF9" "a", "\xF9" "A"},                   // Hebrew has no case
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::SetAnsiCodePage(c.codePage)) << c.codePage;
        EXPECT_EQ(platform::AnsiUpperCase(c.text), c.upper) << c.codePage << " " << c.text;
    }
    EXPECT_FALSE(platform::SetAnsiCodePage("UTF-8"));
    EXPECT_FALSE(platform::SetAnsiCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_EQ(platform::AnsiCodePage(), "CP1255");
    ASSERT_TRUE(platform::SetAnsiCodePage("CP1252"));
}

TEST(AnsiCodePage, OfTheUsersLanguageAsWindowsGivesIt) {
  const struct {
    const char* locale;
    const char* page;
  } cases[] = {
      {"he_IL.UTF-8", "CP1255"}, {"he", "CP1255"},          {"iw_IL", "CP1255"},   {"ru_RU.UTF-8", "CP1251"},
      {"ru_UA@euro", "CP1251"},  {"de_DE.UTF-8", "CP1252"}, {"C", "CP1252"},       {"", "CP1252"},
      {"hr_HR", "CP1252"},       {"rup_MK", "CP1252"},      {"C.UTF-8", "CP1252"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::AnsiCodePageOfLocale(c.locale), c.page) << c.locale;
  // Every page named is one the converter takes.
  const std::string before = platform::AnsiCodePage();
  for (const char* page : {"CP1255", "CP1251", "CP1252"}) EXPECT_TRUE(platform::SetAnsiCodePage(page)) << page;
  EXPECT_TRUE(platform::SetAnsiCodePage(before));
}

}  // namespace
