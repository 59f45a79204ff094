/*
 * Builds, opens, saves and lists a DICOM file set. The tree in FDirObject comes from a DICOMDIR
 * that is read or from files added one by one; FValid tells whether it can be used, and FFolder is
 * the prefix of its paths. SaveDicomDir goes before SaveStatInfo for a newly built set, and a
 * backup of the old DICOMDIR links the two saves, so that a failure of the second can undo the
 * first. The listing counts images in the same directory order in which SaveStatInfo writes their
 * records, which keeps the indices of both in step.
 */
#include "records/filesets/TanDicomFileSet.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "dicom/files/TanDicomFileObject.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileIdPath.h"
#include "platform/FolderEntries.h"
#include "records/images/TabDICOMFileWriteRead.h"
#include "records/images/TabFrameCount.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/runtime/TiaFileManager.h"

namespace fs = std::filesystem;

namespace QVN_dicom {

namespace {

const char* const kNotInitialized = "The structure 'Dicom File Set' is not initialized.";
const char* const kDirNotInitialized = "Dicom Directory Object isn't initialized.";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The part of a name behind its last separator.
std::string BaseName(const std::string& name)
{
    std::size_t at = name.size();
    while (at > 0 && !IsSeparator(name[at - 1])) --at;
    return name.substr(at);
}

// The part of a file ID up to and including its last "\", with "/" instead.
std::string NativePathPart(const std::string& fileId)
{
    // The ID "PAT1\SER2\IM3" gives "PAT1/SER2/", and an ID without a separator gives "", so the
    // result can be put straight behind FFolder.
    std::size_t at = fileId.size();
    while (at > 0 && !IsSeparator(fileId[at - 1])) --at;
    std::string part = fileId.substr(0, at);
    for (char& c : part)
        if (c == '\\') c = '/';
    return part;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    // The loop stops at the end of the shorter text, and the return then asks that both have
    // ended: "DICOMDIR2" against "DICOMDIR" stops at 8 of 9 characters and is unequal. The casts
    // are needed because tolower is undefined for negative char values.
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing and
    // its name is not taken for a free one.
    return ::lstat(path.c_str(), &st) == 0;
}

bool Admits(const TabFiltersContainer& filter, TabFiltersContainer::Index index, const std::string& value)
{
    // A filter without this field places no condition on the value.
    const TabStringFieldString* field = filter.GetField(index);
    return !field || TabStringFieldString(value).Matches(field->GetText());
}

bool DateAdmitted(const TabFiltersContainer& filter, const std::string& date)
{
    // A study without a date lies in every range: bounds that dropped it
    // would leave no filter that shows it.
    if (date.empty()) return true;
    // The dates are compared as text, which follows the calendar as long as they are written as
    // YYYYMMDD, the DICOM form. Both bounds are inclusive, and a missing or empty bound leaves
    // that side open.
    const TabStringFieldString* from = filter.GetField(TabFiltersContainer::kStudyDateFrom);
    const TabStringFieldString* to = filter.GetField(TabFiltersContainer::kStudyDateTo);
    if (from && !from->GetText().empty() && date < from->GetText()) return false;
    if (to && !to->GetText().empty() && date > to->GetText()) return false;
    return true;
}

int ImageCountOfPatient(const TanPatientIE& patient)
{
    int count = 0;
    for (const TanDirectoryRecord* s : patient.FStudy.Records())
        count += static_cast<const TanStudyIE*>(s)->ImageCount();
    return count;
}

}  // namespace

TanDicomFileSet::TanDicomFileSet(const std::string& errorFolder) : FErrorFolder(errorFolder)
{
    // Blanks go first and then one trailing separator, so " /tmp/err/ " becomes "/tmp/err"; a lone
    // "/" is kept. An empty result switches off the error log and the moving of rejected files in
    // BuildFromList.
    std::size_t begin = 0, end = FErrorFolder.size();
    while (begin < end && FErrorFolder[begin] == ' ') ++begin;
    while (end > begin && FErrorFolder[end - 1] == ' ') --end;
    FErrorFolder = FErrorFolder.substr(begin, end - begin);
    if (FErrorFolder.size() > 1 && IsSeparator(FErrorFolder.back())) FErrorFolder.pop_back();
}

// A set destroyed between its two saves keeps the new DICOMDIR; only the hidden second name of the
// old one is removed.
TanDicomFileSet::~TanDicomFileSet() { DropDicomDirBackup(); }

void TanDicomFileSet::Log(const std::string& line)
{
    if (OnLog) OnLog(line);
}

// Checks a name part by part and returns "" when it can be a file ID. A native name comes from the
// file system, where "\" is an ordinary character, so only "/" divides it and a "\" inside a part
// is refused. In other names both characters divide: "A\B" is refused as native and otherwise
// passes as the parts "A" and "B".
std::string TanDicomFileSet::FileNameProblem(const std::string& name, bool native)
{
    const std::string quoted = "The file name \"" + name + "\" cannot be a file ID: ";
    std::size_t begin = 0;
    // The bound is inclusive so that an empty name, or the end behind a last separator, is still
    // seen as one empty part; empty parts pass. The loop ends once `begin` is size + 1.
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && name[end] != '/' && (native || name[end] != '\\')) ++end;
        const std::string part = name.substr(begin, end - begin);
        for (const char c : part) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '\\') return quoted + "it holds a \"\\\".";
            if (u < 0x20 || u == 0x7F) return quoted + "it holds a control character.";
        }
        if (!part.empty() && (part.front() == ' ' || part.back() == ' '))
            return quoted + "a name in it begins or ends with a blank.";
        begin = end + 1;
    }
    return std::string();
}

