// Writing INI files: every byte a change does not touch stays, the names and
// keys come in file order, the result reads the same in configparser, and a
// file name is found in its folder whatever its case.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "support/ConfigParserOracle.h"
#include "support/ReadOnlyFolder.h"

using platform::IniFile;

namespace {

// A folder of its own for each test, named by process and test so that parallel runs stay apart.
// It must be made inside a running test, because current_test_info() is null elsewhere.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        path = std::filesystem::temp_directory_path() /
               ("inifile_write_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a broken-off run with the same process number may have left.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        // A folder left read-only could not be emptied, so the owner's rights come back first. The
        // error codes keep the destructor from throwing.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
};

// Reads in binary so that line ends compare byte for byte. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::filesystem::path& p, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on.
    std::ofstream(p, std::ios::binary) << text;
}

// One change: erase a section (key empty) or set a key.
struct Op {
    const char* section;
    const char* key;
    const char* value;
};

}  // namespace

TEST(IniFileWrite, ChangesKeepEveryOtherByte)
{
    struct Case {
        const char* what;
        const char* before;
        std::vector<Op> ops;
        const char* after;
    };
    // In the first case the key keeps its spelling and the blanks after the equals sign, while the
    // blanks after the old value go with it. In the case of line breaks, CR LF becomes two blanks
    // and LF one, so the text "[B]" inside the value cannot open a section when the file is read
    // again.
    const std::vector<Case> cases = {
        {"a key rewritten in place keeps its spacing, comments and CR LF line ends",
         "; head\r\n[A]\r\nKey =  old  \r\n; note\r\nOther=1\r\n",
         {{"a", "KEY", "new"}},
         "; head\r\n[A]\r\nKey =  new\r\n; note\r\nOther=1\r\n"},
        {"a missing key goes after the section's last key, before its trailing comment",
         "[A]\nK1=1\n; about B\n\n[B]\nX=2\n",
         {{"A", "K2", "two"}},
         "[A]\nK1=1\nK2=two\n; about B\n\n[B]\nX=2\n"},
        {"a new section goes at the end; a missing final line end is added first",
         "[A]\nK=1",
         {{"New", "K", "v"}, {"New", "L", "w"}},
         "[A]\nK=1\n[New]\nK=v\nL=w\n"},
        {"a key added to a last line without a line end",
         "[A]\nK=1",
         {{"A", "L", "2"}},
         "[A]\nK=1\nL=2"},
        {"a key added to a section without keys follows its header",
         "[A]\n[B]\nX=1\n",
         {{"A", "K", "v"}},
         "[A]\nK=v\n[B]\nX=1\n"},
        {"erasing removes every section of the name, other sections stay",
         "[A]\nK=1\n[B]\nK=2\n[a]\nK=3\n[C]\nK=4\n",
         {{"A", "", ""}},
         "[B]\nK=2\n[C]\nK=4\n"},
        {"erase and write again in one batch put the section at the end",
         "[0]\nID=\n[X1]\nID=X1\nN=a\n[X2]\nID=X2\n",
         {{"X1", "", ""}, {"X1", "ID", "X1"}, {"X1", "N", "b"}},
         "[0]\nID=\n[X2]\nID=X2\n[X1]\nID=X1\nN=b\n"},
        {"line breaks in a value become blanks",
         "[A]\n",
         {{"A", "K", "one\r\n[B]\nX=1"}},
         "[A]\nK=one  [B] X=1\n"},
        {"the first key of a duplicated name is the one rewritten",
         "[A]\nK=1\nk=2\n",
         {{"A", "K", "9"}},
         "[A]\nK=9\nk=2\n"},
        {"a byte order mark and lines before the first section stay",
         "\xEF\xBB\xBF; c\n[A]\nK=1\n",
         {{"A", "K", "2"}},
         "\xEF\xBB\xBF; c\n[A]\nK=2\n"},
    };
    // The changes of a case run in order on one object, so a later one sees the result of those
    // before it: in the erase-and-write case the first write makes the section anew at the end and
    // the second adds to it.
    for (const Case& c : cases) {
        IniFile ini = IniFile::Parse(c.before);
        for (const Op& op : c.ops) {
            if (*op.key == 0)
                EXPECT_TRUE(ini.EraseSection(op.section)) << c.what;
            else
                EXPECT_TRUE(ini.WriteString(op.section, op.key, op.value)) << c.what;
        }
        EXPECT_EQ(ini.Render(), c.after) << c.what;
    }
}

