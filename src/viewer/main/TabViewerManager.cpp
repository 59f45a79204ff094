#include "viewer/main/TabViewerManager.h"

#include <utility>

#include "display/mpr/TfmLoadingMPR.h"
#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "platform/ProcessExit.h"
#include "platform/gui/PlatformAnimatedCursor.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformCursors.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformProgram.h"
#include "records/patients/TabPatientList.h"
#include "viewer/TabDicomPackageManager.h"
#include "viewer/TabQueueLoadFromFile.h"
#include "viewer/TnaMemoryManager.h"
#include "viewer/TnaViewerLog.h"
#include "viewer/main/TiaMainForm.h"
#include "viewer/main/TnaIdleLocolizer.h"
#include "viewer/show/TabShowDicomPackageManager.h"

TabViewerManager* ViewerManager = nullptr;
TanOrvenixUserInterfaseComponent* UserInterfaseComponent = nullptr;
TnaMainMemoryManager* MainMemoryManager = nullptr;
TabDicomPackageManager* DicomPackageManager = nullptr;
TabShowDicomPackageManager* ShowDicomPackageManager = nullptr;

namespace {

std::string InFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void PlainBox(const std::string& text)
{
    platform::PlatformDialogs::ShowMessage(nullptr, std::string(), text, platform::PlatformMessageIcon::None);
}

}  // namespace

TabViewerManager::TabViewerManager(TiaMainForm* mainForm, TabViewerFactories factories)
    : FMainForm(mainForm), FFactories(std::move(factories))
{
    if (!FFactories.timers) FFactories.timers = [] { return platform::CreatePlatformTimer(); };
    if (!FFactories.processMessages) FFactories.processMessages = [] { platform::PlatformProgram::ProcessMessages(); };
}

TanOrvenixUserInterface* TabViewerManager::GetUserInterface() const
{
    return FUserInterfaceComponent ? FUserInterfaceComponent->GetUserInterface() : nullptr;
}

void TabViewerManager::ArrowCursor() { platform::PlatformControl::SetScreenCursor(0); }

