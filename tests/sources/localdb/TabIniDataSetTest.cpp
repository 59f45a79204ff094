// The INI-file table: loading, cursor, conditions, writes and their safety.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFileWriter.h"
#include "platform/IniFile.h"
#include "sources/localdb/TabIniDataSet.h"
#include "SourcesTestFolder.h"
#include "support/ConfigParserOracle.h"
#include "support/ReadOnlyFolder.h"

using sourcestest::ReadAll;
using sourcestest::TempFolder;
using sourcestest::WriteAll;

namespace {

// The tests write small INI tables to a temporary folder, drive a TabIniDataSet over them and
// check both the records it reports and the bytes left on disk. Section [0] supplies the column
// names, and each further section is one record named by its ID. The shared table and the Ids
// helper serve most tests, and Ids moves the cursor as it reads. The later tests fork child
// processes that are killed while writing, then reopen the table in the parent, partly with
// configparser as an independent reader.
const char* kTable =
    "[0]\n"
    "ID=\nPATIENT_NAME=\nSTUDY_DATE_TIME=\n"
    "[R1]\nID=R1\nPATIENT_NAME=Smith^John\nSTUDY_DATE_TIME=01/12/2005 10:00:00\n"
    "[R2]\nID=R2\nPATIENT_NAME=Doe^Jane\nSTUDY_DATE_TIME=30/11/2005 23:59:59\n"
    "[R3]\nID=R3\nPATIENT_NAME=Brown\nSTUDY_DATE_TIME=\n";

// Reads the IDs through the cursor, so it leaves the cursor on the last visible record. Tests that
// need a certain current record must set the cursor again after calling this.
std::vector<std::string> Ids(TabIniDataSet& table)
{
    std::vector<std::string> ids;
    for (int i = 0; i < table.GetRecordCount(); ++i) {
        table.SetCursor(i);
        ids.push_back(table.GetValue("ID"));
    }
    return ids;
}

}  // namespace

TEST(TabIniDataSet, LoadsRecordsInFileOrder)
{
    TempFolder dir;
    WriteAll(dir / "t.ini", "[0]\nID=\nNAME=\n[A7]\nID=A7\nNAME=first\nOTHER=x\n[B2]\nID=B2\n");
    TabIniDataSet table;
    // Before a table is opened there is no current record, shown as -1; opening one that has
    // records puts the cursor at 0.
    EXPECT_EQ(table.GetCursor(), -1);
    ASSERT_TRUE(table.Open(dir / "t.ini"));
    // The columns come from the keys of section [0] alone. OTHER in [A7] adds none, and B2, which
    // lacks NAME, still loads as a record.
    EXPECT_EQ(table.GetColumns(), (std::vector<std::string>{"ID", "NAME"}));
    EXPECT_EQ(Ids(table), (std::vector<std::string>{"A7", "B2"}));
    table.First();
    EXPECT_EQ(table.GetValue("NAME"), "first");
    EXPECT_EQ(table.GetValue("OTHER"), "");  // not a column
    table.Next();
    EXPECT_EQ(table.GetValue("NAME"), "");  // missing key
    EXPECT_EQ(table.ColumnIndex("name"), -1);
    EXPECT_EQ(table.ColumnIndex("NAME"), 1);
}

TEST(TabIniDataSet, TablesThatDoNotLoad)
{
    TempFolder dir;
    struct Case {
        const char* what;
        const char* text;  // null: no file
    };
    const Case cases[] = {{"no file", nullptr},
                          {"no section 0", "[A7]\nID=A7\n"},
                          {"section 0 without keys", "[0]\n[A7]\nID=A7\n"}};
    for (const Case& c : cases) {
        const std::string path = dir / "t.ini";
        // The path is shared by all cases, so a file left from the case before must go, or "no
        // file" would not test an absent file.
        std::filesystem::remove(path);
        if (c.text) WriteAll(path, c.text);
        TabIniDataSet table;
        EXPECT_FALSE(table.Open(path)) << c.what;
        EXPECT_EQ(table.GetRecordCount(), 0) << c.what;
        EXPECT_TRUE(table.GetColumns().empty()) << c.what;
        EXPECT_EQ(table.GetValue("ID"), "") << c.what;
    }
}

