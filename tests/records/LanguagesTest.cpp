/*
 * Checks how the language table turns keys into text, finds its file and falls back when a lookup
 * or a load fails. An in-memory reader stands in for the XML parser: a test stores a document
 * under the path the table will ask for, builds the table, which reads at once, and then
 * translates keys. The last test leaves the table aside and runs xmllint over the fixture files on
 * disk, so it needs that tool on the path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/XmlChildTextReader.h"
#include "records/runtime/TvsLanguages.h"

namespace {

// A reader serving documents from memory, keyed by path.
class FakeReader : public platform::XmlChildTextReader {
 public:
  bool Read(const std::string& path, platform::XmlChildTexts& out, std::string& error) const override {
    // Recorded before the lookup, so a failed read also shows which path was asked for.
    LastPath = path;
    auto found = Documents.find(path);
    if (found == Documents.end()) {
      // On failure out is left untouched and only error is set.
      error = "missing";
      return false;
    }
    out = found->second;
    return true;
  }
  std::map<std::string, platform::XmlChildTexts> Documents;
  // Mutable because Read is const in the interface.
  mutable std::string LastPath;
};

// Each underscore becomes a space and the ends are then trimmed, while inner runs keep their
// length: "__Both__ends__" gives "Both  ends" with two spaces. Keys are read as UTF-8, and a byte
// that cannot be decoded becomes U+FFFD.
TEST(TvsLanguages, KeyToText) {
  struct Case {
    const char* key;
    std::u16string text;
  } cases[] = {
      {"Server_is_unreachable", u"Server is unreachable"},
      {"Plain", u"Plain"},
      {"Trailing_", u"Trailing"},
      {"__Both__ends__", u"Both  ends"},
      {"", u""},
      {"___", u""},
      {"Caf\xC3\xA9_ok", u"Caf\u00e9 ok"},
      {"bad\xFF_byte", u"bad\uFFFD byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(TvsLanguages::KeyToText(c.key), c.text) << c.key;
}

TEST(TvsLanguages, LanguageNameAndPath) {
  EXPECT_EQ(TvsLanguages::LanguageOnly("Hebrew"), "Hebrew");
  EXPECT_EQ(TvsLanguages::LanguageOnly("Hebrew (Israel)"), "Hebrew");
  EXPECT_EQ(TvsLanguages::LanguageOnly("English (United States)"), "English");
  // Nothing stands before the bracket, so the language name is empty.
  EXPECT_EQ(TvsLanguages::LanguageOnly("(Unknown)"), "");
  EXPECT_EQ(TvsLanguages::LanguageFilePath("Russian (Russia)", "/opt/app"), "/opt/app/Languages/Russian.xml");
  // A slash is added only when the folder lacks one, and an empty folder means the current
  // directory.
  EXPECT_EQ(TvsLanguages::LanguageFilePath("Russian", "/opt/app/"), "/opt/app/Languages/Russian.xml");
  EXPECT_EQ(TvsLanguages::LanguageFilePath("Russian", ""), "./Languages/Russian.xml");
}

TEST(TvsLanguages, LookupsAndFallbacks) {
  FakeReader reader;
  platform::XmlChildTexts doc;
  doc.TopElement = "strings";
  // The line breaks, tabs and spaces around the text must be trimmed away by the table, since this
  // reader hands them over unchanged.
  doc.Children = {{"Server_is_unreachable", u"\n   Der Server ist nicht erreichbar \t\r\n"},
                  {"Empty_text", u""},
                  {"Blank_text", u"  \n "},
                  {"Twice", u"first"},
                  {"Twice", u"second"},
                  {"case", u"lower"}};
  // The key must match the path the table builds from "German (Germany)" and "/lang", or the read
  // fails.
  reader.Documents["/lang/Languages/German.xml"] = doc;

  TvsLanguages table("German (Germany)", reader, "/lang");
  // Checked before any Translate call, which shows that the constructor does the reading.
  EXPECT_EQ(reader.LastPath, "/lang/Languages/German.xml");
  EXPECT_FALSE(table.Failed());
  struct Case {
    const char* key;
    std::u16string text;
  } cases[] = {
      {"Server_is_unreachable", u"Der Server ist nicht erreichbar"},
      {"Missing_key", u"Missing key"},
      {"Empty_text", u"Empty text"},
      {"Blank_text", u"Blank text"},
      {"Twice", u"first"},
      {"case", u"lower"},
      {"Case", u"Case"},  // names match case-sensitively
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.Translate(c.key), c.text) << c.key;
    EXPECT_EQ(table.Translate(c.key), c.text) << c.key << " again";
  }

  // A missing file, and a document whose top element is not "strings".
  TvsLanguages missing("Klingon", reader, "/lang");
  EXPECT_TRUE(missing.Failed());
  EXPECT_EQ(missing.Translate("Server_is_unreachable"), u"Server is unreachable");
  // The map holds its own copy, so the German entry is unaffected. The children stay the same, so
  // getting the key's text below shows that a wrong top element discards them all.
  doc.TopElement = "texts";
  reader.Documents["/lang/Languages/Wrong.xml"] = doc;
  TvsLanguages wrong("Wrong", reader, "/lang");
  EXPECT_TRUE(wrong.Failed());
  EXPECT_EQ(wrong.Translate("Server_is_unreachable"), u"Server is unreachable");
}

// The language fixtures are well-formed XML for libxml2 too, except the one
// made malformed on purpose.
TEST(TvsLanguages, FixturesPassXmllint) {
  const std::filesystem::path folder = std::filesystem::path(ORVENIX_RECORDS_TEST_DATA) / "Languages";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The quotes keep a path with spaces as one shell argument.
    const std::string command = "xmllint --noout '" + entry.path().string() + "' 2>/dev/null";
    int status = std::system(command.c_str());
    // -1 means that no shell process could be started, which says nothing about the file.
    ASSERT_NE(status, -1);
    if (name == "Malformed.xml") {
      EXPECT_NE(status, 0) << name;
    } else {
      // WrongTop.xml belongs here too: its top element is wrong for the table, but it is still
      // well-formed XML.
      EXPECT_EQ(status, 0) << name;
    }
    names.insert(name);
  }
  // Guards against a loop that saw too little: an empty folder would otherwise pass without
  // checking a file.
  for (const char* expected : {"English.xml", "German.xml", "Greek.xml", "Hebrew.xml", "Russian.xml",
                               "WrongTop.xml", "Malformed.xml"}) {
    EXPECT_TRUE(names.count(expected)) << expected;
  }
  // xmllint itself must be there: a missing tool is a failure, not a pass.
  EXPECT_EQ(std::system("xmllint --version >/dev/null 2>&1"), 0);
}

}  // namespace