std::string TabViewerManager::Start()
{
    // 1. New patient and study records start with the default font
    // character set.
    GlobalCharSet() = std::string(1, '\x01');

    // 2. The main form's events.
    if (FMainForm) {
        FMainForm->OnSelectPatient = [this] { OnSelectPatient(); };
        FMainForm->OnCloseViewer = [this] { OnCloseViewer(); };
    }

    // 3. The windows.
    if (FFactories.userInterface) FUserInterfaceComponent = FFactories.userInterface(nullptr);
    UserInterfaseComponent = FUserInterfaceComponent.get();
    if (TanOrvenixUserInterface* ui = GetUserInterface()) {
        ui->Create();
        if (TanIGeneral* general = ui->GetGeneral()) general->SetAboutVisible(true);
        FFactories.processMessages();
        if (TanICanvas* canvas = ui->GetCanvas()) {
            canvas->MakeUsualViewport1();
            canvas->MakeUsualViewport2();
            canvas->MakeUsualViewport3();
            canvas->MakeUsualViewport4();
            canvas->SetLayout(0);
        }
        if (TanIGeneral* general = ui->GetGeneral()) {
            general->OnSelectPatient = [this] { OnSelectPatient(); };
            general->OnCloseViewer = [this] { OnCloseViewer(); };
        }
    }

    // 4. The hourglass: the animated cursor file when it can be read, else
    // the platform's busy shape.
    if (!platform::PlatformAnimatedCursor::Install(kHourGlassCursor, InFolder(FFactories.folder, "Hourglas.ani")))
        platform::PlatformCursors::Install(kHourGlassCursor, platform::PlatformCursorShape::Busy);
    platform::PlatformControl::SetScreenCursor(kHourGlassCursor);

    // 5. The sources.
    if (FFactories.sourceManager) FSourceManager = FFactories.sourceManager();
    if (FSourceManager) {
        FSourceManager->Initialization("OrveNix");
        FSourceManager->OnSendToView = [this](std::unique_ptr<TabPatientContainerNode> node,
                                              const TnaRecordList& records, std::int32_t viewport, bool mpr) {
            return OnSendToView(std::move(node), records, viewport, mpr);
        };
        FSourceManager->OnSendToLocalizer = [this](std::unique_ptr<TabPatientContainerNode> node,
                                                   const TnaRecordList& records, std::int32_t viewport) {
            OnSendToLocalizer(std::move(node), records, viewport);
        };
        FSourceManager->OnBeforeSendToView = [this] { OnBeforeSendToView(); };
        FSourceManager->OnSendToViewGivenUp = [this](bool superseded, const std::string&) {
            OnSendToViewGivenUp(superseded);
        };
    }

    // 6. The memory budget; a frame left without memory ends the program.
    FMemory = std::make_unique<TnaMainMemoryManager>();
    MainMemoryManager = FMemory.get();
    FMemory->ComputeBudget(1000);
    FMemory->OnAllocationFailed = [this](TnaAvailableDicomObjectBasis*) { OutOfMemory(); };

    // 7. The package manager.
    FPackages = std::make_unique<TabDicomPackageManager>(FMemory.get(), FFactories.timers, FFactories.languages);
    DicomPackageManager = FPackages.get();
    FPackages->Initialize();
    FPackages->OnReadPixels = [this](const std::string& path, std::uint64_t offset, std::uint64_t count,
                                     TiaShowPortBasis* port, TnaPixelsBuffer* destination,
                                     TabSeriesContainerNode* series) {
        OnReadPixels(path, offset, count, port, destination, series);
    };
    FPackages->OnReadLUT = [this](const std::string& path, std::int32_t offset, std::int32_t count,
                                  TnaAvailableDicomObjectBasis* image, std::uint8_t* destination,
                                  TabSeriesContainerNode* series) {
        OnReadLUT(path, offset, count, image, destination, series);
    };
    FPackages->OnPackageReady = [this](TnaDicomPackageBasis* p) { OnPackageReady(p); };
    FPackages->OnPackageReplaced = [this](TnaDicomPackageBasis* p) { OnPackageReplaced(p); };
    FPackages->OnDropRequests = [this](const std::function<bool(const void*)>& belongs) {
        if (FQueue) FQueue->DropRequests(belongs);
    };

    // 8. The response time-out setting.
    std::int32_t timeOut = 0;
    if (auto ini = platform::IniFile::Load(platform::SettingsFileIn(FFactories.folder, "QVNQRClient.ini")))
        timeOut = ini->ReadInteger("Qvnqrclient", "BuffersTimeOutResponce", 0);

    // 9. The load queue over the sources.
    if (FSourceManager) {
        FQueue = std::make_unique<TabQueueLoadFromFile>(FSourceManager.get(), FFactories.timers);
        FQueue->OnQueueBusy = [this](bool idle) { OnQueueBusy(idle); };
        FQueue->OnLUTFailed = [this](TnaAvailableDicomObjectBasis* image) { FPackages->MarkLUTFailed(image); };
        FQueue->OnImageRefused = FFactories.refusalNotice;
        // Files past the frame bound of a view are told as refusals are.
        FPackages->OnFramesPastBound = [this](const std::string& path, const std::string& why, const void* series) {
            if (FQueue) FQueue->TellNotShown(path, why, series);
        };
        FQueue->SetResponseTimeOut(timeOut);
        FQueue->SetLoadingWindow(FSourceManager->GetLoadingWindow());
        FQueue->SetLanguages(FFactories.languages);
    }

    // 10. The localizer.
    FLocolizer = FFactories.localizer ? FFactories.localizer() : nullptr;
    if (!FLocolizer) FLocolizer = std::make_shared<TnaIdleLocolizer>();
    LocolizerComponent = FLocolizer.get();
    FLocolizer->SetMemoryManager(FMemory.get());
    FLocolizer->OnGoToImage = nullptr;
    FLocolizer->OnLocalizerChanged = [this] { OnLocalizerChanged(); };

    // 11. The show manager.
    FShowManager = std::make_unique<TabShowDicomPackageManager>(GetUserInterface(), FMemory.get(), FFactories.timers,
                                                                FFactories.languages);
    ShowDicomPackageManager = FShowManager.get();
    FShowManager->Init();
    if (FSourceManager) FShowManager->SetLoadingWindow(FSourceManager->GetLoadingWindow());
    FShowManager->OnLayoutChanged = [this](std::int32_t type, const std::string& slots) { OnLayoutChanged(type, slots); };
    FShowManager->OnCineStarted = [this] { OnCineStarted(); };
    FShowManager->OnReadHeader = [this](const std::string& path, TiaHeaderRowsTarget* requester,
                                        TabSeriesContainerNode* series) { OnReadHeader(path, requester, series); };
    FShowManager->OnViewportClosed = [this](TnaDicomPackageBasis* p) { OnViewportClosed(p); };
    FShowManager->OnAllViewportsClosed = [this] { OnAllViewportsClosed(); };

    // 12. The patient list.
    if (FSourceManager) {
        FSourceManager->DefaultLoading();
        FSourceManager->ShowPatientList();
    }

    // 13.
    ArrowCursor();
    return std::string();
}

