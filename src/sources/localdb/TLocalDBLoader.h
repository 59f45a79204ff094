// Imports series into the local database from an incoming folder. A sender
// drops a series folder there and then a marker file named after it plus
// ".0" (whose [Loader] "Verify" key holds a verification text). On each scan
// the loader takes one marker, moves every series of its folder into a new
// folder made from the clock, merges an older copy of the same series, moves
// the result into the database and writes its record; then it removes the
// emptied folder and the marker and raises its done event.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "records/runtime/TiaFileManager.h"
#include "sources/localdb/TCheckLocalDBForSeries.h"
#include "sources/localdb/TLoadOneRecordIntoLocalDB.h"
#include "sources/localdb/TabIniDataSet.h"
#include "sources/localdb/TabLocalDBFolders.h"

namespace platform {
class PlatformTimer;
}
class TabSeriesContainerNode;

class TLocalDBLoader {
public:
    static constexpr int kIdleInterval = 20000;
    static constexpr int kBusyInterval = 1000;

    // The scan timer: disabled, 20000 ms, one-shot (each scan re-arms it).
    explicit TLocalDBLoader(std::unique_ptr<platform::PlatformTimer> timer);
    ~TLocalDBLoader();
    TLocalDBLoader(const TLocalDBLoader&) = delete;
    TLocalDBLoader& operator=(const TLocalDBLoader&) = delete;

    // The incoming folder, the database folder and its table; false when the
    // table does not load.
    bool Configure(const std::string& incoming, const std::string& database, const std::string& tablePath);
    void SetErrorFolders(const std::string& archiveErrors, const std::string& errorFiles);
    // The error folders and the folder of the import's own log.
    void SetFolders(const TabLocalDBFolders& folders);
    // Starts the scan timer.
    void Start();

    void OnScanTimer();
    // One scan: false when no marker was found.
    bool ScanIncoming();
    void ImportSeries(TabSeriesContainerNode& series, const std::string& folder);
    // Moves the series' image and other files into `destination`; false when
    // one stayed behind.
    bool MoveSeriesFiles(TabSeriesContainerNode& series, const std::string& destination);

    std::function<void()> OnDone;
    std::function<void(const std::string& patientName)> OnSeriesImported;
    // A text for each problem met.
    std::function<void(const std::string& text)> OnReport;

    TabIniDataSet& Table() { return FTable; }
    platform::PlatformTimer& ScanTimer() { return *FScanTimer; }

private:
    void Report(const std::string& text);
    void Rearm(int interval);

    std::unique_ptr<platform::PlatformTimer> FScanTimer;
    TabIniDataSet FTable;
    TiaFileManager FFileManager;
    TCheckLocalDBForSeries FCheck;
    TLoadOneRecordIntoLocalDB FLoadOne;
    std::string FIncoming;
    std::string FDatabase;
    std::string FArchiveErrors;
    std::string FErrorFiles;
};