TEST(TabIniDataSet, Conditions)
{
    TempFolder dir;
    WriteAll(dir / "t.ini", kTable);
    struct Condition {
        const char* column;
        const char* op;
        const char* value;
    };
    struct Case {
        const char* what;
        std::vector<Condition> conditions;
        std::vector<std::string> kept;
    };
    // The table stores day/month/year with a time, while conditions give year/month/day. R1 at
    // 01/12/2005 10:00:00 therefore equals 2005/12/01, as the time of day does not count, and R2
    // at 30/11/2005 23:59:59 falls one day short of it. R3 has no date: the range operators let it
    // pass, but equality does not.
    const std::vector<Case> cases = {
        {"a date from keeps the day itself and drops the day before; an empty date passes",
         {{"STUDY_DATE_TIME", ">=", "2005/12/01"}},
         {"R1", "R3"}},
        {"an empty date passes a date to", {{"STUDY_DATE_TIME", "<=", "2000/01/01"}}, {"R3"}},
        {"an empty date passes every range",
         {{"STUDY_DATE_TIME", ">", "2100/01/01"}, {"STUDY_DATE_TIME", "<", "2100/12/31"}},
         {"R3"}},
        {"equality is no range: an empty date fails it", {{"STUDY_DATE_TIME", "=", "2005/12/01"}}, {"R1"}},
        {"a date range, which an empty date passes",
         {{"STUDY_DATE_TIME", ">=", "2005/11/30"}, {"STUDY_DATE_TIME", "<=", "2005/12/31"}},
         {"R1", "R2", "R3"}},
        {"sub matches upper-cased on both sides", {{"PATIENT_NAME", "sub", "smi"}}, {"R1"}},
        {"equality upper-cases too", {{"PATIENT_NAME", "=", "doe^jane"}}, {"R2"}},
        {"not equal", {{"ID", "!=", "R2"}}, {"R1", "R3"}},
        {"greater and less", {{"ID", ">", "R1"}, {"ID", "<", "R3"}}, {"R2"}},
        {"an unknown operator keeps everything", {{"PATIENT_NAME", "like", "nobody"}}, {"R1", "R2", "R3"}},
        {"conditions that drop everything", {{"ID", "=", "none"}}, {}},
    };
    TabIniDataSet table;
    ASSERT_TRUE(table.Open(dir / "t.ini"));
    for (const Case& c : cases) {
        // One table serves all cases, so conditions from the case before must be cleared or they
        // would add up. Applying also starts again from all records: the second case keeps R3
        // alone, yet a later one finds R1 again.
        table.ClearConditions();
        for (const Condition& k : c.conditions) table.AddCondition(k.column, k.op, k.value);
        EXPECT_TRUE(table.ApplyConditions()) << c.what;
        EXPECT_EQ(Ids(table), c.kept) << c.what;
        if (c.kept.empty()) {
            // With no record left there is no current one, and every column reads as an empty
            // string instead of a stale value.
            for (const std::string& column : table.GetColumns()) EXPECT_EQ(table.GetValue(column), "") << c.what;
        }
    }
}

TEST(TabIniDataSet, UpperCasingFollowsTheCodePage)
{
    TempFolder dir;
    // The name holds the single byte 0xFC, the lower-case u with diaeresis in Windows-1252. It
    // matches the condition's 0xDC only if upper-casing goes beyond ASCII; as UTF-8 neither byte
    // would be a valid character.
    WriteAll(dir / "t.ini", "[0]\nID=\nPATIENT_NAME=\n[M1]\nID=M1\nPATIENT_NAME=M\xfcller\n");
    TabIniDataSet table;
    ASSERT_TRUE(table.Open(dir / "t.ini"));
    table.AddCondition("PATIENT_NAME", "sub", "\xdc");  // U with diaeresis in Windows-1252
    table.ApplyConditions();
    EXPECT_EQ(table.GetRecordCount(), 1);
}

TEST(TabIniDataSet, Cursor)
{
    TempFolder dir;
    WriteAll(dir / "t.ini", kTable);
    TabIniDataSet table;
    ASSERT_TRUE(table.Open(dir / "t.ini"));
    EXPECT_EQ(table.GetCursor(), 0);
    table.Last();
    // Next on the last record stays there, so the cursor remains at 2 of 0 to 2.
    table.Next();
    EXPECT_EQ(table.GetCursor(), 2);
    // Positions out of range are clamped to the nearest end: -5 becomes 0, and 99 becomes 2, which
    // is R3.
    table.SetCursor(-5);
    EXPECT_EQ(table.GetCursor(), 0);
    table.SetCursor(99);
    EXPECT_EQ(table.GetValue("ID"), "R3");
}