TabViewerManager::~TabViewerManager()
{
    FShowManager.reset();
    ShowDicomPackageManager = nullptr;
    FPackages.reset();
    DicomPackageManager = nullptr;
    FMemory.reset();
    MainMemoryManager = nullptr;
    FQueue.reset();
    if (LocolizerComponent == FLocolizer.get()) LocolizerComponent = nullptr;
    FLocolizer.reset();
    FSourceManager.reset();
    if (TanOrvenixUserInterface* ui = GetUserInterface()) {
        if (TanIGeneral* general = ui->GetGeneral()) {
            general->OnSelectPatient.Clear();
            general->OnCloseViewer.Clear();
        }
    }
    FUserInterfaceComponent.reset();
    UserInterfaseComponent = nullptr;
    if (FMainForm) {
        FMainForm->OnSelectPatient = nullptr;
        FMainForm->OnCloseViewer = nullptr;
    }
}

std::string TabViewerManager::GetViewerSlotState() const
{
    if (!FShowManager) return std::string();
    return std::to_string(FShowManager->GetLayout()) + FShowManager->GetLocalizerSlots();
}

void TabViewerManager::OnSelectPatient()
{
    if (FShowManager) FShowManager->StopCine();
    if (FSourceManager) FSourceManager->ShowPatientList();
}

void TabViewerManager::OnCloseViewer()
{
    if (FClosing) return;
    FClosing = true;
    if (FShowManager) FShowManager->StopCine();
    if (FMainForm) FMainForm->StopViewer();
}

std::string TabViewerManager::OnSendToView(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records,
                                           std::int32_t pageViewport, bool mpr)
{
    FTargetSlot = pageViewport + FShowManager->GetFirstVisibleSlot() - 1;
    // The records were read now: their files may not be the ones that lay
    // under the same paths before (another disc, a refilled folder).
    if (FQueue) FQueue->ForgetByteOrders();
    const std::string result = FPackages->LoadPackage(std::move(node), records, FTargetSlot, mpr);
    if (!result.empty()) {
        if (FSourceManager && FSourceManager->GetLoadingWindow()) FSourceManager->GetLoadingWindow()->Hide();
        ArrowCursor();
        PlainBox(result);
    }
    return result;
}

void TabViewerManager::OnSendToLocalizer(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records,
                                         std::int32_t pageViewport)
{
    FShowManager->StopCine();
    FShowManager->Unlink();
    FUnlinkedBySend.reset();
    FTargetSlot = pageViewport + FShowManager->GetFirstVisibleSlot() - 1;
    if (FQueue) FQueue->ForgetByteOrders();
    FPackages->SetLocalizerImages(std::move(node), records, FTargetSlot);
}

void TabViewerManager::OnBeforeSendToView()
{
    FShownSinceSendBegan = false;
    platform::PlatformControl::SetScreenCursor(kHourGlassCursor);
    FShowManager->StopCine();
    // A send begun while another still runs finds the link already off:
    // what the first unlinked is kept.
    if (FShowManager->IsLinked()) FUnlinkedBySend = FShowManager->GetScreenChanges();
    FShowManager->Unlink();
    if (LocolizerComponent) {
        // A send begun while another still runs finds the window closed by
        // the first: what the first closed is kept.
        if (LocolizerComponent->IsShown()) FLocalizerClosedBySend = true;
        LocolizerComponent->Close();
    }
    if (FMainForm) FMainForm->Show();
}

void TabViewerManager::OnSendToViewGivenUp(bool superseded)
{
    // A later send has the screen now: whatever it shows, or will show, or
    // its own end with nothing, is left as it is.
    if (superseded) return;
    ArrowCursor();
    // A series shown since this send began (one sent before it that was
    // still loading) stays, with the windows its showing gave it.
    if (FShownSinceSendBegan) return;
    const bool localizerWasShown = std::exchange(FLocalizerClosedBySend, false);
    const std::optional<std::uint64_t> unlinked = std::exchange(FUnlinkedBySend, std::nullopt);
    TanOrvenixUserInterface* ui = GetUserInterface();
    if (!FShowManager->IsEmpty()) {
        // A series shown before the send began is still on screen: it stays
        // as it was. The viewer's windows stay (the localizer window comes
        // back as the send's beginning closed it, the viewports are linked
        // again when the send unlinked them and they are still the same),
        // the main form goes behind the viewer again and the patient list
        // stays where the user left it.
        if (unlinked) FShowManager->Relink(*unlinked);
        if (ui) ui->Show();
        if (localizerWasShown && LocolizerComponent) LocolizerComponent->ShowAgain();
        if (FMainForm) FMainForm->Hide();
        return;
    }
    // No series is on screen: the main form stands over the viewer since the
    // send began, the patient list over it. No window of the viewer (the
    // tool bar, the navigator, the tool and header windows) stays over them,
    // as when the last viewport closes.
    if (ui) ui->Hide();
    if (FSourceManager) FSourceManager->ShowPatientList();
    if (FMainForm) FMainForm->Show();
}

