/*
 * Turns marked folders into database records, driven by a one-shot timer. OnScanTimer calls
 * ScanIncoming, which takes one marker, builds a patient list from its folder and passes each
 * series to ImportSeries; that moves the files to a fresh folder and hands it to FCheck, then to
 * FLoadOne. Both helpers work on the one FTable, so Configure must run before Start. Problems go
 * to OnReport, and the scan carries on to its end.
 */
#include "sources/localdb/TLocalDBLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/IniFile.h"
#include "platform/PlatformTimer.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/patients/TabPatientList.h"
#include "sources/localdb/LocalDBPaths.h"

namespace fs = std::filesystem;

namespace {

// Cuts at either kind of separator: "a\b/c.dcm" gives "c.dcm", and a name without one comes back
// whole.
std::string BaseName(const std::string& id)
{
    const std::size_t at = id.find_last_of("\\/");
    return at == std::string::npos ? id : id.substr(at + 1);
}

}  // namespace

TLocalDBLoader::TLocalDBLoader(std::unique_ptr<platform::PlatformTimer> timer) : FScanTimer(std::move(timer))
{
    FScanTimer->SetInterval(kIdleInterval);
    FScanTimer->SetSingleShot(true);
    FScanTimer->SetHandler([this] { OnScanTimer(); });
}

// The timer's handler holds a bare pointer to this object, so it must not fire during or after
// destruction.
TLocalDBLoader::~TLocalDBLoader() { FScanTimer->Stop(); }

bool TLocalDBLoader::Configure(const std::string& incoming, const std::string& database, const std::string& tablePath)
{
    std::error_code ec;
    // Both paths become absolute and lose their trailing slashes, "/data/in/" turning into
    // "/data/in", while a lone "/" stays. Links are not resolved here.
    FIncoming = fs::absolute(incoming, ec).lexically_normal().string();
    FDatabase = fs::absolute(database, ec).lexically_normal().string();
    while (FIncoming.size() > 1 && FIncoming.back() == '/') FIncoming.pop_back();
    while (FDatabase.size() > 1 && FDatabase.back() == '/') FDatabase.pop_back();
    // The helpers keep a pointer to FTable; it is declared before them and so outlives them.
    FCheck.SetDataSet(&FTable);
    FCheck.SetDatabaseRoot(FDatabase);
    FLoadOne.SetDataSet(&FTable);
    FLoadOne.SetDatabaseFolder(FDatabase);
    return FTable.Open(tablePath);
}

void TLocalDBLoader::SetErrorFolders(const std::string& archiveErrors, const std::string& errorFiles)
{
    FArchiveErrors = archiveErrors;
    FErrorFiles = errorFiles;
    FLoadOne.SetErrorFolders(archiveErrors, errorFiles);
}

void TLocalDBLoader::SetFolders(const TabLocalDBFolders& folders)
{
    SetErrorFolders(folders.archiveErrors, folders.errorFiles);
    if (!folders.workLogs.empty()) FLoadOne.FLog.FLogFolder = folders.workLogs;
}

void TLocalDBLoader::Start() { Rearm(kIdleInterval); }

void TLocalDBLoader::Rearm(int interval)
{
    FScanTimer->SetInterval(interval);
    FScanTimer->Start();
}

void TLocalDBLoader::Report(const std::string& text)
{
    if (OnReport) OnReport(text);
}

void TLocalDBLoader::OnScanTimer()
{
    FScanTimer->Stop();
    // After a marker, ScanIncoming has already re-armed the timer with the busy interval, so
    // waiting markers follow each other quickly; re-arming here too would slow them to the idle
    // one.
    if (!ScanIncoming()) Rearm(kIdleInterval);
}