TEST(IniFileWrite, NamesThatCannotBeWrittenAreRefused)
{
    struct Case {
        const char* section;
        const char* key;
    };
    // Each of these would read back as something else: "A]" ends the header early, "K=1" splits at
    // its first equals sign, ";K" becomes a comment and "[K" a header. Outer blanks are dropped on
    // reading, so " A" and "K " would not come back as written.
    const Case cases[] = {{"", "K"},     {"A]", "K"},   {"A\nB", "K"}, {" A", "K"},    {"A", ""},
                          {"A", "K=1"}, {"A", ";K"},   {"A", "[K"},  {"A", "K\r"},   {"A", "K "}};
    for (const Case& c : cases) {
        IniFile ini = IniFile::Parse("[A]\nK=1\n");
        EXPECT_FALSE(ini.WriteString(c.section, c.key, "v")) << c.section << "/" << c.key;
        // A refused write must leave the object as it was, with nothing to save.
        EXPECT_FALSE(ini.HasChanges());
    }
    IniFile ini = IniFile::Parse("[A]\n");
    // A name of blanks alone matches no section, so nothing is erased and the call says so.
    EXPECT_FALSE(ini.EraseSection("  "));
}

TEST(IniFileWrite, NamesAndKeysInFileOrder)
{
    IniFile ini = IniFile::Parse("[0]\nID=\nNAME=\nid=dup\n[B2]\nNAME=b\n[A7]\nID=A7\n[b2]\nNAME=later\n");
    // "[b2]" repeats "[B2]" in another case, so it is listed once, in the spelling and place of
    // the first. The key "id" after "ID" is treated the same way.
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"0", "B2", "A7"}));
    EXPECT_EQ(ini.SectionKeys("0"), (std::vector<std::string>{"ID", "NAME"}));
    EXPECT_TRUE(ini.SectionKeys("missing").empty());
    // The later section of the same name also has this key, but the first one answers.
    EXPECT_EQ(ini.ReadString("b2", "name"), "b");
}

// Each case loads a file, changes it, saves it and loads it again, then compares sections and
// values with what configparser reads from the same file.
TEST(IniFileWrite, SavedFilesReadTheSameInConfigParser)
{
    TempFolder dir;
    struct Case {
        const char* what;
        const char* before;
        std::vector<Op> ops;
    };
    const std::vector<Case> cases = {
        {"a settings file after one key",
         "; settings\r\n[Qvnqrclient]\r\nCountMonitors=2\r\nUser=joe\r\n[Display]\r\nLeft=0\r\n",
         {{"Display", "Width", "1280"}}},
        {"a table after writing a record",
         "[0]\nID=\nPATIENT_NAME=\nVERIFY=\n[S1]\nID=S1\nPATIENT_NAME=Smith^John\nVERIFY=Notverified\n",
         {{"S2", "ID", "S2"}, {"S2", "PATIENT_NAME", "Doe^Jane"}, {"S2", "VERIFY", "ok"}}},
        {"a table after erasing a record",
         "[0]\nID=\nPATIENT_NAME=\n[S1]\nID=S1\nPATIENT_NAME=a\n[S2]\nID=S2\nPATIENT_NAME=b\n",
         {{"S1", "", ""}}},
        {"a table after a record erased and written again",
         "[0]\nID=\nPATIENT_NAME=\n[S1]\nID=S1\nPATIENT_NAME=a\n[S2]\nID=S2\nPATIENT_NAME=b\n",
         {{"S1", "", ""}, {"S1", "ID", "S1"}, {"S1", "PATIENT_NAME", "c d"}}},
    };
    for (const Case& c : cases) {
        // Every case writes over the same file; the check after the loop relies on finding the
        // last case's result there.
        const auto path = dir.path / "file.ini";
        WriteAll(path, c.before);
        std::optional<IniFile> ini = IniFile::Load(path.string());
        ASSERT_TRUE(ini);
        for (const Op& op : c.ops) {
            if (*op.key == 0)
                ini->EraseSection(op.section);
            else
                ini->WriteString(op.section, op.key, op.value);
        }
        std::string error;
        ASSERT_TRUE(ini->Save(path.string(), &error)) << error;
        std::optional<IniFile> ours = IniFile::Load(path.string());
        ASSERT_TRUE(ours);
        testsupport::ConfigParserResult theirs = testsupport::ReadWithConfigParser(path.string());
        ASSERT_TRUE(theirs.ok) << theirs.error;
        std::vector<std::string> names;
        for (const auto& s : theirs.sections) names.push_back(s.name);
        EXPECT_EQ(ours->SectionNames(), names) << c.what;
        for (const auto& s : theirs.sections) {
            std::vector<std::pair<std::string, std::string>> entries = ours->SectionEntries(s.name);
            // Equal counts come first: the loop below looks up only our keys, so a key found by
            // configparser alone would otherwise go unnoticed.
            ASSERT_EQ(entries.size(), s.values.size()) << c.what << " [" << s.name << "]";
            for (const auto& [key, value] : entries) {
                std::string lower = key;
                // configparser turns keys to lower case by default, while ours keep the file's
                // spelling. The cast is needed because tolower is undefined for negative char
                // values.
                for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                ASSERT_TRUE(s.values.count(lower)) << c.what << " " << key;
                EXPECT_EQ(s.values.at(lower), value) << c.what << " " << key;
            }
        }
        // The object holds what it saved.
        EXPECT_EQ(ini->Text(), ReadAll(path)) << c.what;
        EXPECT_FALSE(ini->HasChanges());
    }
    // Lines no change touched are byte-identical.
    const std::string text = ReadAll(dir.path / "file.ini");
    // In the last case S1 was erased and written again while S2 was left alone, so S2's lines must
    // be found unchanged.
    EXPECT_NE(text.find("[S2]\nID=S2\nPATIENT_NAME=b\n"), std::string::npos);
}

