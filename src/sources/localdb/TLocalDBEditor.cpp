/*
 * Changes or deletes series of the local database, files and record together. Each ID is first
 * turned into a folder by its record and checked to lie inside the database root; a series that
 * fails this is left alone. An edit rewrites the files one by one, rebuilds the folder's file set
 * and then updates the record, while a deletion removes the folder before the record. Work on
 * files goes through open folder descriptors, with paths kept for listing and messages. The
 * table's cursor is shared by all steps, so the record is searched again right before it is
 * changed. Problems are collected by Report, and the remaining files and series still get their
 * turn.
 */
#include "sources/localdb/TLocalDBEditor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdPath.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/patients/TabConvertDateTimeDicomLibrary.h"
#include "records/runtime/TdpLogFile.h"
#include "sources/localdb/LocalDBPaths.h"
#include "sources/localdb/TabIniDataSet.h"

using QVN_dicom::TanDDEFactory;
using QVN_dicom::TanDicomFileObject;

namespace {

// The edited elements in tag order with the index of their edit text.
struct EditedElement {
    std::uint16_t group;
    std::uint16_t element;
    // Index into the edit texts, the same numbering that RewriteRecord uses for the table columns;
    // the two must change together.
    int text;
};
constexpr EditedElement kEdited[] = {
    {0x0008, 0x0050, 5},  // accession number
    {0x0008, 0x0090, 4},  // referring physician
    {0x0008, 0x1030, 6},  // study description
    {0x0010, 0x0010, 0},  // patient name
    {0x0010, 0x0020, 1},  // patient ID
    {0x0010, 0x0030, 2},  // birth date
    {0x0010, 0x0040, 3},  // sex
};

// The bytes of the regular file `name` of the folder open as `folderFd`,
// never through a link; none when it does not open or is not read whole (a
// part of a file must never be taken for the file and rewritten).
void ReadEntry(int folderFd, const std::string& name, std::vector<unsigned char>& bytes)
{
    // Cleared first, so that a file that cannot be opened leaves no bytes of an earlier one.
    bytes.clear();
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting when the name
    // belongs to a pipe.
    const platform::FileDescriptor file(platform::Retried(
        [&] { return ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (file.IsOpen()) platform::ReadWholeRegular(file.Get(), bytes);
}

bool AllEmpty(const TLocalDBEditor::TEditTexts& texts)
{
    for (std::int32_t i = 0; i < texts.GetCount(); ++i)
        if (!texts.FieldByIndex(i)->empty()) return false;
    return true;
}

}  // namespace

TLocalDBEditor::TLocalDBEditor() = default;

TLocalDBEditor::~TLocalDBEditor() = default;

std::string TLocalDBEditor::SetDataSet(TabIniDataSet* table)
{
    FTable = table;
    return {};
}

// A root set explicitly wins; otherwise it is the folder of the table file. That path is made
// absolute first, so that a table given as a bare file name still yields a folder.
std::string TLocalDBEditor::DatabaseRoot() const
{
    if (!FDatabaseRoot.empty()) return FDatabaseRoot;
    if (!FTable) return {};
    std::error_code ec;
    return localdb::FolderOf(std::filesystem::absolute(FTable->GetFilePath(), ec).lexically_normal().string());
}

void TLocalDBEditor::SetErrorFolders(const std::string& archiveErrors, const std::string& errorFiles)
{
    FArchiveErrors = archiveErrors;
    FErrorFiles = errorFiles;
}

// The message is kept in FReports in any case and also logged when a log is set.
void TLocalDBEditor::Report(const std::string& location, const std::string& message)
{
    FReports.push_back(location + ": " + message);
    if (FLog) FLog->Write(location, 1, message);
}

void TLocalDBEditor::EditSeries(const std::vector<std::string>& ids, const TEditTexts& texts)
{
    for (const std::string& id : ids) {
        const std::string folder = ConfinedSeriesFolder(id);
        if (!folder.empty()) EditSeriesFolder(id, folder, texts);
    }
}

void TLocalDBEditor::DeleteSeries(const std::vector<std::string>& ids)
{
    for (const std::string& id : ids) {
        std::string recorded;
        // Two spellings of the folder are kept: the resolved one is deleted, the recorded one is
        // compared afterwards to make sure that the search finds the same record again.
        const std::string folder = ConfinedSeriesFolder(id, &recorded);
        if (folder.empty()) continue;
        // The file manager is told the root for this one deletion only; the list is emptied right
        // after, so it does not carry over to a later call.
        FFileManager.FDeleteRoots = {DatabaseRoot()};
        const bool deleted = FFileManager.DeleteFolder(folder);
        FFileManager.FDeleteRoots.clear();
        std::error_code ec;
        // A folder that is already gone counts as deleted, so its record can still be erased. If
        // the folder remains, the record must too, or the files would be left with nothing
        // pointing at them.
        if (!deleted && std::filesystem::exists(folder, ec)) {
            Report("DeleteSeries", "cannot delete \"" + folder + "\"; the record stays");
            continue;
        }
        // Queries may have moved the cursor meanwhile: find the record again.
        if (FindSeriesFolder(id) != recorded || !FTable->DeleteCurrent())
            Report("DeleteSeries", "the record \"" + id + "\" could not be erased");
    }
}

// Besides returning the folder, this leaves the found record current, and DeleteSeries and
// RewriteRecord rely on that when they change the current record. It replaces the table's
// conditions, so an earlier query result is gone afterwards. "/db/A1/x.dcm" gives "/db/A1"; an
// unknown ID or a FILE_NAME without a folder gives "".
std::string TLocalDBEditor::FindSeriesFolder(const std::string& id)
{
    if (!FTable) return {};
    FTable->ClearConditions();
    FTable->AddCondition("ID", "=", id);
    FTable->ApplyConditions();
    if (FTable->GetRecordCount() == 0) return {};
    FTable->First();
    // The condition compares upper-cased; the ID must match exactly.
    if (FTable->GetValue("ID") != id) return {};
    const std::string file = FTable->GetValue("FILE_NAME");
    return localdb::FolderOf(file);
}

// Returns the resolved folder, the one to act on. `recorded` is filled before the check, so it
// holds the path from the table even when the folder is refused. An ID without a folder returns ""
// with no report; a refused folder is reported.
std::string TLocalDBEditor::ConfinedSeriesFolder(const std::string& id, std::string* recorded)
{
    const std::string folder = FindSeriesFolder(id);
    if (recorded) *recorded = folder;
    if (folder.empty()) return {};
    std::string reason, resolved;
    if (!localdb::IsSeriesFolderOf(folder, DatabaseRoot(), id, &reason, &resolved)) {
        Report("LocalDB", "series \"" + id + "\" left unchanged: " + reason);
        return {};
    }
    return resolved;
}

void TLocalDBEditor::EditSeriesFolder(const std::string& id, const std::string& folder, const TEditTexts& texts)
{
    // Without this, an edit with nothing filled in would still rewrite every file under a new
    // name.
    if (AllEmpty(texts)) return;
    RewriteFiles(folder, texts);
    RewriteRecord(id, texts);
}

// Takes the index files off the list only; on disk they stay until RebuildFileSet writes the file
// set. Left in the list, they would be edited like images or moved to the error folder. The search
// inside the upper-cased name also catches variants such as "dicomdir_1".
void TLocalDBEditor::RemoveIndexFiles(TiaFileManager::TStringList& files)
{
    std::erase_if(files, [](const std::string& path) {
        const std::string name = localdb::LastComponentOf(path);
        const std::string upper = platform::AnsiUpperCase(name);
        return QVN_dicom::TanDicomFileSet::IsFileSetFile(name) || upper.find("DICOMDIR") != std::string::npos ||
               upper.find("STATINFO.DAT") != std::string::npos;
    });
}

// `name` is looked up beneath the descriptor; `path` serves only the message.
void TLocalDBEditor::MoveAside(int folderFd, const std::string& name, const std::string& path)
{
    if (localdb::MoveToFreeNameAt(folderFd, name, FErrorFiles).empty())
        Report("LocalDB", "\"" + path + "\" stays where it is: it cannot be moved to \"" + FErrorFiles + "\"");
}

bool TLocalDBEditor::RewriteFile(const std::string& path, const TEditTexts& texts)
{
    const std::string folder = localdb::FolderOf(path);
    // A bare file name has no folder part, so the current folder is opened for it.
    const platform::FileDescriptor at = platform::OpenFolder(folder.empty() ? std::string(".") : folder);
    if (!at.IsOpen()) {
        Report("dfo->Initialization", "Unable to open the file \"" + path + "\" to read.");
        return false;
    }
    return RewriteEntry(at.Get(), localdb::LastComponentOf(path), path, texts);
}

// Edits one file by writing a new one beside it: the bytes are read and changed in memory, saved
// under a free name made from the clock, and only then is the old entry removed. Until that last
// step the original is complete on disk. When reading, editing or saving fails, the original is
// moved to the error folder and the result is false.
bool TLocalDBEditor::RewriteEntry(int folderFd, const std::string& name, const std::string& path,
                                  const TEditTexts& texts)
{
    // Read, written and deleted from the folder's descriptor; the file
    // itself is never a link followed.
    std::vector<unsigned char> bytes;
    ReadEntry(folderFd, name, bytes);
    TanDicomFileObject dfo;
    const std::string error = dfo.ReadBytes(bytes.data(), bytes.size(), path, false, false);
    if (!error.empty()) {
        Report("dfo->Initialization", error);
        MoveAside(folderFd, name, path);
        return false;
    }
    // Built for the file's own transfer syntax, so that added elements suit the data they are put
    // into.
    TanDDEFactory factory(dfo.GetTransferSyntaxType());
    TabConvertDateTimeDicomLibrary dates;
    for (const EditedElement& e : kEdited) {
        std::string text = *texts.FieldByIndex(e.text);
        // An empty text means that the element stays as it is, not that it is emptied.
        if (text.empty()) continue;
        // A date element holds the DICOM form, whichever form the text came in.
        if (e.group == 0x0010 && e.element == 0x0030) text = dates.FormatDate(text, "yyyymmdd");
        // The group fills the upper 16 bits: 0x0010 and 0x0030 give 0x00100030.
        const std::uint32_t tag = (std::uint32_t(e.group) << 16) | e.element;
        if (QVN_dicom::iDDE* element = dfo.FData.Find(tag)) {
            element->SetText(text);
            continue;
        }
        QVN_dicom::iDDE* made = factory.Get() ? factory.Get()->NewElement(e.group, e.element, {text}) : nullptr;
        // DICOM wants elements in ascending tag order, hence the sorted insert. An element that
        // was not taken in still belongs to this method and is deleted here; deleting a null
        // pointer does nothing.
        if (!made || !dfo.FData.InsertSorted(made)) {
            delete made;
            Report("dfo->edit", "cannot add an element to \"" + path + "\"");
            MoveAside(folderFd, name, path);
            return false;
        }
    }
    platform::FileDescriptor file;
    // Created in the same folder and handed back open, so the name cannot be taken by another
    // writer before the data is written.
    const std::string target = localdb::CreateFreeFileAt(folderFd, localdb::NowText("yyyymmddhhnnsszzz"), file);
    std::vector<unsigned char> out;
    // The order matters: each step runs only if the one before succeeded, and the data must reach
    // the disk before the original is removed. Release gives up the descriptor, so it is closed
    // once, here, where an error reported by close still counts as a failed save.
    const bool saved = !target.empty() && dfo.SaveBytes(out, localdb::WithSlash(localdb::FolderOf(path)) + target) &&
                       platform::WriteAll(file.Get(), out.data(), out.size()) && ::fsync(file.Get()) == 0 && ::close(file.Release()) == 0;
    if (!saved) {
        // Removes the unfinished new file, so that it is not later taken for an image of the
        // series.
        if (!target.empty()) ::unlinkat(folderFd, target.c_str(), 0);
        Report("dfo->save", "Cannot save file " + path + (target.empty() ? std::string() : ": " + dfo.GetSaveError()));
        MoveAside(folderFd, name, path);
        return false;
    }
    ::unlinkat(folderFd, name.c_str(), 0);
    return true;
}

// Returns a closed descriptor when the folder is not strictly inside the root or cannot be opened.
platform::FileDescriptor TLocalDBEditor::OpenSeriesFolder(const std::string& folder) const
{
    // Beneath the root by the path as given (a checked folder has every link
    // resolved), the root taken resolved and as given.
    const std::filesystem::path target = std::filesystem::path(localdb::WithSlash(folder)).lexically_normal().parent_path();
    std::error_code ec;
    const std::string root = DatabaseRoot();
    // On an error canonical returns an empty path, which the loop skips; the root as given is then
    // still tried.
    const std::filesystem::path real = std::filesystem::canonical(root, ec);
    // The added slash followed by parent_path yields the folder without a trailing slash: "/db"
    // and "/db/" both end as "/db".
    for (const std::filesystem::path& base : {real, std::filesystem::path(localdb::WithSlash(root)).lexically_normal().parent_path()}) {
        if (base.empty() || !platform::IsStrictlyInside(target, base)) continue;
        const platform::FileDescriptor rootFd = platform::OpenFolder(base.string());
        if (!rootFd.IsOpen()) continue;
        // Only the part below the root is opened: "/db/A1" under "/db" is reached as "A1". The
        // first root that opens decides, even if the folder beneath it does not open.
        return platform::OpenBeneath(rootFd.Get(), target.lexically_relative(base).string(), O_RDONLY | O_DIRECTORY,
                                     platform::LinksBeneath::None);
    }
    return {};
}

void TLocalDBEditor::RewriteFiles(const std::string& folder, const TEditTexts& texts)
{
    // The folder is opened beneath the database root by the path that was
    // checked, and every file is reached from that descriptor: a folder put in
    // the place of one on the way (a link among them) leads nowhere.
    const platform::FileDescriptor base = OpenSeriesFolder(folder);
    // This descriptor has to stay open to the end of the method, because the rebuild reaches the
    // folder through its number.
    if (!base.IsOpen()) {
        Report("LocalDB", "\"" + folder + "\" cannot be opened inside the database root; its files stay");
        return;
    }
    const std::string prefix = localdb::WithSlash(folder);
    TiaFileManager::TStringList files;
    // Listed once before the loop, since RewriteEntry adds new files to the same folders and those
    // must not be edited a second time.
    FFileManager.ListFilesRecursive(files, prefix);
    RemoveIndexFiles(files);
    if (FBeforeRewrite) FBeforeRewrite(folder);
    for (const std::string& path : files) {
        // The limit keeps substr from throwing when a path is shorter than the prefix; such a path
        // gives an empty rest.
        std::string relative = path.substr(std::min(prefix.size(), path.size()));
        while (!relative.empty() && relative.front() == ' ') relative.erase(0, 1);
        while (!relative.empty() && relative.back() == ' ') relative.pop_back();
        const std::string parentPart = localdb::FolderOf(relative);
        platform::FileDescriptor parent;
        // A file directly in the series folder has no parent part and is reached from `base`. For
        // "sub/a.dcm" the folder "sub" is opened first, and the file is then named "a.dcm" beneath
        // it.
        if (!parentPart.empty()) {
            parent = platform::OpenBeneath(base.Get(), parentPart, O_RDONLY | O_DIRECTORY, platform::LinksBeneath::None);
            if (!parent.IsOpen()) {
                Report("LocalDB", "\"" + path + "\" is no longer reached inside its series folder; it stays");
                continue;
            }
        }
        RewriteEntry(parent.IsOpen() ? parent.Get() : base.Get(), localdb::LastComponentOf(relative), prefix + relative,
                     texts);
    }
    // The file set of the folder as its descriptor reaches it.
    RebuildFileSet("/proc/self/fd/" + std::to_string(base.Get()), folder);
}

bool TLocalDBEditor::RebuildFileSet(const std::string& folder) { return RebuildFileSet(folder, folder); }

// `shown` is the folder named in the report, since `folder` may be a descriptor path that means
// nothing to a reader. The statistics file is written only after DICOMDIR was saved.
bool TLocalDBEditor::RebuildFileSet(const std::string& folder, const std::string& shown)
{
    QVN_dicom::TanDicomFileSet set(FArchiveErrors);
    set.BuildFromFolder(localdb::WithSlash(folder));
    const bool saved = set.SaveDicomDir() && set.SaveStatInfo();
    if (!saved) Report("LocalDB", "cannot rebuild the file set of \"" + shown + "\": " + set.LastError());
    return saved;
}

bool TLocalDBEditor::RewriteRecord(const std::string& id, const TEditTexts& texts)
{
    // The search is repeated for its side effect as well: it makes this record the current one,
    // which the reads and the replacement below depend on.
    if (FindSeriesFolder(id).empty()) {
        Report("LocalDB", "the record \"" + id + "\" is gone; it is not rewritten");
        return false;
    }
    TabConvertDateTimeDicomLibrary dates;
    TabIniDataSet::TRecord values;
    for (const std::string& column : FTable->GetColumns()) {
        // Each column starts from its present value, so columns without an edit text are written
        // back unchanged.
        std::string value = FTable->GetValue(column);
        auto take = [&](int index) {
            const std::string& text = *texts.FieldByIndex(index);
            if (!text.empty()) value = text;
        };
        if (column == "PATIENT_ID") take(1);
        else if (column == "PATIENT_NAME") take(0);
        else if (column == "PATIENT_BIRTHDAY") {
            // The table keeps the birth date as "dd/mm/yyyy", whereas the files get "yyyymmdd": 5
            // March 1960 is "05/03/1960" here and "19600305" there.
            const std::string& birth = *texts.FieldByIndex(TabEditContainer::kBirthDate);
            if (!birth.empty()) value = dates.FormatDate(birth, "dd/mm/yyyy");
        }
        else if (column == "PATIENT_SEX") take(3);
        else if (column == "STUDY_DESCRIPTION") take(6);
        else if (column == "STUDY_ACCESSNUMBER") take(5);
        else if (column == "STUDY_REFERRINGPHYSICIAN") take(4);
        // One value per column, in the order of GetColumns, because the record is replaced as a
        // whole.
        values.push_back(std::move(value));
    }
    if (!FTable->ReplaceCurrent(values)) {
        Report("LocalDB", "the record \"" + id + "\" could not be rewritten: " + FTable->LastError());
        return false;
    }
    return true;
}