TEST(TabIniDataSet, DeleteCurrent)
{
    TempFolder dir;
    struct Case {
        const char* what;
        const char* text;
        int cursor;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"the last of three", kTable, 2, {"R1", "R2"}},
        {"the only record", "[0]\nID=\n[Z]\nID=Z\n", 0, {}},
    };
    for (const Case& c : cases) {
        WriteAll(dir / "t.ini", c.text);
        TabIniDataSet table;
        ASSERT_TRUE(table.Open(dir / "t.ini"));
        table.SetCursor(c.cursor);
        EXPECT_TRUE(table.DeleteCurrent()) << c.what;
        EXPECT_EQ(Ids(table), c.left) << c.what;
        // Reading the file again shows that the deletion reached the disk and not just the records
        // in memory. The cursor returns to 0 even when no record is left, as in the second case.
        table.Reload();
        EXPECT_EQ(table.GetCursor(), 0) << c.what;
        EXPECT_EQ(Ids(table), c.left) << c.what;
    }
    // Nothing current: nothing happens.
    WriteAll(dir / "t.ini", "[0]\nID=\n");
    // A table with columns but no records opens successfully, unlike one whose section [0] is
    // missing or has no keys.
    TabIniDataSet empty;
    ASSERT_TRUE(empty.Open(dir / "t.ini"));
    EXPECT_FALSE(empty.DeleteCurrent());
    EXPECT_EQ(ReadAll(dir / "t.ini"), "[0]\nID=\n");
}

TEST(TabIniDataSet, WriteRecordAndReplaceKeepTheRestOfTheFile)
{
    TempFolder dir;
    const std::string before = std::string("; local database\n") + kTable;
    WriteAll(dir / "t.ini", before);
    TabIniDataSet table;
    ASSERT_TRUE(table.Open(dir / "t.ini"));
    // Values are given in column order. A line break inside a value would start a new line in the
    // INI file, so the carriage return and the line feed each become a space, which gives two
    // spaces in "New  Line".
    ASSERT_TRUE(table.WriteRecord({"R4", "New\r\nLine", "02/01/2006 08:00:00"}));
    EXPECT_EQ(table.GetCursor(), 3);
    EXPECT_EQ(table.GetValue("PATIENT_NAME"), "New  Line");
    // The whole file is compared, so the leading comment line and the other records must survive
    // byte for byte, with the new section appended at the end.
    EXPECT_EQ(ReadAll(dir / "t.ini"), before + "[R4]\nID=R4\nPATIENT_NAME=New  Line\nSTUDY_DATE_TIME=02/01/2006 08:00:00\n");

    // Writing an existing ID rewrites its keys in place.
    ASSERT_TRUE(table.WriteRecord({"R2", "Doe^Janet", "30/11/2005 23:59:59"}));
    EXPECT_EQ(Ids(table), (std::vector<std::string>{"R1", "R2", "R3", "R4"}));
    EXPECT_NE(ReadAll(dir / "t.ini").find("[R2]\nID=R2\nPATIENT_NAME=Doe^Janet\n"), std::string::npos);

    // Erase and write again, as one replacement: the record moves to the end.
    table.SetCursor(0);
    ASSERT_TRUE(table.ReplaceCurrent({"R1", "Smith^J", "01/12/2005 10:00:00"}));
    EXPECT_EQ(Ids(table), (std::vector<std::string>{"R2", "R3", "R4", "R1"}));

    // A second INI reader has to agree with the table, so that what is written is not merely
    // readable by the code that wrote it.
    testsupport::ConfigParserResult theirs = testsupport::ReadWithConfigParser(dir / "t.ini");
    ASSERT_TRUE(theirs.ok) << theirs.error;
    ASSERT_EQ(theirs.sections.size(), 5u);
    // Section 0 holds the columns, so section i matches record i - 1: the five sections give four
    // records. configparser lower-cases keys, hence "patient_name" here against "PATIENT_NAME" in
    // the table.
    for (std::size_t i = 1; i < theirs.sections.size(); ++i) {
        table.SetCursor(int(i) - 1);
        EXPECT_EQ(theirs.sections[i].name, table.GetValue("ID"));
        EXPECT_EQ(theirs.sections[i].values.at("patient_name"), table.GetValue("PATIENT_NAME"));
        EXPECT_EQ(theirs.sections[i].values.at("study_date_time"), table.GetValue("STUDY_DATE_TIME"));
    }
}

