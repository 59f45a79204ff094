// The language table over the real XML reader and the fixture files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/AccountLanguage.h"
#include "platform/XmlChildTextReader.h"
#include "records/runtime/TvsLanguages.h"

namespace {

// The folder above Languages; the table adds Languages and the file name itself.
const std::string kFolder = ORVENIX_RECORDS_TEST_DATA;

// Besides the encodings, the English rows fix the lookup rules: the first of two equal names wins,
// names are case-sensitive, and an element with empty or blank text counts as absent, so
// Empty_text gives "Empty text".
TEST(TvsLanguagesFiles, TranslationsInEveryEncoding) {
  auto reader = platform::CreateXmlChildTextReader();
  struct Case {
    // A region in brackets is dropped, so "Hebrew (Israel)" and "Hebrew" read the same file.
    const char* language;
    const char* key;
    std::u16string text;
  } cases[] = {
      {"English", "Server_is_unreachable", u"The server cannot be reached"},
      {"English", "Escaped", u"Fish & chips <today> <raw>"},
      {"English", "Accented", u"Caf\u00e9 \u00fcber na\u00efve \U0001F600"},
      {"English", "Case_Sensitive", u"upper"},
      {"English", "case_sensitive", u"lower"},
      {"English", "Duplicate", u"first"},
      {"English", "Empty_text", u"Empty text"},
      {"English", "Blank_text", u"Blank text"},
      {"English", "Self_closed", u"Self closed"},
      {"English", "Nested", u"Nested"},
      {"English", "Not_in_the_file", u"Not in the file"},
      // UTF-16 with a byte-order mark, little and big endian.
      {"German", "Server_is_unreachable", u"Server ist nicht erreichbar \u2013 Gr\u00f6\u00dfe"},
      {"German", "Close", u"Schlie\u00dfen"},
      {"Greek", "Server_is_unreachable",
       u"\u039f \u03b4\u03b9\u03b1\u03ba\u03bf\u03bc\u03b9\u03c3\u03c4\u03ae\u03c2 \u03b4\u03b5\u03bd "
       u"\u03b1\u03c0\u03bf\u03ba\u03c1\u03af\u03bd\u03b5\u03c4\u03b1\u03b9"},
      // windows-1255 and windows-1251.
      {"Hebrew (Israel)", "Server_is_unreachable", u"\u05d4\u05e9\u05e8\u05ea \u05d0\u05d9\u05e0\u05d5 \u05d6\u05de\u05d9\u05df"},
      {"Hebrew", "Close", u"\u05e1\u05d2\u05d5\u05e8 \u20aa"},
      {"Russian (Russia)", "Server_is_unreachable",
       u"\u0421\u0435\u0440\u0432\u0435\u0440 \u043d\u0435\u0434\u043e\u0441\u0442\u0443\u043f\u0435\u043d"},
      {"Russian", "Close", u"\u0417\u0430\u043a\u0440\u044b\u0442\u044c \u0401\u0451 \u2116"},
      // Files that cannot be used: every key falls back.
      {"Missing", "Server_is_unreachable", u"Server is unreachable"},
      {"WrongTop", "Server_is_unreachable", u"Server is unreachable"},
      {"Malformed", "Server_is_unreachable", u"Server is unreachable"},
  };
  for (const Case& c : cases) {
    // A new table for each row, so no lookup can depend on an earlier row.
    TvsLanguages table(c.language, *reader, kFolder);
    EXPECT_EQ(table.Translate(c.key), c.text) << c.language << " " << c.key;
    // The second lookup must give the same answer as the first, for found texts and fallbacks
    // alike.
    EXPECT_EQ(table.Translate(c.key), c.text) << c.language << " " << c.key << " again";
  }
}

// Translate hides a load failure by falling back to the key, so Failed() is the way to tell a bad
// file from a missing key. The three bad cases are no file, a wrong top element and broken XML.
TEST(TvsLanguagesFiles, FailedFiles) {
  auto reader = platform::CreateXmlChildTextReader();
  for (const char* language : {"Missing", "WrongTop", "Malformed"}) {
    EXPECT_TRUE(TvsLanguages(language, *reader, kFolder).Failed()) << language;
  }
  for (const char* language : {"English", "German", "Greek", "Hebrew", "Russian"}) {
    EXPECT_FALSE(TvsLanguages(language, *reader, kFolder).Failed()) << language;
  }
}

// The account's language, overridden through the environment, picks the file.
TEST(TvsLanguagesFiles, AccountLanguagePicksTheFile) {
  auto reader = platform::CreateXmlChildTextReader();
  // The last argument, 1, replaces a value that is already set. The name passes through the
  // table's own shortening, so this ends at Hebrew.xml.
  ASSERT_EQ(setenv(platform::kLanguageEnvironmentVariable, "Hebrew (Israel)", 1), 0);
  TvsLanguages hebrew(platform::AccountLanguageName(), *reader, kFolder);
  EXPECT_EQ(hebrew.Translate("Close"), u"\u05e1\u05d2\u05d5\u05e8 \u20aa");
  // The override has to go before the locale part below, so that the next name comes from LC_ALL.
  ASSERT_EQ(unsetenv(platform::kLanguageEnvironmentVariable), 0);

  // LC_ALL takes precedence over LANG and the other LC_ variables, so the locale of the machine
  // running the test does not matter.
  ASSERT_EQ(setenv("LC_ALL", "ru_RU.UTF-8", 1), 0);
  TvsLanguages russian(platform::AccountLanguageName(), *reader, kFolder);
  EXPECT_EQ(russian.Translate("Close"), u"\u0417\u0430\u043a\u0440\u044b\u0442\u044c \u0401\u0451 \u2116");
  // LC_ALL still says Russian here, so getting the German text shows that a name passed in wins
  // over the environment.
  TvsLanguages setting(platform::AccountLanguageName("German"), *reader, kFolder);
  EXPECT_EQ(setting.Translate("Close"), u"Schlie\u00dfen");
  // The environment belongs to the whole process, so the value is removed before other tests run.
  unsetenv("LC_ALL");
}

}  // namespace