bool TanDicomFileSet::IsFileSetFile(const std::string& name)
{
    // The set's own files must not be taken for images when a folder is built again. The fixed
    // names match in any case; the prefixes below match exactly, as in ".DICOMDIR.812.0.previous",
    // a name that SaveDicomDir can make.
    const std::string base = BaseName(name);
    for (const char* own : {"DICOMDIR", "StatInfo.dat", "Lumeda.dat", "DicomkDirErrors.log"})
        if (EqualNoCase(base, own)) return true;
    // Temporary files of a save, and the kept-aside DICOMDIR, that a stopped
    // program may have left behind.
    for (const std::string prefix : {".DICOMDIR.", ".StatInfo.dat."})
        if (base.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::string TanDicomFileSet::LogTimeText()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local {};
    ::localtime_r(&now.tv_sec, &local);
    char text[80];
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions. Milliseconds are cut
    // off, not rounded: 42,999,999 ns prints as 042.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%03d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

std::string TanDicomFileSet::PathOf(const std::string& fileId) const
{
    // The lookup among the existing files is tried first. When it finds nothing, the ID is turned
    // into a path by replacing "\" with "/", so that callers still have a name to test: "A\B"
    // under "/set/" gives "/set/A/B".
    if (const auto path = platform::FileIdToPath(FFolder, fileId)) return *path;
    std::string path = FFolder;
    for (char c : fileId) path += c == '\\' ? '/' : c;
    return path;
}

bool TanDicomFileSet::OpenDicomDir(const std::string& path)
{
    TanDicomFileObject file;
    FLastError = file.ReadFile(path, false);
    if (!FLastError.empty()) {
        // Clearing FValid is enough to turn away the savers and listers, which test it before they
        // touch FDirObject.
        FValid = false;
        return false;
    }
    try {
        FDirObject = std::make_unique<TanDicomDirObject>(file);
    } catch (const std::bad_alloc&) {
        FDirObject.reset();
        FValid = false;
        FFolder.clear();
        FLastError = "The file \"" + path + "\" isn't Dicom Directory File.";
        return false;
    }
    FValid = FDirObject->IsValid();
    DropDicomDirBackup();
    // Nothing is pending for a DICOMDIR that was only read, so a failing SaveStatInfo leaves it
    // alone. It does count as being on disk, which lets SaveStatInfo run without a SaveDicomDir
    // before it.
    FDicomDirPending = false;
    FDicomDirOnDisk = FValid;
    if (FValid && !FDirObject->DirectoryInfo().FRecords.ReadNote().empty())
        Log("\"" + path + "\": " + FDirObject->DirectoryInfo().FRecords.ReadNote());
    if (FValid) {
        // FFolder keeps its trailing separator because the other methods append names to it
        // directly. "/cd/DICOMDIR" gives "/cd/", and a bare "DICOMDIR" gives "./".
        std::size_t at = path.size();
        while (at > 0 && !IsSeparator(path[at - 1])) --at;
        FFolder = at ? path.substr(0, at) : std::string("./");
    } else {
        FDirObject.reset();
        FFolder.clear();
        FLastError = "The file \"" + path + "\" isn't Dicom Directory File.";
    }
    return FValid;
}

bool TanDicomFileSet::BuildFromFolder(const std::string& folder)
{
    FFolder = folder;
    if (!FFolder.empty() && !IsSeparator(FFolder.back())) FFolder += '/';
    std::vector<std::string> names;
    if (!FFolder.empty()) {
        TiaFileManager manager;
        manager.ListFiles(names, FFolder);
    }
    // What an earlier run wrote is dropped before the build, so it is neither added nor moved to
    // the error folder as a bad file.
    std::erase_if(names, [](const std::string& name) { return IsFileSetFile(name); });
    const bool result = BuildFromList(names, true);
    // An empty folder name gives an empty list, for which BuildFromList returns true; the second
    // test turns that into a failure.
    return result && !FFolder.empty();
}

bool TanDicomFileSet::BuildFromFiles(const std::vector<std::string>& names)
{
    // FFolder is used as it stands, and the names are resolved against it by PathOf, so they may
    // be written with "\" like file IDs.
    return BuildFromList(names, false);
}

bool TanDicomFileSet::BuildFromList(const std::vector<std::string>& names, bool native)
{
    // The state of the earlier directory goes first. With FDicomDirOnDisk false, SaveStatInfo
    // refuses until SaveDicomDir has succeeded, since a DICOMDIR already in the folder does not
    // describe the tree built here.
    FDirObject.reset();
    DropDicomDirBackup();
    FDicomDirPending = false;
    FDicomDirOnDisk = false;
    FDirObject = std::make_unique<TanDicomDirObject>();
    // FValid turns true with the first file accepted. An empty list therefore returns true and yet
    // leaves a set that cannot be saved.
    FValid = false;
    bool result = true;
    int added = 0;
    TanGeneralDirectoryInfo& directory = FDirObject->DirectoryInfo();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string path = native ? FFolder + name : PathOf(name);
        // Only regular files are read: opening a named pipe waits for a
        // writer that may never come.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            // Passing over is not a failure: the result and FLastError stay as they are, the file
            // is not moved, and OnFileResult is not called for it.
            const std::string reason = "The file \"" + name + "\" is not a regular file and is passed over.";
            Log(reason);
            if (!FErrorFolder.empty()) WriteErrorLog(reason);
            if (OnSkipped) OnSkipped(name, reason);
            continue;
        }
        std::string text = FileNameProblem(name, native);
        try {
            // AddFile runs only for a name that passed the check. Lack of memory becomes the error
            // of this one file, and the loop goes on with the next.
            if (text.empty()) text = FDirObject->AddFile(FFolder, name);
        } catch (const std::bad_alloc&) {
            text = "Not enough memory to add the file \"" + name + "\".";
        }
        std::string movedTo;
        if (text.empty()) {
            FValid = true;
            // The first number is the length of the whole list, the second counts accepted files
            // only: with one of 5 names rejected the last report is 4 of 5.
            if (OnProgress) OnProgress(static_cast<int>(names.size()), ++added);
        } else {
            // A later failure overwrites this text, so after the build it tells of the last one;
            // OnFileResult receives the text of each.
            FLastError = text;
            result = false;
            if (!FErrorFolder.empty()) {
                WriteErrorLog(FLastError);
                movedTo = MoveToErrorFolder(name, native);
            }
        }
        if (OnFileResult) OnFileResult(name, text, movedTo);
        // Files that lost to another file of their SOP instance.
        for (const auto& displaced : directory.FDisplaced) {
            std::string loser = displaced.FLoser, winner = displaced.FWinner;
            std::string moved;
            // Losing to another file does not change the result of the build, though the loser is
            // logged and moved like a rejected file.
            if (!FErrorFolder.empty()) {
                WriteErrorLog("The file \"" + loser + "\" holds the SOP instance of the file \"" + winner +
                              "\" and is left out.");
                moved = MoveToErrorFolder(loser);
            }
            if (OnDisplaced) OnDisplaced(loser, winner, moved);
        }
        // Cleared after the loop that reads it, so that the next file does not report the same
        // losers again.
        directory.FDisplaced.clear();
    }
    return result;
}

