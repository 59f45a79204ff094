#include "sources/manager/TabSourceDicomFileManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "display/mpr/TfmLoadingMPR.h"
#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "platform/MainThread.h"
#include "platform/PlatformTimer.h"
#include "records/patients/TabPatientListTools.h"
#include "records/runtime/TiaFileManager.h"
#include "sources/clients/TabSendToViewPreparator.h"
#include "sources/protocol/NetworkLog.h"
#include "viewer/TnaTranslate.h"

namespace {

const char* const kStatInfo = "StatInfo.dat";
const char* const kDicomDir = "DICOMDIR";

// Whether a list holds a series with images to view.
bool HoldsImages(const TabPatientList& list)
{
    for (const auto& patient : list.FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList)
                if (series->GetImageCount() > 0) return true;
    return false;
}

// Why a send's preparation gave nothing to view: what it met.
std::string WhyNothingViewed(const TabSendToViewPreparator& preparation)
{
    const std::string& why = preparation.WhyNothing();
    return why.empty() ? "the preparation of its series gave no records" : why;
}
// The command that makes a folder a file set of this program.
const char* const kMakeFileSet = "fileset build";
const char* const kClientIni = "QVNQRClient.ini";
const char* const kWorkStationIni = "WorkStation.ini";
const char* const kWC = "WC";

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A path as one word of a shell command: quoted when it needs to be.
std::string ShellWord(const std::string& path)
{
    if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,=") ==
                             std::string::npos)
        return path;
    std::string quoted = "'";
    for (char c : path) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The last folder name of a series' folder path.
std::string LastFolderName(const std::string& folder)
{
    std::size_t end = folder.find_last_not_of("/\\");
    if (end == std::string::npos) return std::string();
    const std::size_t start = folder.find_last_of("/\\", end);
    return folder.substr(start == std::string::npos ? 0 : start + 1,
                         end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::vector<std::string> SeriesFolderNames(const TiaPatientListWindow::SeriesList& series)
{
    std::vector<std::string> names;
    for (const TabSeriesContainerNode* node : series)
        if (node != nullptr) names.push_back(LastFolderName(node->FFolder));
    return names;
}

// A copy of the first series' own route (the request lends it out and may
// shorten it; the window's node keeps its own).
std::unique_ptr<TanBufferObject> FirstRoute(const TiaPatientListWindow::SeriesList& series)
{
    const TabSeriesContainerNode* first = series.empty() ? nullptr : series.front();
    if (first != nullptr && first->FSourceAddress) return first->FSourceAddress->Clone(true);
    return std::make_unique<TanBufferObject>();
}

}  // namespace

// The requester of one tab (known by its client id, each tab having a
// client of its own): its queries, edits and deletes. A new query of the
// tab closes the ids of its earlier ones.
class TabSourceDicomFileManager::TabRequester : public TsgRequester {
public:
    explicit TabRequester(TabSourceDicomFileManager& owner) : FOwner(owner) {}
    void OnQueryResult(std::uint32_t id, TsgClientBasis::PatientList list) override
    {
        FOwner.QueryReply(id, std::move(list));
    }
    void OnTextResult(std::uint32_t id, std::string text) override { FOwner.TextReply(id, std::move(text)); }

private:
    TabSourceDicomFileManager& FOwner;
};

// The requester of the load queue's reads: each reply goes out with the id
// the reader gave.
class TabSourceDicomFileManager::ReadRequester : public TsgRequester {
public:
    explicit ReadRequester(TabSourceDicomFileManager& owner) : FOwner(owner) {}
    void OnFileResult(std::uint32_t id, TsgClientBasis::Buffer bytes) override
    {
        if (FOwner.OnFileResult) FOwner.OnFileResult(id, std::move(bytes));
    }
    void OnFileRangeResult(std::uint32_t id, TsgClientBasis::Buffer bytes, std::uint8_t flag) override
    {
        if (FOwner.OnFileRangeResult) FOwner.OnFileRangeResult(id, std::move(bytes), flag);
    }
    void OnHeaderInfoResult(std::uint32_t id, TsgClientBasis::HeaderRows rows) override
    {
        if (FOwner.OnHeaderInfoResult) FOwner.OnHeaderInfoResult(id, std::move(rows));
    }

private:
    TabSourceDicomFileManager& FOwner;
};

// A local-database send: copies of the chosen series (the window may clear
// its own meanwhile) and the preparator filling them.
struct TabSourceDicomFileManager::LocalDBPreparation {
    std::vector<std::unique_ptr<TabSeriesContainerNode>> owned;
    std::vector<TabSeriesContainerNode*> series;
    std::unique_ptr<TabSeriesListWithStaticInfoPreparator> preparator;
};

TabSourceDicomFileManager::TabSourceDicomFileManager(TabSourceManagerParts parts)
    : FParts(std::move(parts))
{
    // The loading window, hidden until a view is asked for.
    const TvsLanguages* languages = FParts.languages;
    FLoading = std::make_unique<TfmLoadingMPR>(
        FParts.area, [languages](std::string_view key) { return TranslateKey(languages, key); });
    fmLoadingMPR = FLoading.get();
    FLoading->Hide();

    // The patient-list window with its tab frame and the frame's events.
    FWindow = FParts.patientListWindows->CreatePatientListWindow();
    FLife.Bind(FWindow->OnQuery,
               [this](std::uint32_t id, const TabFiltersContainer& filters, std::uint32_t client) {
                   Query(id, filters, client);
               });
    FLife.Bind(FWindow->OnClose, [this] { HidePatientList(); });
    FLife.Bind(FWindow->OnSendToView, [this](const SeriesList& series, std::int32_t viewport, bool mpr) {
        SendToView(series, viewport, mpr);
    });
    FLife.Bind(FWindow->OnSendToLocalizer, [this](const SeriesList& series, std::int32_t viewport) {
        SendToLocalizer(series, viewport);
    });
    FLife.Bind(FWindow->OnEdit, [this](const SeriesList& series, const TabEditContainer& edits,
                                       const TabFiltersContainer& filters, std::uint32_t id, std::uint32_t client) {
        Edit(series, edits, filters, id, client);
    });
    FLife.Bind(FWindow->OnDelete, [this](const SeriesList& series, const TabFiltersContainer& filters,
                                         std::uint32_t id, std::uint32_t client) {
        Delete(series, filters, id, client);
    });
    FLife.Bind(FWindow->OnSendToBurn, [this](const SeriesList& series, std::int32_t kind) {
        if (OnSendToBurn) OnSendToBurn(series, kind);
    });
    FLife.Bind(FWindow->OnSendToLocalDB, [this](const SeriesList& series) { SendToLocalDB(series); });
    FLife.Bind(FWindow->OnBackupUpLoading, [this](const SeriesList& series) { Backup(series); });

    // The client manager answers through the requesters of the ids.
    FClients = std::make_unique<TsgClientManager>();
    FReads = std::make_unique<ReadRequester>(*this);

    // The CD watcher, not yet started.
    FCDWatcher = FParts.cdWatcher ? FParts.cdWatcher()
                                  : std::make_unique<TabExistsCD>(platform::CreatePlatformTimer());
    if (FCDWatcher)
        FCDWatcher->OnMediaChanged = [this](bool present, const std::string& root) { OnMediaChanged(present, root); };

    OnSendToView = nullptr;
    OnSendToLocalizer = nullptr;
    OnBeforeSendToView = nullptr;
    OnSendToViewGivenUp = nullptr;
    OnFileRangeResult = nullptr;
    OnHeaderInfoResult = nullptr;
}

TabSourceDicomFileManager::~TabSourceDicomFileManager()
{
    // Nothing the window does while it goes reaches this manager.
    FLife.End();
    if (FCDWatcher) FCDWatcher->Stop();
    FCDWatcher.reset();
    // Preparations close their ids before the client manager goes; the
    // clients go before the server list they read.
    FViewPreparations.clear();
    FLocalDBPreparations.clear();
    FClients.reset();
    FServers.clear();
    FTabRequesters.clear();
    FReads.reset();
    FWindow.reset();
    fmLoadingMPR = nullptr;
    FLoading.reset();
}

std::string TabSourceDicomFileManager::Translate(const std::string& key) const
{
    return TranslateKey(FParts.languages, key);
}

std::string TabSourceDicomFileManager::InFolder(const std::string& name) const
{
    std::string folder = FParts.folder;
    if (folder.empty()) {
        std::error_code ec;
        folder = std::filesystem::current_path(ec).string();
    }
    return platform::IniFile::FindInFolder(folder, name);
}

std::string TabSourceDicomFileManager::FindLocalDBPath(const char* iniName) const
{
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(platform::SettingsFileIn(FParts.folder, iniName));
    const std::string path = ini ? ini->ReadString("LocalDB", "LocalDBPath", "") : std::string();
    return IsFile(path) ? path : std::string();
}

TabLocalDBFolders TabSourceDicomFileManager::LocalDBFolders(const char* iniName) const
{
    const std::string path = platform::SettingsFileIn(FParts.folder, iniName);
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    return TabLocalDBFolders::Read(ini ? &*ini : nullptr, std::filesystem::path(path).parent_path().string());
}

std::string TabSourceDicomFileManager::Initialization(const std::string& mode)
{
    FMode = mode;
    const bool wc = FMode == kWC;

    // The current folder alone when it holds a file set's records.
    if (!wc) {
        const std::string statInfo = InFolder(kStatInfo);
        if (IsFile(statInfo)) {
            const std::string folder = WithSlash(std::filesystem::path(statInfo).parent_path().string());
            const std::uint32_t client = FClients->AddLocalClient(folder, FMode);
            FWindow->CreateOrveNixCurrentLocalTab(Translate("Current_Local"), folder, client);
            FCurrentLocal = 1;
            return std::string();
        }
    }

    // A folder with a DICOMDIR of another program but no image records is
    // no file set this program opens: the user is told how to make it one.
    if (!wc) {
        const std::string dicomDir = InFolder(kDicomDir);
        const std::string folder = std::filesystem::path(dicomDir).parent_path().string();
        // Said when the export finds nothing to view.
        FFolderNotOpened = "the current folder \"" + folder + "\" holds no \"" + kStatInfo + "\"";
        if (IsFile(dicomDir)) {
            FFolderNotOpened = "the current folder \"" + folder + "\" holds a DICOMDIR but no \"" + kStatInfo +
                               "\" (\"" + kMakeFileSet + " " + ShellWord(folder) + "\" makes it a file set)";
            netlog::Report("source manager: \"" + folder + "\" holds a DICOMDIR but no \"" + kStatInfo +
                           "\"; it is not opened");
            FWindow->ShowNotice(Translate("This_folder_holds_a_DICOMDIR_but_no_StatInfo.dat") + "\n" +
                                Translate("To_make_it_a_file_set_run") + ":\n" + kMakeFileSet + " " +
                                ShellWord(folder));
        }
    }

    // The local database.
    const std::string localDB = FindLocalDBPath(wc ? kWorkStationIni : kClientIni);
    if (!localDB.empty()) {
        const std::uint32_t client = FClients->AddLocalDBClient(localDB, LocalDBFolders(wc ? kWorkStationIni : kClientIni));
        FLocalDBFolder = WithSlash(std::filesystem::path(localDB).parent_path().string());
        if (wc) FWindow->CreateWCLocalDBTab(Translate("Local_DB"), localDB, client);
        else FWindow->CreateOrveNixLocalDBTab(Translate("Local_DB"), localDB, client);
    }

    // The remote archive, after a logon.
    const std::int64_t remote = Logon();
    if (remote != -1) {
        const auto client = static_cast<std::uint32_t>(remote);
        if (wc) FWindow->CreateWCRemoteDBTab(Translate("Remote_DB"), std::string(), client, FUserName, FPassword);
        else FWindow->CreateOrveNixRemoteDBTab(Translate("Remote_DB"), std::string(), client);
    }

    if (FCDWatcher) {
        FCDWatcher->Start();
        FCDWatcherStarted = true;
    }
    return std::string();
}

std::int64_t TabSourceDicomFileManager::Logon()
{
    if (!FParts.logonWindows) return -1;
    std::unique_ptr<TiaLogonWindow> window = FParts.logonWindows->CreateLogonWindow();
    if (!window) return -1;
    const std::string error = window->ReadSettings();
    if (!error.empty()) return -1;
    const std::int32_t result = window->RunLogon();
    const std::string ownIP = window->GetOwnIPAddress();
    const std::uint16_t port = window->GetPort();
    FUserName = window->GetUser();
    FPassword = window->GetPassword();
    FServers.push_back(window->GetIPAddress());
    window.reset();
    if (result != 1) {
        // Only a logon that passed keeps its credentials.
        FUserName.clear();
        FPassword.clear();
        return -1;
    }
    return FClients->AddRemoteClientWithLogon(port, ownIP, &FServers, FUserName, FPassword);
}

void TabSourceDicomFileManager::DefaultLoading() { FWindow->DefaultLoading(); }

void TabSourceDicomFileManager::ShowPatientList() { FWindow->Show(); }

void TabSourceDicomFileManager::HidePatientList() { FWindow->Hide(); }

void TabSourceDicomFileManager::SetParametersForButtons(const std::string& state)
{
    FWindow->SetParametersForButtons(state);
}

bool TabSourceDicomFileManager::ViewFirstSeries() { return FWindow->SendFirstSeriesToView(); }

std::string TabSourceDicomFileManager::WhyNothingToView()
{
    const std::string why = FWindow->WhyFirstListViewsNothing();
    if (why.empty() || FFolderNotOpened.empty()) return why;
    return why + "; " + FFolderNotOpened;
}

void TabSourceDicomFileManager::ReadFileRange(std::uint32_t requestId, const std::string& path,
                                              const TanBufferObject* route, std::int64_t offset, std::int64_t size,
                                              std::uint8_t flag1, std::uint8_t flag2)
{
    FClients->ReadFileRange(requestId, path, route ? route->Clone(true) : nullptr,
                            static_cast<std::uint64_t>(std::max<std::int64_t>(offset, 0)),
                            static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)), flag1, flag2, *FReads);
}