TEST(TabIniDataSet, WritesThatMustNotHappen)
{
    TempFolder dir;
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> values;
    };
    // The ID doubles as the section name, so it is refused where other values would be cleaned up:
    // a bracket or a line break would spoil the header line, and "0" would overwrite the columns.
    // The first case has as many values as columns, so the missing ID column is what stops it.
    const std::vector<Case> cases = {
        {"no ID column", "[0]\nNAME=\n", {"x"}},
        {"fewer values than columns", kTable, {"R9", "a"}},
        {"an empty ID", kTable, {"", "a", "b"}},
        {"the column section", kTable, {"0", "a", "b"}},
        {"a bracket", kTable, {"R]9", "a", "b"}},
        {"an opening bracket", kTable, {"[R9", "a", "b"}},
        {"a line break", kTable, {"R\n9", "a", "b"}},
        {"a carriage return", kTable, {"R9\r", "a", "b"}},
    };
    for (const Case& c : cases) {
        WriteAll(dir / "t.ini", c.text);
        TabIniDataSet table;
        table.Open(dir / "t.ini");
        EXPECT_FALSE(table.WriteRecord(c.values)) << c.what;
        EXPECT_FALSE(table.LastError().empty()) << c.what;
        // A refused write must leave the file byte for byte as it was.
        EXPECT_EQ(ReadAll(dir / "t.ini"), c.text) << c.what;
    }
}

