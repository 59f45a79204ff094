/*
 * Feeds small XML documents to an XmlChildTextReader and checks the top element's name and the
 * list of its direct children with their UTF-16 texts. The fixture writes each document to a
 * scratch file, because the reader takes a path, and keeps one reader, one result and one error
 * text for all reads of a test. Success, refusal and recovery after a refusal are therefore all
 * checked on the same reused objects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/XmlChildTextReader.h"

namespace fs = std::filesystem;

namespace {

class XmlChildTextReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters inside the buffer it is given, so the pattern has to
    // be a modifiable string.
    std::string pattern = (fs::temp_directory_path() / "xmlreader-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    Reader = platform::CreateXmlChildTextReader();
  }
  void TearDown() override { fs::remove_all(Folder); }

  bool ReadBytes(const std::string& bytes) {
    const std::string path = Folder + "/doc.xml";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // Read opens the path. Each call overwrites the previous document.
    std::ofstream(path, std::ios::binary) << bytes;
    // Only the error is reset here. Doc keeps the last result, so Read itself has to replace it.
    Error.clear();
    return Reader->Read(path, Doc, Error);
  }

  std::string Folder;
  std::unique_ptr<platform::XmlChildTextReader> Reader;
  platform::XmlChildTexts Doc;
  std::string Error;
};

TEST_F(XmlChildTextReaderTest, Encodings) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"utf-8 without declaration", "<s><k>\xC3\xA9</k></s>", u"\u00e9"},
      {"utf-8 with BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><s><k>\xE2\x82\xAA</k></s>", u"\u20aa"},
      {"windows-1255, single quotes", "<?xml version='1.0' encoding='windows-1255' standalone='yes'?><s><k>\xF9\xEC\xE5\xED</k></s>",
       u"\u05e9\u05dc\u05d5\u05dd"},
      {"windows-1251 upper case", "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n<s><k>\xCF\xF0\xE8\xE2\xE5\xF2</k></s>",
       u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><s><k>caf\xE9</k></s>", u"caf\u00e9"},
      {"utf-16le BOM", std::string("\xFF\xFE<\0s\0>\0<\0k\0>\0\xD4\x05<\0/\0k\0>\0<\0/\0s\0>\0", 32), u"\u05d4"},
  };
  // The UTF-16 case gives its length, 32, because its text contains zero bytes that would
  // otherwise end the string early. Its bytes D4 05 are the little-endian form of U+05D4.
  for (const Case& c : cases) {
    ASSERT_TRUE(ReadBytes(c.bytes)) << c.what << ": " << Error;
    EXPECT_EQ(Doc.TopElement, "s") << c.what;
    // Exactly one child in every round also shows that children of the previous document are not
    // kept.
    ASSERT_EQ(Doc.Children.size(), 1u) << c.what;
    EXPECT_EQ(Doc.Children[0].first, "k") << c.what;
    EXPECT_EQ(Doc.Children[0].second, c.text) << c.what;
  }
}

TEST_F(XmlChildTextReaderTest, Structure) {
  ASSERT_TRUE(ReadBytes("<?xml version=\"1.0\"?>\n<!-- note -->\n<strings a=\"1\">\n"
                        "  <One> text <!-- c --> more </One>\n"
                        "  <Two><Inner>x</Inner></Two>\n"
                        "  <Three/>\n"
                        "  <One>again</One>\n"
                        "  loose text\n"
                        "</strings>\n"))
      << Error;
  EXPECT_EQ(Doc.TopElement, "strings");
  ASSERT_EQ(Doc.Children.size(), 4u);
  // The comment is dropped and the text on both sides is joined untrimmed: " text " and " more "
  // give two spaces in the middle. The extra parentheses keep the comma in the pair's type from
  // splitting the macro's arguments.
  EXPECT_EQ(Doc.Children[0], (std::pair<std::string, std::u16string>{"One", u" text  more "}));
  // Text of a nested element does not count towards the child that holds it.
  EXPECT_EQ(Doc.Children[1], (std::pair<std::string, std::u16string>{"Two", u""}));
  EXPECT_EQ(Doc.Children[2], (std::pair<std::string, std::u16string>{"Three", u""}));
  // A repeated name gives a second entry in document order. Whitespace and loose text between the
  // children give none, hence four entries.
  EXPECT_EQ(Doc.Children[3], (std::pair<std::string, std::u16string>{"One", u"again"}));
}

TEST_F(XmlChildTextReaderTest, FailuresGiveAReason) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"no element", "<?xml version=\"1.0\"?>"},
      {"cut short", "<?xml version=\"1.0\"?><strings><a>text</a"},
      {"mismatched tags", "<strings><a>text</b></strings>"},
      {"two top elements", "<strings/><strings/>"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such-code\"?><s/>"},
      {"byte not in windows-1255", "<?xml version=\"1.0\" encoding=\"windows-1255\"?><s><k>\xFF</k></s>"},
      {"invalid utf-8", "<s><k>\xC3\x28</k></s>"},
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
       "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
       "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><s><k>&f;</k></s>"},
  };
  // In the entity case each level repeats the one before 16 times, so &f; stands for 16^6 =
  // 16,777,216 characters from a document of a few hundred bytes.
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadBytes(c.bytes)) << c.what;
    EXPECT_FALSE(Error.empty()) << c.what;
    // Holds even where a child had begun before the error, as in the cut-short document.
    EXPECT_TRUE(Doc.Children.empty()) << c.what;
  }
  Error.clear();
  EXPECT_FALSE(Reader->Read(Folder + "/absent.xml", Doc, Error));
  EXPECT_NE(Error.find("absent.xml"), std::string::npos);
}

// Every cut of a legacy-encoded fixture is read or refused, never more.
TEST_F(XmlChildTextReaderTest, EveryPrefixOfAFixture) {
  std::ifstream in(std::string(ORVENIX_RECORDS_TEST_DATA) + "/Languages/Hebrew.xml", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty fixture would let the loop below pass without reading anything.
  ASSERT_FALSE(bytes.empty());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    bool ok = ReadBytes(bytes.substr(0, n));
    // A prefix may still be a whole document, for instance when only whitespace after the closing
    // tag is cut off.
    if (ok) {
      EXPECT_EQ(Doc.TopElement, "strings");
    }
  }
  // The reader has been through all the refused prefixes by now and must still read the full file.
  EXPECT_TRUE(ReadBytes(bytes)) << Error;
}

}  // namespace
