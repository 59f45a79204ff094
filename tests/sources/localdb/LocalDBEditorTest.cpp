// The local-database editor on copies of an imported database: files and
// records rewritten, series deleted, and nothing touched outside the rules.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "LocalDBFixture.h"
#include "platform/IniFile.h"
#include "sources/localdb/TLocalDBEditor.h"
#include "sources/localdb/TabIniDataSet.h"
#include "support/ReadOnlyFolder.h"
#include "support/RunCommand.h"

namespace fs = std::filesystem;
using namespace sourcestest;

namespace {

// One database per test, imported once and copied.
class LocalDBEditor : public ::testing::Test {
protected:
    // The import runs once for the suite because every test can work on a copy of it. Its error
    // text is only stored here; SetUp asserts on it, so a failed import shows up in the tests that
    // needed it.
    static void SetUpTestSuite()
    {
        master = new TempFolder("localdb_editor_master");
        importError = ImportSamples(master->path, SampleSeriesList());
    }
    static void TearDownTestSuite()
    {
        delete master;
        master = nullptr;
    }
    // Order matters: the master is copied, the records are pointed at the copy and saved, and only
    // then is the table opened from that file and given to the editor. A failed import ends here,
    // and a fatal failure in SetUp keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(importError, "");
        work = std::make_unique<TempFolder>("localdb_editor");
        db = work->path / "db";
        fs::copy(master->path / "db", db, fs::copy_options::recursive);
        // FILE_NAME paths point into the master: move them to this copy.
        std::optional<platform::IniFile> ini = platform::IniFile::Load(Table(), nullptr, 1 << 24);
        ASSERT_TRUE(ini);
        for (const std::string& id : ini->SectionNames()) {
            // Section "0" is not handled as a series: it gets no FILE_NAME and none of the three
            // IDs.
            if (id == "0") continue;
            const std::string file = ini->ReadString(id, "FILE_NAME", "");
            // Only the folder part changes and the file name is kept. Left as imported, the paths
            // would make an edit or delete reach into the master that the other tests copy from.
            ini->WriteString(id, "FILE_NAME", (db / id / fs::path(file).filename()).string());
            // The file count is tested before the modality, so a series of three files becomes
            // mrId whatever its modality says. A CT with another count becomes ctId, and what is
            // left becomes otherId.
            if (ini->ReadString(id, "SERIES_COUNTFILES", "") == "3") mrId = id;
            else if (ini->ReadString(id, "SERIES_MODALITY", "") == "CT") ctId = id;
            else otherId = id;
        }
        ASSERT_TRUE(ini->Save(Table()));
        ASSERT_TRUE(table.Open(Table()));
        editor.SetDataSet(&table);
        // Both error folders lie beside the database folder, not in it, so files moved there do
        // not show up in the listings of db.
        editor.SetErrorFolders((work->path / "ArchiveErrors").string(), (work->path / "ErrorFiles").string());
    }
    std::string Table() const { return (db / "LocalDB.ini").string(); }
    // Directory iteration has no defined order. Sorting lets two listings be compared directly and
    // makes front() give the same file for the same set of names.
    std::vector<fs::path> SeriesFiles(const std::string& id) const
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(db / id)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    // The DICOM files of a series folder, without the set's own files.
    std::vector<fs::path> ImageFiles(const std::string& id) const
    {
        std::vector<fs::path> files = SeriesFiles(id);
        std::erase_if(files, [](const fs::path& f) {
            return f.filename() == "DICOMDIR" || f.filename() == "StatInfo.dat" || f.filename() == "Lumeda.dat";
        });
        return files;
    }
    // Reads the table file from disk and not the open data set, so a test sees what was really
    // saved. Column names are lower case in the result, and at() throws when the ID has no record.
    std::map<std::string, std::string> Record(const std::string& id) { return TableRecords(Table()).at(id); }

    static TempFolder* master;
    static std::string importError;
    std::unique_ptr<TempFolder> work;
    fs::path db;
    std::string mrId, ctId, otherId;
    TabIniDataSet table;
    TLocalDBEditor editor;
};