TEST(TabIniDataSet, WriteIntoReadOnlyFolderChangesNothing)
{
    TempFolder dir;
    WriteAll(dir / "t.ini", kTable);
    ::chmod((dir / "t.ini").c_str(), 0644);
    TabIniDataSet table;
    ASSERT_TRUE(table.Open(dir / "t.ini"));
    // The lambda returns true if the write succeeds or if it fails without an error text, so the
    // expected false demands both a refusal and a message. The table file itself has mode 0644,
    // which leaves the folder as the obstacle.
    EXPECT_FALSE(testsupport::WriteIntoReadOnlyFolder(dir.path, [&] {
        return table.WriteRecord({"R4", "a", "b"}) || table.LastError().empty();
    }));
    EXPECT_EQ(ReadAll(dir / "t.ini"), kTable);
    // One directory entry, the table itself, means that the failed write left no temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

// A writer killed after its temporary file is complete and before the rename
// leaves the old table, which configparser and the table read whole.
TEST(TabIniDataSet, KilledWriterLeavesTheOldTable)
{
    TempFolder dir;
    const std::string path = dir / "t.ini";
    WriteAll(path, kTable);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child performs the steps of a write by hand, which lets it stop at an exact point:
        // the new text is fully copied into the writer's buffer, but nothing has put it in the
        // table's place.
        std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
        // _exit ends the child without running destructors or the test framework's shutdown; a
        // normal return would let the child's TempFolder act on the folder the parent still uses.
        if (!ini) ::_exit(2);
        ini->WriteString("R4", "ID", "R4");
        ini->WriteString("R4", "PATIENT_NAME", "Killed");
        const std::string text = ini->Render();
        platform::AtomicFileWriter writer(path);
        if (!writer.Begin(text.size())) ::_exit(2);
        std::memcpy(writer.Data(), text.data(), text.size());
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // This tells the intended kill from a child that left early with _exit(2) because its
    // preparation failed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadAll(path), kTable);
    testsupport::ConfigParserResult theirs = testsupport::ReadWithConfigParser(path);
    ASSERT_TRUE(theirs.ok) << theirs.error;
    // The four sections are [0] and the three old records; R4 from the killed child must not
    // appear.
    EXPECT_EQ(theirs.sections.size(), 4u);
    TabIniDataSet table;
    ASSERT_TRUE(table.Open(path));
    EXPECT_EQ(Ids(table), (std::vector<std::string>{"R1", "R2", "R3"}));
    // The next write succeeds beside the abandoned temporary file.
    EXPECT_TRUE(table.WriteRecord({"R4", "After", ""}));
    EXPECT_EQ(Ids(table), (std::vector<std::string>{"R1", "R2", "R3", "R4"}));
}

// The temporary copy a killed writer left (as large as the table) goes when
// the table is opened next; files of other names, of other tables and of
// writers still running stay.
TEST(TabIniDataSet, OpeningRemovesTheTemporaryTablesOfKilledWriters)
{
    TempFolder dir;
    const std::string path = dir / "LocalDB.ini";
    WriteAll(path, kTable);
    const pid_t child = ::fork();
    if (child == 0) {
        platform::AtomicFileWriter writer(path);
        // Begin alone is enough to put a temporary file of the requested size, here 1 MiB, next to
        // the table.
        if (!writer.Begin(1 << 20)) ::_exit(2);
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    // Once the child has been waited for, its process ID no longer belongs to a process. Until
    // then a killed child lingers as a zombie and its ID would still count as in use.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Lists everything in the folder except the table, sorted because directory iteration has no
    // defined order.
    const auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            if (e.path().filename() != "LocalDB.ini") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> left = temporaries();
    ASSERT_EQ(left.size(), 1u);
    // The writer's process ID is part of the temporary name, right after the table's name, and
    // this is what links a leftover to its writer. rfind with position 0 tests for a prefix.
    ASSERT_EQ(left[0].rfind(".LocalDB.ini." + std::to_string(child) + ".", 0), 0u) << left[0];
    // The parent of this test process stands in for a writer that is still running, so a file
    // bearing its ID has to stay.
    const std::string running = ".LocalDB.ini." + std::to_string(::getppid()) + ".0.1f.tmp";
    // Apart from the first, each name misses the pattern in one respect: no process ID, another
    // table's name, or no leading dot. The last two carry the dead child's ID, so a dead writer
    // alone is no ground for removal.
    const std::vector<std::string> kept = {
        running,
        ".LocalDB.ini.notes.tmp",
        ".Other.ini." + std::to_string(child) + ".0.1f.tmp",
        "LocalDB.ini." + std::to_string(child) + ".0.1f.tmp",
    };
    for (const std::string& name : kept) WriteAll(dir.path / name, "x");
    TabIniDataSet table;
    ASSERT_TRUE(table.Open(path));
    EXPECT_EQ(Ids(table), (std::vector<std::string>{"R1", "R2", "R3"}));
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    // The 1 MiB leftover is gone and exactly the four planted files remain.
    EXPECT_EQ(temporaries(), expected);
}

// Writers killed at arbitrary moments never leave a torn table.
TEST(TabIniDataSet, KilledWritersNeverTearTheTable)
{
    TempFolder dir;
    const std::string path = dir / "t.ini";
    WriteAll(path, kTable);
    // All rounds share one file, so each starts from whatever the writer killed before it left
    // behind, including any abandoned temporary file.
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            TabIniDataSet table;
            if (!table.Open(path)) ::_exit(2);
            for (int i = 0;; ++i) {
                // The replaced record moves to the end, so taking position 0 each time rotates
                // through R1, R2 and R3 while the number of records stays at three.
                table.SetCursor(0);
                table.ReplaceCurrent({table.GetValue("ID"), "Name" + std::to_string(i), "01/01/2001 00:00:00"});
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 700));
        ::kill(child, SIGKILL);
        // The child is reaped before the table is opened, so no writer is still at work while the
        // parent reads. The delay before the kill grows from 2000 to 15300 microseconds over the
        // 20 rounds, which spreads the kills over different stages of the child's work.
        int status = 0;
        ::waitpid(child, &status, 0);
        TabIniDataSet table;
        ASSERT_TRUE(table.Open(path)) << "round " << round;
        // Only the count is fixed here: the order and the names depend on how many replacements
        // the child completed.
        ASSERT_EQ(table.GetRecordCount(), 3) << "round " << round;
    }
    testsupport::ConfigParserResult theirs = testsupport::ReadWithConfigParser(path);
    ASSERT_TRUE(theirs.ok) << theirs.error;
    EXPECT_EQ(theirs.sections.size(), 4u);
}