void TanDicomFileSet::WriteErrorLog(const std::string& text)
{
    // Logging is best effort: the error code is ignored, and if the file cannot be opened the line
    // is dropped without stopping the build.
    std::error_code ec;
    fs::create_directory(FErrorFolder, ec);
    const std::string path = FErrorFolder + "/DicomkDirErrors.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string line = LogTimeText() + " Error : " + text + "\r\n";
    // write may take only part of the line. Of 60 bytes with 20 taken, the next call starts at
    // byte 20 and offers the other 40.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Moves a file into the error folder under a free name and returns its new path, or "" when it is
// gone or cannot be moved.
std::string TanDicomFileSet::MoveToErrorFolder(const std::string& name, bool native)
{
    const std::string source = native ? FFolder + name : PathOf(name);
    if (!Exists(source)) return std::string();
    // For a native name without "/" find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // name is kept.
    const std::string base = native ? name.substr(name.find_last_of('/') + 1) : BaseName(name);
    const std::size_t dot = base.rfind('.');
    // The number goes before the extension: a second "scan.dcm" becomes "scan_1.dcm". A name
    // without a dot, or with its only dot in front, has no extension, so "IM3" becomes "IM3_1".
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string extension = stem.size() == base.size() ? std::string() : base.substr(stem.size());
    std::error_code ec;
    fs::create_directories(FErrorFolder, ec);
    for (int n = 0; n < 10000; ++n) {
        const std::string destination =
            FErrorFolder + "/" + (n == 0 ? base : stem + "_" + std::to_string(n) + extension);
        if (Exists(destination)) continue;
        // The entry itself moves: a link goes as a link, never with the
        // content of what it points at.
        if (platform::MoveEntry(source, destination)) return destination;
        // The name can be taken between the test above and the move; EEXIST then leads to the next
        // number. Another error would hit the next name as well, so it ends the search. errno must
        // be read before any other call can change it.
        if (errno != EEXIST) break;
    }
    return std::string();
}

namespace {

// A name next to `path` that no other file has yet: `path` + ".<pid>.<n>" +
// `suffix`.
std::string SideName(const std::string& path, const char* suffix)
{
    static std::atomic<unsigned> counter{0};
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + suffix;
}

}  // namespace

void TanDicomFileSet::DropDicomDirBackup()
{
    // Calling this without a backup does nothing, so the other methods can call it without a test
    // of their own.
    if (!FDicomDirBackup.empty()) ::unlink(FDicomDirBackup.c_str());
    FDicomDirBackup.clear();
}

void TanDicomFileSet::RestoreDicomDir()
{
    const std::string path = FFolder + "DICOMDIR";
    // Without a backup the DICOMDIR is removed. With one, rename puts the old file over the new in
    // a single step; the name is then cleared, so that the call below has nothing left to unlink.
    if (FDicomDirBackup.empty()) ::unlink(path.c_str());
    else if (::rename(FDicomDirBackup.c_str(), path.c_str()) == 0) FDicomDirBackup.clear();
    DropDicomDirBackup();
    FDicomDirPending = false;
    // A DICOMDIR brought back does not describe the tree in memory, so SaveStatInfo must refuse
    // until SaveDicomDir succeeds again.
    FDicomDirOnDisk = false;
}

bool TanDicomFileSet::SaveDicomDir()
{
    const std::string path = FFolder + "DICOMDIR";
    if (!FValid || !FDirObject) {
        FLastError = kNotInitialized;
        return false;
    }
    // The DICOMDIR about to be replaced keeps a second name (a link: no
    // bytes are copied), so that a "StatInfo.dat" that cannot be written
    // can bring it back.
    DropDicomDirBackup();
    if (Exists(path)) {
        // EEXIST means that the side name is taken, and SideName gives another on the next turn.
        // Any other error ends the attempts, and the save goes on without a backup.
        for (int attempt = 0; attempt < 100 && FDicomDirBackup.empty(); ++attempt) {
            const std::string backup = SideName(FFolder + ".DICOMDIR", ".previous");
            if (::link(path.c_str(), backup.c_str()) == 0) FDicomDirBackup = backup;
            else if (errno != EEXIST) break;
        }
    }
    FLastError = FDirObject->Save(path);
    if (!FLastError.empty()) {
        // The reason from the file writer follows the general message, so callers find both in
        // FLastError.
        if (!FDirObject->SaveReason().empty()) FLastError += " " + FDirObject->SaveReason();
        DropDicomDirBackup();
        return false;
    }
    FDicomDirOnDisk = true;
    // From here until SaveStatInfo has finished, its failure takes this DICOMDIR back through
    // RestoreDicomDir.
    FDicomDirPending = true;
    return true;
}

// Returns true only if each image got a real record. With placeholders the file is written and the
// DICOMDIR stays, yet FLastError is set and the result is false.
bool TanDicomFileSet::SaveStatInfo()
{
    if (!FValid || !FDirObject) {
        FLastError = kNotInitialized;
        return false;
    }
    FLastError.clear();
    const std::string path = FFolder + "StatInfo.dat";
    if (!FDicomDirOnDisk) {
        FLastError = std::string(kStatInfoError) +
                     " The DICOMDIR of this directory was not saved; \"StatInfo.dat\" is left as it was.";
        return false;
    }
    // Every record is encoded first; the file is then written whole under a
    // temporary name and renamed over the old one. The frames of all the
    // images are bounded together (kFileSetFrameLimit): the images of the
    // fewest frames are recorded first, in directory order among equals, so
    // that an image of many frames never costs the others their records.
    // While the records made stay within the bound they are kept as made;
    // past it only an image's frame count is kept, and the few such images
    // that the bound admits after all are made again.
    struct Entry {
        const TanImageIE* image = nullptr;
        std::int64_t frames = 0;
        std::string error;
        std::vector<unsigned char> bytes;  // empty: not kept
        bool recorded = false;
    };
    // Lack of memory for one image becomes that image's error, so it costs a placeholder and not
    // the whole save.
    const auto make = [this](const TanImageIE& image, std::unique_ptr<TanImageRecordFileInfo>& info) {
        std::string error;
        try {
            error = image.CreateFileInfo(FFolder, info);
        } catch (const std::bad_alloc&) {
            error = "out of memory";
        }
        if (error.empty() && !info) error = "no image record";
        return error;
    };
    std::vector<unsigned char> bytes;
    bool placeholders = false;
    try {
        std::vector<Entry> entries;
        std::int64_t kept = 0;
        // The downcasts rely on each set holding records of its own level, patients above studies
        // above series above images. The order of this walk is the order of the records in the
        // file.
        for (const TanDirectoryRecord* p : FDirObject->DirectoryInfo().FRecords.FPatient.Records())
            for (const TanDirectoryRecord* st : static_cast<const TanPatientIE*>(p)->FStudy.Records())
                for (const TanDirectoryRecord* se : static_cast<const TanStudyIE*>(st)->FSeries.Records())
                    for (const TanDirectoryRecord* im : static_cast<const TanSeriesIE*>(se)->FImage.Records()) {
                        Entry entry;
                        entry.image = static_cast<const TanImageIE*>(im);
                        std::unique_ptr<TanImageRecordFileInfo> info;
                        entry.error = make(*entry.image, info);
                        if (entry.error.empty()) {
                            // A negative frame count is taken as 0, so that it cannot lower the
                            // running sums.
                            entry.frames = std::max<std::int64_t>(info->FFrameCount, 0);
                            // This pass bounds memory and does not yet choose. If the bound were
                            // 100 and the images had 60, 50 and 30 frames, the first and third
                            // would be encoded here. The choice below takes 30 and 50, so the
                            // second image is made again and the first, though encoded, gets a
                            // placeholder.
                            if (kept + entry.frames <= kFileSetFrameLimit) {
                                kept += entry.frames;
                                entry.bytes = TabDICOMFileWriteRead::Encode(*info);
                            }
                        }
                        entries.push_back(std::move(entry));
                    }
        // The images admitted within the bound, fewest frames first.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].error.empty()) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&entries](std::size_t a, std::size_t b) { return entries[a].frames < entries[b].frames; });
        std::int64_t held = 0;
        // The frames ascend, so once one image does not fit, those behind it do not fit either,
        // and going on through the list changes nothing.
        for (const std::size_t i : order)
            if (held + entries[i].frames <= kFileSetFrameLimit) {
                held += entries[i].frames;
                entries[i].recorded = true;
            }
        for (Entry& entry : entries) {
            if (entry.recorded && entry.bytes.empty()) {
                // Admitted after all: made again, and kept only as admitted
                // (the file may have changed since).
                std::unique_ptr<TanImageRecordFileInfo> info;
                entry.error = make(*entry.image, info);
                if (entry.error.empty()) {
                    const std::int64_t frames = std::max<std::int64_t>(info->FFrameCount, 0);
                    // Fewer frames than admitted still fit. More would break the bound, so they
                    // are refused, and the message gets the frames held by the others: with 80
                    // held, 50 of them this image's, that is 30.
                    if (frames <= entry.frames) entry.bytes = TabDICOMFileWriteRead::Encode(*info);
                    else entry.error = FramesPastFileSetLimit(frames, held - entry.frames);
                }
            } else if (entry.error.empty() && !entry.recorded) {
                entry.error = FramesPastFileSetLimit(entry.frames, held);
            }
            if (entry.error.empty()) {
                // Appended in directory order, not in the order of admission, since a record's
                // position stands for its image.
                bytes.insert(bytes.end(), entry.bytes.begin(), entry.bytes.end());
            } else {
                // A placeholder keeps the records of later images at their
                // indices.
                placeholders = true;
                if (OnImageWithoutRecord) OnImageWithoutRecord(entry.image->GetReferencedFileID(), entry.error);
                TabDICOMFileInfo placeholder;
                placeholder.FFileName.Set(entry.image->GetReferencedFileID());
                placeholder.FFrameCount = -1;
                const std::vector<unsigned char> record = TabDICOMFileWriteRead::Encode(placeholder);
                bytes.insert(bytes.end(), record.begin(), record.end());
            }
            // The swap frees the buffer at once, where clear() would keep its capacity; the
            // entries thus shrink while `bytes` grows.
            std::vector<unsigned char>().swap(entry.bytes);
        }
    } catch (const std::bad_alloc&) {
        FLastError = std::string(kStatInfoError) + " Not enough memory for its records.";
        // Only a DICOMDIR written by SaveDicomDir and still waiting for this file is taken back;
        // one that was merely opened stays.
        if (FDicomDirPending) RestoreDicomDir();
        return false;
    }
    ::malloc_trim(0);
    platform::AtomicFileWriter writer(path);
    // The steps depend on each other and stop at the first failure: Begin sets the size, the copy
    // fills the buffer, Commit finishes. The comma expression makes the copy count as true, and
    // with no records it is passed over.
    const bool written = writer.Begin(bytes.size()) &&
                         (bytes.empty() || (std::memcpy(writer.Data(), bytes.data(), bytes.size()), true)) &&
                         writer.Commit();
    if (!written) {
        FLastError = std::string(kStatInfoError) + " \"" + path + "\" cannot be written (" + writer.ErrorText() + ").";
        if (FDicomDirPending) RestoreDicomDir();
        return false;
    }
    // Both files are now in place, so the old DICOMDIR is no longer needed and a later failure
    // must not bring it back.
    DropDicomDirBackup();
    FDicomDirPending = false;
    if (placeholders) FLastError = kStatInfoError;
    return FLastError.empty();
}

bool TanDicomFileSet::FillPatientList(TabPatientList& list)
{
    if (!FValid || !FDirObject) {
        FLastError = kDirNotInitialized;
        return false;
    }
    // A null filter lists everything, including patients and studies that have nothing below them.
    BuildPatientList(list, nullptr);
    return true;
}

bool TanDicomFileSet::FillPatientListFiltered(TabPatientList& list, const TabFiltersContainer& filter)
{
    if (!FValid || !FDirObject) {
        FLastError = kDirNotInitialized;
        return false;
    }
    BuildPatientList(list, &filter);
    return true;
}

void TanDicomFileSet::ForEachImage(
    const std::function<void(const std::string& fileId, const std::string& instance)>& each) const
{
    // Without a usable directory this returns without a call and without setting an error.
    if (!FValid || !FDirObject) return;
    for (const TanDirectoryRecord* p : FDirObject->DirectoryInfo().FRecords.FPatient.Records())
        for (const TanDirectoryRecord* st : static_cast<const TanPatientIE*>(p)->FStudy.Records())
            for (const TanDirectoryRecord* se : static_cast<const TanStudyIE*>(st)->FSeries.Records())
                for (const TanDirectoryRecord* im : static_cast<const TanSeriesIE*>(se)->FImage.Records()) {
                    const auto* image = static_cast<const TanImageIE*>(im);
                    each(image->GetReferencedFileID(), image->GetReferencedSOPInstanceUID());
                }
}

int TanDicomFileSet::ImageCountOf(const TanSeriesIE& series)
{
    return series.FImage.Count();
}

int TanDicomFileSet::OtherCountOf(const TanSeriesIE& series)
{
    int count = 0;
    const TanChildSets sets = series.ChildSets();
    // Set 0 is passed over here and in AddOtherFiles, as the images are handled apart from the
    // other children.
    for (std::size_t i = 1; i < sets.size(); ++i) count += sets[i]->Count();
    return count;
}

void TanDicomFileSet::AddImageFiles(const TanSeriesIE& record, TabSeriesContainerNode& node, bool withRecords,
                                    std::uint32_t& runningIndex) const
{
    for (const TanDirectoryRecord* r : record.FImage.Records()) {
        const auto* image = static_cast<const TanImageIE*>(r);
        const std::string id = image->GetReferencedFileID();
        // The callback runs in each listing mode, whether or not a record is made for the image.
        if (OnImageListed) OnImageListed(id, image->GetReferencedSOPInstanceUID());
        const std::string folder = FFolder + NativePathPart(id);
        if (withRecords) {
            auto info = std::make_unique<TabDICOMFileInfo>();
            // The whole ID, as "StatInfo.dat" keeps it; the image lies in the
            // series folder under the ID's base name.
            info->FFileName.Set(id);
            node.AddImage(TabImageRecord(std::move(info)));
        }
        // The shortest folder wins and the first one stays among equals: files in "/set/S1/A/" and
        // "/set/S1/" give "/set/S1/". The test for an empty name lets the first file set it.
        if (node.FFolder.empty() || folder.size() < node.FFolder.size()) node.FFolder = folder;
    }
    // The node gets the count of the images before it, and the count then moves past its own: at 7
    // with 3 images, this series starts at 7 and the next at 10.
    node.FFirstIndex = runningIndex;
    runningIndex += static_cast<std::uint32_t>(record.FImage.Count());
}

void TanDicomFileSet::AddOtherFiles(const TanSeriesIE& record, TabSeriesContainerNode& node, bool withNames) const
{
    const TanChildSets sets = record.ChildSets();
    for (std::size_t s = 1; s < sets.size(); ++s)
        for (const TanDirectoryRecord* r : sets[s]->Records()) {
            const std::string id = r->KeyText(0x00041500);
            const std::string folder = FFolder + NativePathPart(id);
            if (withNames) node.FFiles.push_back(BaseName(id));
            // The choice goes on from the folder AddImageFiles left, so a series without images
            // still gets one from its other files.
            if (node.FFolder.empty() || folder.size() < node.FFolder.size()) node.FFolder = folder;
        }
}

std::unique_ptr<TabSeriesContainerNode> TanDicomFileSet::MakeSeriesNode(const TanSeriesIE& record,
                                                                        TabStudyContainerNode& study,
                                                                        std::uint8_t mode,
                                                                        std::uint32_t& runningIndex) const
{
    auto node = std::make_unique<TabSeriesContainerNode>(ImageCountOf(record), OtherCountOf(record));
    node->SetField(0, std::to_string(record.GetSeriesNumber()));
    node->SetField(1, record.GetSeriesInstanceUID());
    node->SetField(2, record.GetSeriesDate());
    node->SetField(3, record.GetSeriesTime());
    node->SetField(4, record.GetModality());
    node->SetField(5, record.GetSeriesDescription());
    node->SetField(6, record.GetInstitutionName());
    node->SetField(7, record.GetSpecificCharacterSet());
    // Must be empty before the files are added, as both helpers take an empty name to mean that no
    // folder was chosen yet.
    node->FFolder.clear();
    node->FFileSetFolder = FFolder;
    const std::string modality = record.GetModality();
    // Field 4 of the study collects the modalities of its listed series, so series of CT, MR and
    // CT give "CT,MR". The caller sets it to "" beforehand. An empty modality is found in any text
    // and adds nothing.
    std::string* list = study.FieldAddress(4);
    if (list->find(modality) == std::string::npos) {
        if (!list->empty()) *list += ',';
        *list += modality;
    }
    // Mode 2 asks for image records, mode 1 for the names of the other files and mode 3 for both.
    // Folder and first index are set in any mode, so the calls are made regardless. Images go
    // first because the other files carry on their folder choice.
    AddImageFiles(record, *node, mode == 2 || mode == 3, runningIndex);
    AddOtherFiles(record, *node, mode == 1 || mode == 3);
    return node;
}

// Appends the admitted patients to the list, which is not cleared first.
void TanDicomFileSet::BuildPatientList(TabPatientList& list, const TabFiltersContainer* filter)
{
    using F = TabFiltersContainer;
    std::uint32_t running = 0;
    for (const TanDirectoryRecord* p : FDirObject->DirectoryInfo().FRecords.FPatient.Records()) {
        const auto& patient = *static_cast<const TanPatientIE*>(p);
        if (filter && !(Admits(*filter, F::kPatientId, patient.GetPatientID()) &&
                        Admits(*filter, F::kPatientName, patient.GetPatientName()) &&
                        Admits(*filter, F::kPatientSex, patient.GetPatientSex()))) {
            // Images that are filtered out still count, here and at the study and series levels,
            // because the index refers to the whole directory. If a patient of 12 images is
            // dropped, the next one's first series starts at 12; without this step it would point
            // at another image's record.
            running += static_cast<std::uint32_t>(ImageCountOfPatient(patient));
            continue;
        }
        auto patientNode = std::make_unique<TabPatientContainerNode>();
        patientNode->SetField(0, patient.GetPatientID());
        patientNode->SetField(1, patient.GetPatientName());
        patientNode->SetField(2, patient.GetPatientBirthDate());
        patientNode->SetField(3, patient.GetPatientSex());
        patientNode->SetField(4, patient.GetSpecificCharacterSet());
        for (const TanDirectoryRecord* st : patient.FStudy.Records()) {
            const auto& study = *static_cast<const TanStudyIE*>(st);
            if (filter && !(Admits(*filter, F::kAccessionNumber, study.GetAccessionNumber()) &&
                            Admits(*filter, F::kReferringPhysician, study.GetReferringPhysicianName()) &&
                            Admits(*filter, F::kStudyUid, study.GetStudyInstanceUID()) &&
                            Admits(*filter, F::kStudyDescription, study.GetStudyDescription()) &&
                            DateAdmitted(*filter, study.GetStudyDate()))) {
                running += static_cast<std::uint32_t>(study.ImageCount());
                continue;
            }
            auto studyNode = std::make_unique<TabStudyContainerNode>();
            studyNode->SetField(0, study.GetStudyID());
            studyNode->SetField(1, study.GetStudyInstanceUID());
            studyNode->SetField(2, study.GetStudyDate());
            studyNode->SetField(3, study.GetStudyTime());
            studyNode->SetField(4, "");
            studyNode->SetField(5, study.GetStudyDescription());
            studyNode->SetField(6, study.GetAccessionNumber());
            studyNode->SetField(7, study.GetReferringPhysicianName());
            studyNode->SetField(8, study.GetSpecificCharacterSet());
            // The plain pointer stays good when patientNode is moved into the list below, since
            // the move hands over ownership and leaves the node at its address.
            studyNode->FPatient = patientNode.get();
            for (const TanDirectoryRecord* se : study.FSeries.Records()) {
                const auto& series = *static_cast<const TanSeriesIE*>(se);
                if (filter && !(Admits(*filter, F::kModality, series.GetModality()) &&
                                Admits(*filter, F::kSeriesUid, series.GetSeriesInstanceUID()))) {
                    running += static_cast<std::uint32_t>(series.ImageCount());
                    continue;
                }
                studyNode->AddSeries(MakeSeriesNode(series, *studyNode, list.FMode, running));
            }
            // With a filter, a study that lost its series, or never had one, is left out, and so
            // is a patient without studies.
            if (!filter || !studyNode->FSeriesList.empty()) patientNode->AddStudy(std::move(studyNode));
        }
        if (!filter || !patientNode->FStudies.empty()) list.FPatients.push_back(std::move(patientNode));
    }
}

}  // namespace QVN_dicom