TEST(IniFileWrite, FilesConfigParserWritesReadBack)
{
    TempFolder dir;
    const auto path = (dir.path / "written.ini").string();
    // The byte \xfc is not valid UTF-8 on its own; it must come back as that same single byte, not
    // converted or dropped.
    ASSERT_TRUE(testsupport::WriteWithConfigParser(
        path, {{"0", {{"ID", ""}, {"PATIENT_NAME", ""}}},
               {"A7", {{"ID", "A7"}, {"PATIENT_NAME", "M\xfcller^Hans"}, {"SIZE_SERIES", "1.250"}}},
               {"Qvnqrclient", {{"CountMonitors", "2"}, {"Path", "/data/local db"}}}}));
    std::optional<IniFile> ini = IniFile::Load(path);
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->SectionNames(), (std::vector<std::string>{"0", "A7", "Qvnqrclient"}));
    EXPECT_EQ(ini->SectionKeys("0"), (std::vector<std::string>{"ID", "PATIENT_NAME"}));
    EXPECT_EQ(ini->ReadString("A7", "PATIENT_NAME"), "M\xfcller^Hans");
    EXPECT_EQ(ini->ReadString("A7", "SIZE_SERIES"), "1.250");
    EXPECT_EQ(ini->ReadString("0", "ID"), "");
    EXPECT_EQ(ini->ReadInteger("qvnqrclient", "countmonitors", 0), 2);
    EXPECT_EQ(ini->ReadString("Qvnqrclient", "Path"), "/data/local db");
}

TEST(IniFileWrite, LimitIsPerLoad)
{
    TempFolder dir;
    const auto path = (dir.path / "table.ini").string();
    // Eight bytes over the default limit: refused without a third argument, accepted when the
    // caller allows four times as much.
    WriteAll(path, "[0]\nID=\n" + std::string(IniFile::kMaxFileSize, ';'));
    std::string error;
    EXPECT_FALSE(IniFile::Load(path, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos);
    EXPECT_TRUE(IniFile::Load(path, &error, 4 * IniFile::kMaxFileSize));
}

TEST(IniFileWrite, FailedSaveChangesNothing)
{
    TempFolder dir;
    const auto path = dir.path / "settings.ini";
    WriteAll(path, "[A]\nK=1\n");
    ::chmod(path.c_str(), 0644);
    std::optional<IniFile> ini = IniFile::Load(path.string());
    ASSERT_TRUE(ini);
    ini->WriteString("A", "K", "2");
    // The lambda gives true if the save succeeds or fails with another message, so false stands
    // only for a failure that reports "cannot write".
    EXPECT_FALSE(testsupport::WriteIntoReadOnlyFolder(dir.path, [&] {
        std::string error;
        return ini->Save(path.string(), &error) || error.find("cannot write") == std::string::npos;
    }));
    EXPECT_EQ(ReadAll(path), "[A]\nK=1\n");
    // One entry means that the failed save left no other file beside the original.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(IniFileWrite, FileNameFoundWhateverItsCase)
{
    TempFolder dir;
    WriteAll(dir.path / "Qvnqrclient.ini", "[Qvnqrclient]\nCountMonitors=3\n");
    const std::string folder = dir.path.string();
    EXPECT_EQ(IniFile::FindInFolder(folder, "QVNQRClient.ini"), folder + "/Qvnqrclient.ini");
    // A slash at the end of the folder must not be doubled in the result.
    EXPECT_EQ(IniFile::FindInFolder(folder + "/", "qvnqrclient.INI"), folder + "/Qvnqrclient.ini");
    // Absent: the name as asked, so that a caller reports or creates it.
    EXPECT_EQ(IniFile::FindInFolder(folder, "InfoCaption.ini"), folder + "/InfoCaption.ini");
    // An exact match wins over another spelling.
    WriteAll(dir.path / "QVNQRClient.ini", "");
    EXPECT_EQ(IniFile::FindInFolder(folder, "QVNQRClient.ini"), folder + "/QVNQRClient.ini");
}