void TabSourceDicomFileManager::ReadHeaderInfo(std::uint32_t requestId, const std::string& path,
                                               const TanBufferObject* route)
{
    FClients->ReadHeaderInfo(requestId, path, route ? route->Clone(true) : nullptr, *FReads);
}

void TabSourceDicomFileManager::ForgetRead(std::uint32_t requestId) { FClients->ForgetRead(requestId); }

std::uint32_t TabSourceDicomFileManager::DriveClientOf(const std::string& root)
{
    const auto kept = FDriveClients.find(root);
    if (kept != FDriveClients.end() && FClients->Client(kept->second.client) != nullptr) {
        kept->second.used = ++FDriveUses;
        netlog::Report("source manager: the disc at \"" + root + "\" takes the drive's client " +
                       std::to_string(kept->second.client) + " again");
        return kept->second.client;
    }
    const std::uint32_t client = FClients->AddLocalClient(root, FMode);
    FDriveClients[root] = DriveClient{client, ++FDriveUses};
    // The roots seen longest ago, without a tab now, give their clients up.
    while (FDriveClients.size() > kKeptDriveRoots) {
        auto oldest = FDriveClients.end();
        for (auto it = FDriveClients.begin(); it != FDriveClients.end(); ++it)
            if (it->first != root && FWindow->SearchByPath(it->first) < 0 &&
                (oldest == FDriveClients.end() || it->second.used < oldest->second.used))
                oldest = it;
        if (oldest == FDriveClients.end()) break;
        FClients->RemoveClient(oldest->second.client);
        FDriveClients.erase(oldest);
    }
    return client;
}