bool TLocalDBLoader::ScanIncoming()
{
    std::vector<std::string> markers;
    std::error_code ec;
    for (fs::directory_iterator it(FIncoming, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A bare ".0" is too short to count, and a directory named like a marker is skipped.
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ".0") == 0 && !it->is_directory(ec))
            markers.push_back(name);
    }
    if (markers.empty()) return false;
    // Directory order is unspecified; sorting makes the choice predictable, one marker per scan.
    std::sort(markers.begin(), markers.end());
    const std::string marker = localdb::WithSlash(FIncoming) + markers.front();
    const std::string name = markers.front().substr(0, markers.front().size() - 2);
    const std::string folder = localdb::WithSlash(FIncoming) + name;
    // lstat does not follow a link, so a link in the folder's place is refused. A marker "..0"
    // would name "." and "...0" would name "..", hence the name checks.
    struct stat st {};
    // The marker must name a real folder directly inside the incoming folder.
    if (name.empty() || name == "." || name == ".." || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Report("\"" + marker + "\" names no series folder; it is moved aside");
        // The marker has to leave the incoming folder either way, or the next scan could pick it
        // first again.
        if (localdb::MoveToFreeName(marker, FErrorFiles).empty()) TiaFileManager::DeleteFile(marker);
        Rearm(kBusyInterval);
        if (OnDone) OnDone();
        return true;
    }

    {
        // The block ends the list and the set before the folder is listed and deleted.
        TabPatientList list(3);
        QVN_dicom::TanDicomFileSet set;
        set.BuildFromFolder(localdb::WithSlash(folder));
        set.FillPatientList(list);
        for (auto& patient : list.FPatients)
            for (auto& study : patient->FStudies)
                for (auto& series : study->FSeriesList) {
                    ImportSeries(*series, folder);
                    if (OnSeriesImported) OnSeriesImported(*patient->FieldAddress(1));
                }
    }

    // The folder goes only when no file of a series is left in it.
    TiaFileManager::TStringList left;
    FFileManager.ListFilesRecursive(left, localdb::WithSlash(folder));
    std::erase_if(left, [](const std::string& path) {
        return QVN_dicom::TanDicomFileSet::IsFileSetFile(localdb::LastComponentOf(path));
    });
    if (left.empty()) {
        FFileManager.FDeleteRoots = {FIncoming, FDatabase};
        FFileManager.DeleteFolder(folder);
        FFileManager.FDeleteRoots.clear();
    } else {
        Report("\"" + folder + "\" keeps " + std::to_string(left.size()) + " files that were not imported");
    }
    // Deleted only now because ImportSeries reads its Verify key for each series. It goes even
    // when files were left, so that folder waits for a new marker.
    TiaFileManager::DeleteFile(marker);
    Rearm(kBusyInterval);
    if (OnDone) OnDone();
    return true;
}

bool TLocalDBLoader::MoveSeriesFiles(TabSeriesContainerNode& series, const std::string& destination)
{
    bool all = true;
    // A failed move is reported and the remaining files are still tried.
    auto move = [&](const std::string& name) {
        const std::string source = localdb::WithSlash(series.FFolder) + name;
        if (localdb::MoveToFreeName(source, destination).empty()) {
            Report("cannot move \"" + source + "\" to \"" + destination + "\"");
            all = false;
        }
    };
    for (const TabImageRecord& image : series.FImages) move(BaseName(std::string(image->FFileName.View())));
    for (const std::string& file : series.FFiles) move(BaseName(file));
    return all;
}

void TLocalDBLoader::ImportSeries(TabSeriesContainerNode& series, const std::string& folder)
{
    // The new folder lies in the incoming folder but has no marker, so no scan takes it.
    const std::string destination = localdb::CreateFreeFolder(FIncoming, localdb::NowText("yymmddhhnnsszzz"));
    if (destination.empty()) {
        Report("cannot create a folder in \"" + FIncoming + "\"");
        return;
    }
    MoveSeriesFiles(series, destination);
    FCheck.CheckSeries(series, destination);
    if (!FCheck.LastError().empty()) Report(FCheck.LastError());
    std::string verify = "Notverified";
    // The marker stands beside the folder: "/in/s1/" leads to "/in/s1.0". Without a marker or key
    // the text stays "Notverified".
    std::string markerFolder = folder;
    while (markerFolder.size() > 1 && markerFolder.back() == '/') markerFolder.pop_back();
    if (std::optional<platform::IniFile> marker = platform::IniFile::Load(markerFolder + ".0"))
        verify = marker->ReadString("Loader", "Verify", "Notverified");
    for (const char* own : {"DICOMDIR", "StatInfo.dat"}) TiaFileManager::DeleteFile(localdb::WithSlash(destination) + own);
    if (FLoadOne.ImportFolder(destination, verify).empty()) Report(FLoadOne.LastError());
}
