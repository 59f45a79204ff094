#pragma once
// The source manager: the one object through which the viewer core reaches
// the patient-list sources. It decides which source tabs exist (the current
// folder alone when it holds "StatInfo.dat"; otherwise the local database,
// the remote archive after a logon and one tab per CD), turns the patient-list
// window's user actions into requests to the client manager, prepares chosen
// series for viewing and hands them to the viewer core.
//
// Every request carries an id of its requester: each tab's queries, edits and
// deletes go out under the tab's own id and their replies reach that tab
// alone; the load queue's reads keep the ids it gives. Each preparation has
// ids of its own, so preparations and reads run side by side.
//
// A CD drive's client stays when its disc goes (its tab goes, with the tab's
// requests): the series of an open view keep their routes to it, and when a
// disc comes back at that root its new tab takes the same client, so that the
// view's reads reach the disc again. Each read names the medium its series
// came from, so a view never reads another disc's files (TsgBasisLocalGate).
// One client is kept per root, for the kKeptDriveRoots roots seen last.
//
// The user name and password of the logon stay in memory only: they are
// never logged, written or shown.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "records/runtime/TabExistsCD.h"
#include "sources/clients/TsgClientManager.h"
#include "sources/windows/TiaLogonWindow.h"
#include "sources/windows/TiaPatientListWindow.h"
#include "sources/windows/TiaQuestionBox.h"
#include "viewer/main/TiaSourceDicomFileManager.h"

class TabFullScreenForm;
class TabSendToViewPreparator;
class TabSeriesListWithStaticInfoPreparator;
class TvsLanguages;

// What the program hands the source manager: the makers of its windows and
// the services it runs on.
struct TabSourceManagerParts {
    std::shared_ptr<TiaPatientListWindowFactory> patientListWindows;
    // Null: no logon, so no remote-archive tab.
    std::shared_ptr<TiaLogonWindowFactory> logonWindows;
    // Null: the patient-list window's message box stands in.
    std::shared_ptr<TiaQuestionBox> questionBox;
    const TvsLanguages* languages = nullptr;
    // Where "StatInfo.dat", "QVNQRClient.ini" and "WorkStation.ini" are
    // looked for. Empty: "StatInfo.dat" in the current folder, the settings
    // files where all settings files are found (the current folder's, else
    // the user's settings folder's).
    std::string folder;
    // The CD watcher (the machine's optical drives when empty).
    std::function<std::unique_ptr<TabExistsCD>()> cdWatcher;
    // Free bytes on the file system of a folder (statvfs when empty).
    std::function<std::optional<std::uint64_t>(const std::string& folder)> freeBytes;
    // The display area of the loading window (the program's when null).
    const TabFullScreenForm* area = nullptr;
};

class TabSourceDicomFileManager : public TiaSourceDicomFileManager {
public:
    using SeriesList = TiaPatientListWindow::SeriesList;

    static constexpr std::uint64_t kLocalDBSpace = 1073741824;  // 1 GiB
    static constexpr const char* kBackupMessage = "SDFM FOnBackupUpLoading";
    static constexpr std::size_t kKeptDriveRoots = 16;

    explicit TabSourceDicomFileManager(TabSourceManagerParts parts);
    ~TabSourceDicomFileManager() override;
    TabSourceDicomFileManager(const TabSourceDicomFileManager&) = delete;
    TabSourceDicomFileManager& operator=(const TabSourceDicomFileManager&) = delete;

    // "OrveNix" (the product) or "WC" (the workstation client); always "".
    std::string Initialization(const std::string& mode) override;
    void DefaultLoading() override;
    void ShowPatientList() override;
    void HidePatientList() override;
    void SetParametersForButtons(const std::string& state) override;
    TfmLoadingMPR* GetLoadingWindow() override { return FLoading.get(); }
    bool ViewFirstSeries() override;
    std::string WhyNothingToView() override;