void TabSourceDicomFileManager::OnMediaChanged(bool present, const std::string& root)
{
    if (present) {
        const std::uint32_t client = DriveClientOf(root);
        if (FMode == kWC) FWindow->CreateWCOrveNixCDTab(Translate("CD-ROM"), root, client);
        else FWindow->CreateOrveNixCDTab(Translate("CD-ROM"), root, client);
    } else {
        const std::int64_t client = FWindow->SearchByPath(root);
        if (client >= 0) {
            const auto gone = FTabRequesters.find(static_cast<std::uint32_t>(client));
            if (gone != FTabRequesters.end()) {
                FClients->CloseRequests(*gone->second);
                FTabRequesters.erase(gone);
            }
            // The drive's client stays for the open views' reads (see above).
            const auto kept = FDriveClients.find(root);
            if (kept == FDriveClients.end() || kept->second.client != static_cast<std::uint32_t>(client))
                FClients->RemoveClient(static_cast<std::uint32_t>(client));
            FWindow->DeleteByIndex(static_cast<std::uint32_t>(client));
        }
    }
    FWindow->Refresh();
}

TsgRequester& TabSourceDicomFileManager::RequesterOf(std::uint32_t clientId)
{
    std::unique_ptr<TabRequester>& requester = FTabRequesters[clientId];
    if (!requester) requester = std::make_unique<TabRequester>(*this);
    return *requester;
}