void TabViewerManager::OutOfMemory()
{
    if (FOutOfMemory) return;
    FOutOfMemory = true;
    ViewerLog(kNoMemory);
    PlainBox(kNoMemory);
    platform::ExitProcess(1);
}

void TabViewerManager::OnReadPixels(const std::string& path, std::uint64_t offset, std::uint64_t count,
                                    TiaShowPortBasis* requester, TnaPixelsBuffer* destination,
                                    TabSeriesContainerNode* series)
{
    if (!destination) {
        OutOfMemory();
        return;
    }
    if (FQueue) FQueue->RequestPixels(path, offset, count, requester, destination, series);
}

void TabViewerManager::OnReadLUT(const std::string& path, std::int32_t offset, std::int32_t count,
                                 TnaAvailableDicomObjectBasis* requester, std::uint8_t* destination,
                                 TabSeriesContainerNode* series)
{
    if (FQueue) FQueue->RequestLUT(path, offset, count, requester, destination, series);
}

void TabViewerManager::OnReadHeader(const std::string& path, TiaHeaderRowsTarget* requester,
                                    TabSeriesContainerNode* series)
{
    if (FQueue) FQueue->RequestHeader(path, requester, series);
}

void TabViewerManager::OnQueueBusy(bool idle)
{
    FShowManager->EnableTools(idle);
    if (idle) FShowManager->ResumeCine();
    else FShowManager->PauseCine();
}

void TabViewerManager::OnLayoutChanged(std::int32_t layoutType, const std::string& localizerSlots)
{
    if (!FSourceManager) return;
    FSourceManager->SetParametersForButtons(std::to_string(layoutType) + localizerSlots);
    if (FShowManager->IsPageFull()) FSourceManager->HidePatientList();
}

void TabViewerManager::OnCineStarted()
{
    if (FSourceManager) FSourceManager->HidePatientList();
}

void TabViewerManager::OnLocalizerChanged() { FMemory->UpdateSecondary(); }

void TabViewerManager::OnPackageReady(TnaDicomPackageBasis* package)
{
    // A package is shown in the slot that holds it: a later send may have
    // aimed at another slot while this one was still loading.
    const std::int32_t slot = FPackages->GetSlotOf(package);
    if (slot == 0) return;
    ArrowCursor();
    FMemory->Prepare(package);
    FShowManager->ShowPackage(package, slot);
    FShownSinceSendBegan = true;
    // The series shown decides the localizer window (its display controller
    // shows or closes it), and the link stays off.
    FLocalizerClosedBySend = false;
    FUnlinkedBySend.reset();
    if (FSourceManager) FSourceManager->SetParametersForButtons(GetViewerSlotState());
    if (TanOrvenixUserInterface* ui = GetUserInterface()) ui->Show();
    if (FMainForm) FMainForm->Hide();
    if (FSourceManager) {
        if (FShowManager->IsPageFull()) FSourceManager->HidePatientList();
        else FSourceManager->ShowPatientList();
    }
    ArrowCursor();
}

void TabViewerManager::OnPackageReplaced(TnaDicomPackageBasis* package) { FShowManager->ForgetPackage(package); }

void TabViewerManager::OnViewportClosed(TnaDicomPackageBasis* package) { FPackages->ReleasePackage(package); }

void TabViewerManager::OnAllViewportsClosed()
{
    FLocalizerClosedBySend = false;
    FUnlinkedBySend.reset();
    if (TanOrvenixUserInterface* ui = GetUserInterface()) ui->Hide();
    if (LocolizerComponent) LocolizerComponent->Close();
    if (FSourceManager) {
        FSourceManager->SetParametersForButtons(GetViewerSlotState());
        FSourceManager->ShowPatientList();
    }
    if (FMainForm) FMainForm->Show();
}