TempFolder* LocalDBEditor::master = nullptr;
std::string LocalDBEditor::importError;

TLocalDBEditor::TEditTexts Texts(const std::string& name, const std::string& id, const std::string& birth,
                                 const std::string& sex, const std::string& physician, const std::string& accession,
                                 const std::string& description)
{
    TLocalDBEditor::TEditTexts texts;
    const std::string values[] = {name, id, birth, sex, physician, accession, description};
    // The texts are filled by position, so the order of values must match the order of
    // FieldByIndex. GetCount must not exceed the seven values given here, or the loop would read
    // past the array.
    for (std::int32_t i = 0; i < texts.GetCount(); ++i) *texts.FieldByIndex(i) = values[i];
    return texts;
}

std::string Dump(const fs::path& file)
{
    return testsupport::RunCommandOrMarkFailure("dcmdump '" + file.string() + "'");
}

}  // namespace

// Edits the three-slice series with all seven texts set, then checks the result in three places:
// the tags in the image files, the rebuilt DICOMDIR and the saved record.
TEST_F(LocalDBEditor, EditRewritesEveryFileAndTheRecord)
{
    // A findings file of the series stays as it is.
    WriteAll(db / mrId / "Lumeda.dat", "key 1 2 3 text\n");
    const std::vector<fs::path> listed = SeriesFiles(mrId);
    // Holds the full paths from before the edit. An image whose path is still in this set
    // afterwards was not given a new name.
    const std::set<fs::path> before(listed.begin(), listed.end());
    const std::string oldDir = ReadAll(db / mrId / "DICOMDIR");

    editor.EditSeries({mrId}, Texts("Edited^Name", "PID-9", "19700203", "F", "Dr^Who", "ACC42", "Head study"));

    EXPECT_EQ(editor.Reports(), std::vector<std::string>{});
    int images = 0;
    for (const fs::path& file : SeriesFiles(mrId)) {
        const std::string name = file.filename().string();
        if (name == "DICOMDIR" || name == "StatInfo.dat" || name == "Lumeda.dat") continue;
        ++images;
        EXPECT_FALSE(before.count(file)) << "not renamed: " << name;
        EXPECT_EQ(file.extension(), "");
        const std::string dump = Dump(file);
        EXPECT_NE(dump.find("(0010,0010) PN [Edited^Name]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("(0010,0020) LO [PID-9]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("(0010,0030) DA [19700203]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("(0010,0040) CS [F]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("(0008,0090) PN [Dr^Who]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("(0008,0050) SH [ACC42]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("(0008,1030) LO [Head study]"), std::string::npos) << dump;
        // A second DICOM reader must also open the rewritten file: an "error" entry would mean
        // that it could not be read, even if dcmdump printed the expected tags.
        const auto values = PydicomValues(file.string(), {"PatientName", "Rows"});
        EXPECT_EQ(values.count("error"), 0u);
        EXPECT_EQ(values.at("PatientName"), "Edited^Name");
    }
    // Without this count the loop above would also pass on a folder with no images left in it.
    EXPECT_EQ(images, 3);
    EXPECT_EQ(ReadAll(db / mrId / "Lumeda.dat"), "key 1 2 3 text\n");
    EXPECT_NE(ReadAll(db / mrId / "DICOMDIR"), oldDir);
    EXPECT_NE(Dump(db / mrId / "DICOMDIR").find("Edited^Name"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(db / mrId / "StatInfo.dat"));

    // The record comes back at the end of the table with the same ID.
    platform::IniFile ini = *platform::IniFile::Load(Table(), nullptr, 1 << 24);
    EXPECT_EQ(ini.SectionNames().back(), mrId);
    const auto record = Record(mrId);
    EXPECT_EQ(record.at("patient_name"), "Edited^Name");
    EXPECT_EQ(record.at("patient_id"), "PID-9");
    // The files hold the date as 19700203, while the record shows it day first, as 03/02/1970.
    EXPECT_EQ(record.at("patient_birthday"), "03/02/1970");
    EXPECT_EQ(record.at("patient_sex"), "F");
    EXPECT_EQ(record.at("study_referringphysician"), "Dr^Who");
    EXPECT_EQ(record.at("study_accessnumber"), "ACC42");
    EXPECT_EQ(record.at("study_description"), "Head study");
    // FILE_NAME still names the folder, whose files now have new names.
    EXPECT_EQ(fs::path(record.at("file_name")).parent_path(), db / mrId);
    // The other series are untouched but for the copy's paths.
    auto ct = Record(ctId);
    auto masterCt = TableRecords((master->path / "db" / "LocalDB.ini").string()).at(ctId);
    // SetUp rewrote FILE_NAME in this copy, so that column differs from the master in any case and
    // is left out of the comparison.
    ct.erase("file_name");
    masterCt.erase("file_name");
    EXPECT_EQ(ct, masterCt);
}

// An empty text means "leave this field alone", not "clear it". The first edit sets only the
// accession number, the second sets nothing.
TEST_F(LocalDBEditor, EmptyTextsChangeNothing)
{
    const auto recordBefore = Record(ctId);
    const std::string nameBefore = PydicomValues(ImageFiles(ctId).front().string(), {"PatientName"}).at("PatientName");
    editor.EditSeries({ctId}, Texts("", "", "", "", "", "ACC7", ""));
    ASSERT_EQ(ImageFiles(ctId).size(), 1u);
    // The folder is listed again because an edit renames the files, so a path taken before it may
    // no longer exist.
    const fs::path rewritten = ImageFiles(ctId).front();
    const auto values = PydicomValues(rewritten.string(), {"PatientName", "AccessionNumber", "PatientBirthDate"});
    EXPECT_EQ(values.at("PatientName"), nameBefore);
    EXPECT_EQ(values.at("AccessionNumber"), "ACC7");
    auto record = Record(ctId);
    EXPECT_EQ(record.at("study_accessnumber"), "ACC7");
    // Putting the old accession number back lets one comparison of the whole record show that no
    // other column changed.
    record["study_accessnumber"] = recordBefore.at("study_accessnumber");
    EXPECT_EQ(record, recordBefore);

    // All texts empty: not a byte changes.
    const std::string tableBefore = ReadAll(Table());
    const auto filesBefore = SeriesFiles(ctId);
    editor.EditSeries({ctId}, Texts("", "", "", "", "", "", ""));
    EXPECT_EQ(ReadAll(Table()), tableBefore);
    // Since a rewrite gives files new names, an unchanged listing also shows that no image was
    // rewritten.
    EXPECT_EQ(SeriesFiles(ctId), filesBefore);
}

TEST_F(LocalDBEditor, BirthDateInEitherFormAndANonDicomFile)
{
    WriteAll(db / ctId / "notes.txt", "not a DICOM file");
    // The date goes in as the record shows it, 03/02/1970, and must reach the files as 19700203.
    // The edit test above passes 19700203 and expects the same two results.
    editor.EditSeries({ctId}, Texts("", "", "03/02/1970", "", "", "", ""));
    // The non-DICOM file went to the error folder, missing from the DICOMDIR.
    EXPECT_FALSE(fs::exists(db / ctId / "notes.txt"));
    EXPECT_EQ(ReadAll(work->path / "ErrorFiles" / "notes.txt"), "not a DICOM file");
    EXPECT_EQ(Dump(db / ctId / "DICOMDIR").find("notes"), std::string::npos);
    for (const fs::path& f : SeriesFiles(ctId)) {
        if (f.filename() == "DICOMDIR" || f.filename() == "StatInfo.dat") continue;
        EXPECT_NE(Dump(f).find("(0010,0030) DA [19700203]"), std::string::npos);
    }
    EXPECT_EQ(Record(ctId).at("patient_birthday"), "03/02/1970");
    ASSERT_FALSE(editor.Reports().empty());
}

TEST_F(LocalDBEditor, DeleteTwoIdsOneWithoutARecord)
{
    const std::size_t before = TableRecords(Table()).size();
    // The unknown ID comes first, so the delete has to carry on past it to reach the real series.
    editor.DeleteSeries({"NoSuchSeries", ctId});
    EXPECT_FALSE(fs::exists(db / ctId));
    const auto records = TableRecords(Table());
    EXPECT_EQ(records.size(), before - 1);
    EXPECT_FALSE(records.count(ctId));
    EXPECT_TRUE(fs::exists(db / mrId));
}

// Records whose FILE_NAME points where the editor must not act: nothing is
// rewritten or deleted, the record stays, a reason is reported.
TEST_F(LocalDBEditor, FoldersOutsideTheRulesAreLeftAlone)
{
    // The folder outside carries the series ID as its name, so a check of the folder name alone
    // would accept it; its place outside the root has to be what rules it out.
    const fs::path outside = work->path / "outside" / ctId;
    fs::create_directories(outside);
    fs::copy_file(ImageFiles(ctId).front(), outside / "image.dcm");
    fs::create_directories(db / "elsewhere");
    fs::create_directory_symlink(outside, db / "elsewhere" / ctId);
    fs::create_directories(db / "wrongname");
    fs::copy_file(ImageFiles(ctId).front(), db / "wrongname" / "image.dcm");
    fs::copy_file(ImageFiles(ctId).front(), db / "atroot.dcm");
    // "link/../ID" reads as the series folder, but the kernel goes through
    // the link and reaches outside/ID.
    fs::create_directories(work->path / "outside" / "a");
    fs::create_directory_symlink(work->path / "outside" / "a", db / "link");
    struct Case {
        const char* what;
        fs::path file;
    };
    const Case cases[] = {
        {"at the root", db / "atroot.dcm"},
        {"outside the root", outside / "image.dcm"},
        {"through a symbolic link", db / "elsewhere" / ctId / "image.dcm"},
        {"a folder not named as the ID", db / "wrongname" / "image.dcm"},
        {"a relative path", fs::path(ctId) / "image.dcm"},
        {"dot-dot after a link", db / "link" / ".." / ctId / "image.dcm"},
    };
    for (const Case& c : cases) {
        std::optional<platform::IniFile> ini = platform::IniFile::Load(Table(), nullptr, 1 << 24);
        ini->WriteString(ctId, "FILE_NAME", c.file.string());
        ASSERT_TRUE(ini->Save(Table()));
        // Taken after the test's own change to FILE_NAME, so any later difference comes from the
        // edit or the delete.
        const std::string tableBefore = ReadAll(Table());
        const std::string outsideBefore = ReadAll(outside / "image.dcm");
        editor.EditSeries({ctId}, Texts("Changed", "", "", "", "", "", ""));
        editor.DeleteSeries({ctId});
        EXPECT_EQ(ReadAll(Table()), tableBefore) << c.what;
        EXPECT_EQ(ReadAll(outside / "image.dcm"), outsideBefore) << c.what;
        EXPECT_TRUE(fs::exists(db / "wrongname" / "image.dcm")) << c.what;
        EXPECT_TRUE(fs::exists(db / "atroot.dcm")) << c.what;
        EXPECT_TRUE(fs::exists(db / "elsewhere" / ctId)) << c.what;
        EXPECT_TRUE(fs::exists(db / ctId)) << c.what;
        EXPECT_FALSE(fs::exists(outside / "DICOMDIR")) << c.what;
        EXPECT_FALSE(fs::exists(outside / "StatInfo.dat")) << c.what;
        std::error_code ec;
        // Only image.dcm may be there. With the error code passed in, a folder that has gone gives
        // an end iterator and a distance of 0, which fails the check instead of throwing.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside, ec), fs::directory_iterator()), 1) << c.what;
        EXPECT_FALSE(editor.Reports().empty()) << c.what;
    }
}

// A folder on the way to a series folder swapped for a link out of the
// database after the series folder was found (and its files listed), just
// before it is changed: nothing outside the database is written, moved or
// deleted, not even a file of the same name. A delete then leaves the series and its record.
TEST_F(LocalDBEditor, AFolderSwappedForALinkBeforeTheChangeIsNotFollowed)
{
    const fs::path year = db / "2024", kept = db / "2024.kept", outside = work->path / "outside" / "2024";
    const fs::path image = ImageFiles(ctId).front();
    const std::string bytes = ReadAll(image);
    // After the swap the unchanged path db/2024/ID leads to outside/2024/ID, while the real series
    // waits in db/2024.kept.
    const std::function<void()> swap = [&] {
        fs::rename(year, kept);
        fs::create_directory_symlink(outside, year);
    };
    struct Case {
        const char* what;
        std::function<void(int& swaps)> act;
    };
    const Case cases[] = {
        {"edit",
         [&](int& swaps) {
             editor.FBeforeRewrite = [&](const std::string&) { swap(), ++swaps; };
             editor.EditSeries({ctId}, Texts("Changed", "", "", "", "", "", ""));
             // The hook refers to the swap counter of the current case, and the editor outlives
             // it, so the hook is cleared before the case returns.
             editor.FBeforeRewrite = nullptr;
         }},
        {"delete",
         [&](int& swaps) {
             editor.FileManager().FBeforeRemove = [&](const std::string&) { swap(), ++swaps; };
             editor.DeleteSeries({ctId});
             editor.FileManager().FBeforeRemove = nullptr;
             EXPECT_TRUE(TableRecords(Table()).count(ctId));
             EXPECT_FALSE(fs::is_empty(kept / ctId));
         }},
    };
    fs::create_directories(year);
    // The series moves one level down so that its parent folder can be swapped while the series
    // folder keeps its ID as name. FILE_NAME has to follow, or the editor would look in the old
    // place.
    fs::rename(db / ctId, year / ctId);
    std::optional<platform::IniFile> ini = platform::IniFile::Load(Table(), nullptr, 1 << 24);
    ini->WriteString(ctId, "FILE_NAME", (year / ctId / image.filename()).string());
    ASSERT_TRUE(ini->Save(Table()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(outside / ctId);
        WriteAll(outside / ctId / image.filename(), bytes);
        int swaps = 0;
        c.act(swaps);
        // Proves that the hook really ran. With no swap the checks on the outside file would pass
        // without testing anything.
        EXPECT_EQ(swaps, 1);
        EXPECT_TRUE(ReadAll(outside / ctId / image.filename()) == bytes) << "the file outside changed";
        std::error_code ec;
        EXPECT_EQ(std::distance(fs::directory_iterator(outside / ctId, ec), fs::directory_iterator()), 1);
        // The database as it was before the swap.
        fs::remove(year);
        fs::rename(kept, year);
        fs::remove_all(outside);
    }
}

TEST_F(LocalDBEditor, FailedSaveKeepsTheOriginal)
{
    // A file the rewrite cannot save: its folder refuses new files for an
    // unprivileged editor, and the error folder cannot be created either.
    const fs::path file = ImageFiles(otherId).front();
    const std::string bytes = ReadAll(file);
    fs::permissions(work->path, fs::perms::all);
    fs::permissions(db, fs::perms::all);
    ::chmod(Table().c_str(), 0666);
    // These folders would have to be created inside the MR series folder, whose permissions are
    // not opened up here as those of the folders above it are.
    editor.SetErrorFolders((db / mrId / "ArchiveErrors").string(), (db / mrId / "ErrorFiles").string());
    TLocalDBEditor::TEditTexts texts = Texts("Nobody", "", "", "", "", "", "");
    const bool ran = testsupport::WriteIntoReadOnlyFolder(db / otherId, [&] {
        // Calls the file rewriting directly, without the record update of EditSeries. Returning
        // true says only that the call came back, not that a file was saved.
        editor.RewriteFiles((db / otherId).string(), texts);
        return true;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ReadAll(file), bytes);
}