void TabSourceDicomFileManager::Query(std::uint32_t requestId, const TabFiltersContainer& filters,
                                      std::uint32_t clientId)
{
    FClients->Query(requestId, filters, clientId, RequesterOf(clientId));
}

void TabSourceDicomFileManager::QueryReply(std::uint32_t requestId, TsgClientBasis::PatientList list)
{
    if (!list) list = std::make_unique<TabPatientList>();
    FWindow->AddPatientList(requestId, *list);
    // A folder whose DICOMDIR does not open would show an empty list with
    // nothing to say why: its tab says it in the list's place.
    if (!list->FUnopenedDicomDir.empty())
        FWindow->ShowListNotice(requestId, Translate("The_DICOMDIR_of_this_folder_does_not_open") + ":\n" +
                                               list->FUnopenedDicomDir);
    if (FCurrentLocal == 1) {
        FCurrentLocal = 0;
        // The folder's one patient of one modality is shown at once, when
        // it has images to show.
        if (TabPatientListTools().HasSingleModality(*list) && HoldsImages(*list))
            FWindow->SendFirstPatientToView(requestId, *list);
    }
}

void TabSourceDicomFileManager::SendToView(const SeriesList& series, std::int32_t viewport, bool mpr)
{
    const std::uint64_t send = ++FSendsBegun;
    const std::uint64_t viewSend = ++FViewSendsBegun;
    if (OnBeforeSendToView) OnBeforeSendToView();
    FLoading->SetCaption(mpr ? "MPR" : "View");
    if (FMode != kWC) FLoading->Show();

    auto preparator = std::make_unique<TabSendToViewPreparator>(*FClients, FMode);
    TabSendToViewPreparator* self = preparator.get();
    // The viewer may answer with a box, whose event loop runs whatever the
    // main loop holds (this manager may go meanwhile): after it, the event
    // goes on only while this manager lives. The preparator itself is
    // dropped on a later turn, after its event has returned.
    preparator->OnPrepared = [this, self, send, viewSend, alive = FLife.Watch()](
                                 std::unique_ptr<TabPatientContainerNode> patient, TsgPreparedRecords records,
                                 std::int32_t viewport, bool mpr) {
        if (!patient || records.empty()) {
            // Its preparator runs this event: it still lives here.
            const std::string why = WhyNothingViewed(*self);
            // The loading window stays with a later view's send, which
            // showed it again for its own series.
            if (viewSend == FViewSendsBegun) FLoading->Hide();
            const bool superseded = send != FSendsBegun;
            netlog::Report(std::string("source manager: the series to view gave no images; nothing is viewed") +
                           (superseded ? " (a later send has begun)" : ""));
            if (OnSendToViewGivenUp) OnSendToViewGivenUp(superseded, why);
            if (alive.Alive()) DropFinishedLater();
            return;
        }
        FLoading->ClearProcess();
        FLoading->Initialize(static_cast<std::int32_t>(records.size()));
        // Taken while the preparator surely lives: the viewer's answer may
        // open a box.
        const std::string noFrame = self->WhyNoFrame();
        // A load the viewer refuses (its text shown there) views nothing
        // either: the screen goes back as the send found it. What the
        // preparation learnt of a series without a frame follows its text.
        const std::string refusal = OnSendToView ? OnSendToView(std::move(patient), records, viewport, mpr) : "";
        if (!alive.Alive()) return;
        if (!refusal.empty() && OnSendToViewGivenUp)
            OnSendToViewGivenUp(send != FSendsBegun, noFrame.empty() ? refusal : refusal + ": " + noFrame);
        if (alive.Alive()) DropFinishedLater();
    };
    FViewPreparations.push_back(std::move(preparator));
    self->Start(std::vector<const TabSeriesContainerNode*>(series.begin(), series.end()), viewport, mpr, true);
}