    void ReadFileRange(std::uint32_t requestId, const std::string& path, const TanBufferObject* route,
                       std::int64_t offset, std::int64_t size, std::uint8_t flag1, std::uint8_t flag2) override;
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, const TanBufferObject* route) override;
    void ForgetRead(std::uint32_t requestId) override;

    // The CD watcher's report.
    void OnMediaChanged(bool present, const std::string& root);

    // A whole-file reply to a read of this manager's requester.
    std::function<void(std::uint32_t requestId, std::unique_ptr<TanBufferObject> bytes)> OnFileResult;
    // A local-database preparation has ended (the series hold their records).
    std::function<void(std::vector<TabSeriesContainerNode*>& series)> OnLocalDBDone;
    // The user asked for CD burning.
    std::function<void(const SeriesList& series, std::int32_t buttonKind)> OnSendToBurn;

    const std::string& GetMode() const { return FMode; }
    std::int32_t GetCurrentLocal() const { return FCurrentLocal; }
    // The folder whose free space the local-database send checks ("" when
    // no local database is in use).
    const std::string& GetLocalDBFolder() const { return FLocalDBFolder; }
    const std::vector<std::string>& GetServers() const { return FServers; }
    // Whether a logon passed and its user name and password are kept (the
    // texts themselves are not handed out).
    bool HasCredentials() const { return !FUserName.empty() || !FPassword.empty(); }
    TsgClientManager& GetClientManager() { return *FClients; }
    TiaPatientListWindow& GetWindow() { return *FWindow; }
    TabExistsCD* GetCDWatcher() { return FCDWatcher.get(); }
    bool IsCDWatcherStarted() const { return FCDWatcherStarted; }
    // Preparations not yet ended.
    std::size_t RunningPreparations() const;
    // Preparations held, running or ended and not yet dropped.
    std::size_t HeldPreparations() const;

private:
    class TabRequester;
    class ReadRequester;
    struct LocalDBPreparation;

    std::string Translate(const std::string& key) const;
    std::string InFolder(const std::string& name) const;
    // [LocalDB] LocalDBPath of the settings file; "" unless it names a file.
    std::string FindLocalDBPath(const char* iniName) const;
    // The local database's folders for failing files, from [LocalDB] of the
    // same settings file (the defaults without one).
    TabLocalDBFolders LocalDBFolders(const char* iniName) const;
    std::int64_t Logon();
    // The requester of the tab of that client.
    TsgRequester& RequesterOf(std::uint32_t clientId);
    void Ask(const std::string& message);
    void DropFinishedLater();

    // The tab frame's events.
    void Query(std::uint32_t requestId, const TabFiltersContainer& filters, std::uint32_t clientId);
    void SendToView(const SeriesList& series, std::int32_t viewport, bool mpr);
    void SendToLocalizer(const SeriesList& series, std::int32_t viewport);
    void Edit(const SeriesList& series, const TabEditContainer& edits, const TabFiltersContainer& filters,
              std::uint32_t requestId, std::uint32_t clientId);
    void Delete(const SeriesList& series, const TabFiltersContainer& filters, std::uint32_t requestId,
                std::uint32_t clientId);
    void SendToLocalDB(const SeriesList& series);
    void Backup(const SeriesList& series);
    // The sources' replies.
    void QueryReply(std::uint32_t requestId, TsgClientBasis::PatientList list);
    void TextReply(std::uint32_t requestId, std::string text);

    TabSourceManagerParts FParts;
    std::string FUserName;
    std::string FPassword;
    std::string FMode;
    std::int32_t FCurrentLocal = 0;
    std::unique_ptr<TfmLoadingMPR> FLoading;
    std::unique_ptr<TiaPatientListWindow> FWindow;
    std::unique_ptr<TsgClientManager> FClients;
    std::vector<std::string> FServers;
    std::unique_ptr<TabExistsCD> FCDWatcher;
    bool FCDWatcherStarted = false;
    std::string FLocalDBFolder;
    // Why the current folder gave no list of its own (it holds no
    // "StatInfo.dat"); "" when it did, or in the workstation-client mode.
    std::string FFolderNotOpened;
    // The CD drives' clients by root, with the order in which they were
    // last used (a larger number: later).
    struct DriveClient {
        std::uint32_t client = 0;
        std::uint64_t used = 0;
    };
    std::map<std::string, DriveClient> FDriveClients;
    std::uint64_t FDriveUses = 0;
    // The client of the drive root: the one kept for it, else a new one.
    std::uint32_t DriveClientOf(const std::string& root);
    // By the client id of their tab.
    std::map<std::uint32_t, std::unique_ptr<TabRequester>> FTabRequesters;
    std::unique_ptr<ReadRequester> FReads;
    std::vector<std::unique_ptr<TabSendToViewPreparator>> FViewPreparations;
    // Sends begun (to view or to the localizer), and those to view alone:
    // a preparation that ends with nothing tells by them whether a later
    // send has begun since its own.
    std::uint64_t FSendsBegun = 0;
    std::uint64_t FViewSendsBegun = 0;
    std::vector<std::unique_ptr<LocalDBPreparation>> FLocalDBPreparations;
    platform::Lifetime FLife;
};