void TabSourceDicomFileManager::SendToLocalizer(const SeriesList& series, std::int32_t viewport)
{
    const std::uint64_t send = ++FSendsBegun;
    if (OnBeforeSendToView) OnBeforeSendToView();
    auto preparator = std::make_unique<TabSendToViewPreparator>(*FClients, FMode);
    TabSendToViewPreparator* self = preparator.get();
    // As a View's: this manager is touched after the viewer's answer only
    // while it lives, and the preparator is dropped after its event.
    preparator->OnPrepared = [this, self, send, alive = FLife.Watch()](
                                 std::unique_ptr<TabPatientContainerNode> patient, TsgPreparedRecords records,
                                 std::int32_t viewport, bool) {
        if (!patient || records.empty()) {
            // Its preparator runs this event: it still lives here.
            const std::string why = WhyNothingViewed(*self);
            const bool superseded = send != FSendsBegun;
            netlog::Report(std::string("source manager: the localizer series gave no images; nothing is shown") +
                           (superseded ? " (a later send has begun)" : ""));
            // Its beginning took the screen as a View's does (the main form
            // over the viewer, the localizer window closed): it goes back.
            if (OnSendToViewGivenUp) OnSendToViewGivenUp(superseded, why);
        } else if (OnSendToLocalizer) {
            OnSendToLocalizer(std::move(patient), records, viewport);
        }
        if (alive.Alive()) DropFinishedLater();
    };
    FViewPreparations.push_back(std::move(preparator));
    self->Start(std::vector<const TabSeriesContainerNode*>(series.begin(), series.end()), viewport, false, false);
}

void TabSourceDicomFileManager::Edit(const SeriesList& series, const TabEditContainer& edits,
                                     const TabFiltersContainer& filters, std::uint32_t requestId,
                                     std::uint32_t clientId)
{
    if (series.empty()) return;
    std::unique_ptr<TanBufferObject> route = FirstRoute(series);
    FClients->EditSeries(requestId, SeriesFolderNames(series), edits, filters, *route, clientId,
                         RequesterOf(clientId));
}

void TabSourceDicomFileManager::Delete(const SeriesList& series, const TabFiltersContainer& filters,
                                       std::uint32_t requestId, std::uint32_t clientId)
{
    if (series.empty()) return;
    std::unique_ptr<TanBufferObject> route = FirstRoute(series);
    FClients->DeleteSeries(requestId, SeriesFolderNames(series), filters, *route, clientId, RequesterOf(clientId));
}

void TabSourceDicomFileManager::SendToLocalDB(const SeriesList& series)
{
    // The folder of the database in use must have room; with none in use
    // there is nothing to measure and the send fails the same way.
    std::optional<std::uint64_t> freeBytes;
    if (!FLocalDBFolder.empty())
        freeBytes = FParts.freeBytes ? FParts.freeBytes(FLocalDBFolder) : TiaFileManager::FreeBytes(FLocalDBFolder);
    if (TiaFileManager::UnitsOf(freeBytes, kLocalDBSpace) <= 0) {
        Ask(Translate("Insufficient_Disk_Space") + ". " + Translate("Please_delete_unnecessary_records") + ".");
        return;
    }
    auto work = std::make_unique<LocalDBPreparation>();
    for (const TabSeriesContainerNode* node : series) {
        if (node == nullptr) continue;
        work->owned.push_back(node->Clone());
        work->series.push_back(work->owned.back().get());
    }
    work->preparator = std::make_unique<TabSeriesListWithStaticInfoPreparator>(*FClients);
    // The series lent to the event belong to the preparation: it is dropped
    // after the event has returned, and not at all by a manager gone during it.
    work->preparator->OnPrepared = [this, alive = FLife.Watch()](std::vector<TabSeriesContainerNode*>& prepared) {
        if (OnLocalDBDone) OnLocalDBDone(prepared);
        if (alive.Alive()) DropFinishedLater();
    };
    LocalDBPreparation* started = work.get();
    FLocalDBPreparations.push_back(std::move(work));
    started->preparator->Start(started->series);
}

void TabSourceDicomFileManager::Backup(const SeriesList&) { FWindow->ShowMessage(kBackupMessage); }

void TabSourceDicomFileManager::TextReply(std::uint32_t, std::string text)
{
    if (text.empty()) text = Translate("CD_Burning_-_Queued_Successfully");
    Ask(text);
}

void TabSourceDicomFileManager::Ask(const std::string& message)
{
    if (FParts.questionBox) FParts.questionBox->Ask(message, Translate("Ok"), std::string());
    else FWindow->ShowMessage(message);
}

std::size_t TabSourceDicomFileManager::HeldPreparations() const
{
    return FViewPreparations.size() + FLocalDBPreparations.size();
}

std::size_t TabSourceDicomFileManager::RunningPreparations() const
{
    std::size_t running = 0;
    for (const auto& p : FViewPreparations)
        if (!p->Finished()) ++running;
    for (const auto& p : FLocalDBPreparations)
        if (!p->preparator->Finished()) ++running;
    return running;
}

void TabSourceDicomFileManager::DropFinishedLater()
{
    // Not inside the preparator's own done event: on the main loop's next
    // turn, and only those whose done event has returned (a job run by a box
    // that another preparator's event opened leaves that one running).
    platform::PostToMain(FLife.Guard([this] {
        FViewPreparations.erase(std::remove_if(FViewPreparations.begin(), FViewPreparations.end(),
                                               [](const auto& p) { return p->Droppable(); }),
                                FViewPreparations.end());
        FLocalDBPreparations.erase(std::remove_if(FLocalDBPreparations.begin(), FLocalDBPreparations.end(),
                                                  [](const auto& p) { return p->preparator->Droppable(); }),
                                   FLocalDBPreparations.end());
    }));
}
