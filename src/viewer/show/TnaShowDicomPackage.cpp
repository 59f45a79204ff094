/*
 * Runs one viewer slot, joining the shown package's managers to the tool adapters, the canvases
 * and the user interface. SetPackage hands the managers out, AfterLoad then activates memory and
 * arms the refresh timer (for MPR once the slices are ready), and the timer's tick pushes the tool
 * states and raises OnShown. From then on adapter events return through the page and index
 * handlers, which attach image ports to canvases, redraw and renew the title. ForgetPackage undoes
 * the wiring and has to run while the package still exists.
 */
#include "viewer/show/TnaShowDicomPackage.h"

#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/canvas/TiaShowPortBasis.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "platform/gui/PlatformDialogs.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/patients/TabPatientList.h"
#include "viewer/TnaDicomPackageMPR.h"
#include "viewer/TnaMPRManager.h"
#include "viewer/TnaMemoryManager.h"
#include "viewer/TnaTranslate.h"
#include "viewer/adapters/TiaInfoInterface.h"
#include "viewer/adapters/TnaCinematorInterface.h"
#include "viewer/adapters/TnaImageProcessingInterface.h"
#include "viewer/adapters/TnaMPRInterface.h"
#include "viewer/adapters/TnaMatrixInterface.h"
#include "viewer/adapters/TnaMeasurementInterface.h"
#include "viewer/adapters/TnaNavigatorInterface.h"
#include "viewer/adapters/TnaWindowLevelInterface.h"
#include "viewer/adapters/TnaZoomInterface.h"
#include "viewer/lens/TnaMagnifierInterface.h"
#include "viewer/lens/TnaMagnifierManager.h"
#include "viewer/localizer/TanOldLocolizerInterface.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TnaShowDicomPackage::TnaShowDicomPackage(std::int32_t slot, TnaTimerFactory timers, const TvsLanguages* languages,
                                         TnaTimerFactory cineTimers)
    : FLanguages(languages), FSlot(slot)
{
    // An empty factory leaves the slot without a timer. Every use checks for that, and AfterLoad
    // then triggers no refresh.
    if (timers) FRefreshTimer = timers();
    if (FRefreshTimer) {
        FRefreshTimer->SetInterval(kRefreshMs);
        FRefreshTimer->SetSingleShot(false);
        FRefreshTimer->SetHandler([this] { OnRefreshTimer(); });
    }

    // ---- Tool adapters: created in the order navigator, matrix, magnifier,
    // zoom, info, image processing, window/level, cinemator, measurement,
    // MPR; every one but the cinemator joins the list.
    FNavigatorTool = std::make_unique<TnaNavigatorInterface>(this);
    FTools.push_back(FNavigatorTool.get());
    FNavigatorTool->OnPageChanged = [this] { OnPageChanged(); };
    FNavigatorTool->OnIndexChanged = [this] { OnIndexChanged(); };
    FMatrixTool = std::make_unique<TnaMatrixInterface>();
    FTools.push_back(FMatrixTool.get());
    FMatrixTool->OnPageChanged = [this] { OnPageChanged(); };
    FZoomTool = std::make_unique<TnaZoomInterface>();
    FTools.push_back(FZoomTool.get());
    FInfoTool = std::make_unique<TiaInfoInterface>();
    FTools.push_back(FInfoTool.get());
    FInfoTool->OnRequestHeader = [this](TiaHeaderRowsTarget* requester) { OnInfoRequested(requester); };
    FInfoTool->IsImageNotLoaded = [this] { return IsInfoImageNotLoaded(); };
    FInfoTool->IsImageRefused = [this] { return IsInfoImageRefused(); };
    FInfoTool->CurrentImage = [this] { return InfoImage(); };
    FImageProcessingTool = std::make_unique<TnaImageProcessingInterface>();
    FTools.push_back(FImageProcessingTool.get());
    FWindowLevelTool = std::make_unique<TnaWindowLevelInterface>();
    FTools.push_back(FWindowLevelTool.get());
    // Being outside FTools, the cinemator gets no redraw or stop-cine hook and is not reached by
    // the reset and apply-to-all loops. The handlers that run those loops stop it explicitly
    // first.
    FCinematorTool = std::make_unique<TnaCinematorInterface>(std::move(cineTimers));
    FCinematorTool->OnStarted = [this] {
        if (OnCineStarted) OnCineStarted();
    };
    // A refresh is due at the stop because RefreshTools skips every adapter but the navigator
    // during playback.
    FCinematorTool->OnStopped = [this] { RefreshTools(); };
    FMeasurementTool = std::make_unique<TnaMeasurementInterface>();
    FTools.push_back(FMeasurementTool.get());
    FMagnifierTool = std::make_unique<TnaMagnifierInterface>();
    FTools.push_back(FMagnifierTool.get());
    FMPRTool = std::make_unique<TnaMPRInterface>();
    FTools.push_back(FMPRTool.get());
    // ---- end of the tool adapters

    for (TiaToolsInterface* tool : FTools) {
        tool->OnChanged = [this](bool all) { Redraw(all); };
        // A change made with any listed tool ends the playback first.
        tool->OnBeforeChange = [this] { StopCine(); };
    }
}

TnaShowDicomPackage::~TnaShowDicomPackage()
{
    if (FRefreshTimer) FRefreshTimer->Stop();
    // The attached ports belong to the package's images, not to this slot, so they must let go of
    // the canvases before the slot goes.
    DetachCanvases();
    // The handler captures this, and the canvas manager is not deleted here, so a later activation
    // would otherwise call into a destroyed slot.
    if (FCanvasManager) FCanvasManager->OnActivated = nullptr;
    // The adapters' canvas events go before the adapters.
    for (TiaToolsInterface* tool : FTools) tool->SetCanvasManager(nullptr);
    // The cinemator holds a plain pointer to the navigator adapter, given to it in SetPackage, so
    // it is destroyed before that adapter.
    FCinematorTool.reset();
    FMPRTool.reset();
    FMagnifierTool.reset();
    FMeasurementTool.reset();
    FWindowLevelTool.reset();
    FImageProcessingTool.reset();
    FInfoTool.reset();
    FZoomTool.reset();
    FMatrixTool.reset();
    FNavigatorTool.reset();
    // From the first reset of a listed adapter up to this clear, FTools holds dangling pointers,
    // so nothing in between may walk the list.
    FTools.clear();
    FRefreshTimer.reset();
}

// Unlike FTools, this list includes the cinemator, which is how the user interface and the
// activation reach it.
std::vector<TiaToolsInterface*> TnaShowDicomPackage::ToolsInActivationOrder() const
{
    // matrix, navigator, measurement, window/level, zoom, MPR, info,
    // magnifier, image processing, cinemator
    return {FMatrixTool.get(),          FNavigatorTool.get(), FMeasurementTool.get(), FWindowLevelTool.get(),
            FZoomTool.get(),            FMPRTool.get(),       FInfoTool.get(),        FMagnifierTool.get(),
            FImageProcessingTool.get(),
            FCinematorTool.get()};
}

void TnaShowDicomPackage::SetUserInterface(TanOrvenixUserInterface* ui)
{
    FUserInterface = ui;
    for (TiaToolsInterface* tool : ToolsInActivationOrder()) tool->SetUserInterface(ui);
}

void TnaShowDicomPackage::SetCanvasManager(TabCanvasManagerBasis* manager)
{
    // Only a real change of manager releases the old one. Its canvases are detached and its
    // activation handler, which captures this, is removed before the pointer is replaced.
    if (FCanvasManager && FCanvasManager != manager) {
        DetachCanvases();
        FCanvasManager->OnActivated = nullptr;
    }
    FCanvasManager = manager;
    // This is null for a null manager and for one of another type, so SetPackage tests it
    // separately before setting the navigator speed.
    FCanvasProcess = dynamic_cast<TabCanvasManagerProcess*>(manager);
    // matrix, navigator, zoom, info, image processing, window/level,
    // measurement, magnifier, MPR (null: they let go of the old one)
    FMatrixTool->SetCanvasManager(manager);
    FNavigatorTool->SetCanvasManager(manager);
    FZoomTool->SetCanvasManager(manager);
    FInfoTool->SetCanvasManager(manager);
    FImageProcessingTool->SetCanvasManager(manager);
    FWindowLevelTool->SetCanvasManager(manager);
    FMeasurementTool->SetCanvasManager(manager);
    FMagnifierTool->SetCanvasManager(manager);
    FMPRTool->SetCanvasManager(manager);
    if (!manager) return;
    manager->OnActivated = [this] { RequestActivation(); };
    manager->SetVisible(true);
}

void TnaShowDicomPackage::RequestActivation()
{
    if (OnActivate) OnActivate(FSlot);
}

TnaAvailableDicomObjectBasis* TnaShowDicomPackage::CurrentObject() const
{
    return FPackage ? FPackage->GetCurrentObject() : nullptr;
}

void TnaShowDicomPackage::ShowTitle()
{
    if (!FCanvasManager) return;
    TnaAvailableDicomObjectBasis* image = CurrentObject();
    // Without an image the record is null and the caption methods return empty lines, so the call
    // below clears the title instead of leaving the old one.
    const TabDICOMFileInfo* record = image ? image->GetFileInfo() : nullptr;
    FCanvasManager->SetTitle(FCaption.GetPatientLine(record), FCaption.GetStudyLine(record),
                             FCaption.GetSeriesLine(record));
    FCanvasManager->FillInfoPanel(record ? record->FSeries : nullptr);
}

void TnaShowDicomPackage::SetPackage(TnaDicomPackageBasis* package)
{
    // The mark tells the localizer in AfterLoad that the package has just been set. The first
    // refresh tick clears it.
    FNewPackage = true;
    FPackage = package;
    if (!package) {
        // Every adapter that was given one of the package's managers or the package itself must
        // drop it here, as these are plain pointers. The info adapter is absent because it asks
        // through its callbacks, which test FPackage each time. A newly added adapter with a
        // manager belongs in both halves of this method.
        FNavigatorTool->SetNavigator(nullptr);
        FMatrixTool->SetNavigator(nullptr);
        FZoomTool->SetManager(nullptr);
        FImageProcessingTool->SetManager(nullptr);
        FWindowLevelTool->SetManager(nullptr);
        FMeasurementTool->SetManager(nullptr);
        FMagnifierTool->SetManager(nullptr);
        FMPRTool->SetMPRManager(nullptr);
        FMPRTool->SetNavigator(nullptr);
        FCinematorTool->SetPackage(nullptr);
        return;
    }
    FNavigatorTool->SetNavigator(package->GetNavigatorManager());
    FMatrixTool->SetNavigator(package->GetNavigatorManager());
    FZoomTool->SetManager(package->GetZoomManager());
    FImageProcessingTool->SetManager(package->GetImageProcessingManager());
    FWindowLevelTool->SetManager(package->GetWindowLevelManager());
    FMeasurementTool->SetManager(package->GetMeasurementManager());
    FMagnifierTool->SetManager(package->GetMagnifierManager());

    if (FCanvasManager) {
        TnaAvailableDicomObjectBasis* image = CurrentObject();
        const TabDICOMFileInfo* record = image ? image->GetFileInfo() : nullptr;
        if (record && record->FSeries) FCanvasManager->SetFontCharset(record->FSeries->GetField(7));
        if (FCanvasProcess) FCanvasProcess->SetNavigatorSpeed(package->GetCount());
        ShowTitle();
    }
    FCinematorTool->SetPackage(package);
    FCinematorTool->SetNavigator(FNavigatorTool.get());
    FMPRTool->SetNavigator(package->GetNavigatorManager());
    auto* mpr = dynamic_cast<TnaDicomPackageMPR*>(package);
    // A package that is not MPR passes null, so the adapter does not keep the manager of an MPR
    // package shown before it.
    FMPRTool->SetMPRManager(mpr ? mpr->GetMPRManager() : nullptr);
    FNavigatorTool->SetCinemator(FCinematorTool.get());
}

void TnaShowDicomPackage::AfterLoad()
{
    if (!FPackage) return;
    if (FMemory) FMemory->Activate(FPackage);
    if (auto* mpr = dynamic_cast<TnaDicomPackageMPR*>(FPackage)) {
        TnaMPRManager* manager = mpr->GetMPRManager();
        // Both handlers are set before StartLoading so that an event raised during that call is
        // not lost. They capture this and therefore have to be removed in ForgetPackage.
        manager->OnWindowChanged = [this] {
            if (FMemory) FMemory->UpdatePrimary();
        };
        manager->OnSlicesReady = [this] {
            // An MPR package has its refresh delayed until its slices are ready, whereas the other
            // path starts the timer at the end of this method.
            if (FRefreshTimer) FRefreshTimer->Start();
        };
        manager->StartLoading();
        return;
    }
    auto* usual = dynamic_cast<TnaDicomPackageUsual*>(FPackage);
    if (LocolizerComponent) {
        // A package with no localizer images closes the localizer window, so it does not go on
        // showing those of the previous package.
        if (!usual || usual->GetLocalizerCount() == 0) {
            LocolizerComponent->Close();
        } else {
            LocolizerComponent->SetPackage(FPackage, FNewPackage);
            LocolizerComponent->Show();
        }
    }
    if (FRefreshTimer) FRefreshTimer->Start();
}

void TnaShowDicomPackage::ForgetPackage()
{
    // The teardown runs from the active parts inwards: playback and timer stop first, so neither
    // can fire halfway, then the tools are deactivated and the ports detached while the managers
    // are still connected, and SetPackage(nullptr) comes last.
    StopCine();
    if (FRefreshTimer) FRefreshTimer->Stop();
    // The cast of a null FPackage gives null, so the method may also be called when no package is
    // set.
    if (auto* mpr = dynamic_cast<TnaDicomPackageMPR*>(FPackage)) {
        mpr->GetMPRManager()->OnWindowChanged = nullptr;
        mpr->GetMPRManager()->OnSlicesReady = nullptr;
    }
    ActivateTools(false);
    DetachCanvases();
    SetPackage(nullptr);
    // SetPackage has just raised this mark, even for null, so it is lowered again.
    FNewPackage = false;
}

bool TnaShowDicomPackage::IsRefreshPending() const { return FRefreshTimer && FRefreshTimer->IsActive(); }

bool TnaShowDicomPackage::IsCinePlaying() const { return FCinematorTool && FCinematorTool->IsPlaying(); }

void TnaShowDicomPackage::OnRefreshTimer()
{
    // The timer repeats, so stopping it first makes each Start lead to a single refresh.
    if (FRefreshTimer) FRefreshTimer->Stop();
    FNewPackage = false;
    RefreshTools();
    if (OnShown) OnShown();
}

void TnaShowDicomPackage::RefreshTools()
{
    const bool playing = IsCinePlaying();
    FNavigatorTool->PushState(playing);
    // During playback only the navigator state follows the images; the remaining pushes wait until
    // the cinemator stops.
    if (playing) return;
    FImageProcessingTool->PushState();
    FMeasurementTool->PushStateWithUnit();
    FCinematorTool->PushState();
    FWindowLevelTool->PushState();
    FZoomTool->PushState();
    FMPRTool->RefreshCrossLines();
    FInfoTool->RequestInfo();
}

void TnaShowDicomPackage::ActivateTools(bool on)
{
    for (TiaToolsInterface* tool : ToolsInActivationOrder()) tool->Activate(on);
    TanIGeneral* general = FUserInterface ? FUserInterface->GetGeneral() : nullptr;
    if (!general) return;
    // The handlers are cleared on deactivation and also before new ones are set. If two slots
    // share one user interface, the old slot must be deactivated before the new one is activated,
    // or this would wipe the new slot's handlers.
    general->OnSynchronize.Clear();
    general->OnReset.Clear();
    general->OnLocalizer.Clear();
    general->OnSaveToFile.Clear();
    general->OnSaveToClipboard.Clear();
    // With no package the tools are still switched on above, but the general buttons get no
    // handlers from this slot.
    if (!on || !FPackage) return;
    general->SetSynchronizeEnabled(FPackage->IsHomogeneous());
    general->SetSynchronizeDown(FPackage->GetImageProcessingManager() &&
                                FPackage->GetImageProcessingManager()->IsApplyToAll());
    general->SetMPRMode(FPackage->IsMPR());
    general->OnSynchronize = [this](bool down) { OnSynchronize(down); };
    general->OnReset = [this] { OnReset(); };
    general->OnLocalizer = [this] { OnLocalizer(); };
    general->OnSaveToFile = [this](const std::string& path) { OnSaveToFile(path); };
    general->OnSaveToClipboard = [this] { OnSaveToClipboard(); };
}

void TnaShowDicomPackage::SetActive(bool on)
{
    if (FCanvasManager) FCanvasManager->SetActive(on);
}

void TnaShowDicomPackage::DetachCanvases()
{
    // The ports are dereferenced here, so the images owning them must still be alive. Emptying the
    // list makes a second call harmless.
    for (TiaShowPortBasis* port : FAttached) port->AttachCanvas(nullptr);
    FAttached.clear();
}

void TnaShowDicomPackage::UpdateCaptions()
{
    TnaNavigatorManagerBasis* navigator = GetNavigator();
    if (!navigator || !FCanvasManager) return;
    // The ports of the old page stop drawing on these canvases.
    DetachCanvases();
    const bool mpr = FPackage->IsMPR();
    const std::int32_t first = navigator->GetPageStart();
    const std::int32_t last = navigator->GetPageEnd();
    // Both page bounds are inclusive, and a negative page start ends the loop at once.
    for (std::int32_t i = first; i <= last && i >= 0; ++i) {
        // The tile is the position on the page: with a page start of 8, image 10 goes to canvas 2.
        // Images beyond the last canvas are skipped below.
        const std::int32_t tile = i - first;
        TnaAvailableDicomObjectBasis* image = FPackage->GetObject(i);
        if (!image || tile >= FCanvasManager->GetCanvasCount()) continue;
        TabCanvasBasis* canvas = FCanvasManager->GetCanvas(tile);
        if (TiaShowPortBasis* port = image->GetShowPort()) {
            port->AttachCanvas(canvas);
            // Remembering the port lets DetachCanvases release it later, when the navigator may
            // already stand on another page.
            FAttached.push_back(port);
        }
        std::string caption;
        if (mpr) {
            static const char* const kViews[] = {"Axial", "Sagital", "Coronal"};
            // The view name depends on the image index and not on the tile, so it stays right when
            // the page does not start at 0. Indexes from 3 on get an empty caption.
            caption = i < 3 ? TranslateKey(FLanguages, kViews[i]) : std::string();
        } else {
            caption = FCaption.GetImageLine(image->GetFileInfo());
        }
        canvas->SetCaption(caption);
    }
}

// Draws through the ports as they are attached at the moment, so after a page change
// UpdateCaptions has to run first.
void TnaShowDicomPackage::RedrawPage()
{
    TnaNavigatorManagerBasis* navigator = GetNavigator();
    if (!navigator) return;
    for (std::int32_t i = navigator->GetPageStart(); i <= navigator->GetPageEnd() && i >= 0; ++i) {
        TnaAvailableDicomObjectBasis* image = FPackage->GetObject(i);
        if (image && image->GetShowPort()) image->GetShowPort()->Draw();
    }
    if (FCanvasManager) FCanvasManager->SetVisible(true);
    RefreshMPRLines();
}

void TnaShowDicomPackage::Redraw(bool all)
{
    if (all) {
        RedrawPage();
        return;
    }
    // Only the current image is drawn in this case, yet the MPR lines are renewed in both cases.
    TnaAvailableDicomObjectBasis* image = CurrentObject();
    if (image && image->GetShowPort()) image->GetShowPort()->Draw();
    RefreshMPRLines();
}

void TnaShowDicomPackage::RefreshMPRLines()
{
    if (!FPackage || !FPackage->IsMPR()) return;
    FMPRTool->RefreshCrossLines();
    FMPRTool->UpdateCrossLines();
}

// The order matters: the first call attaches the ports to the canvases that the second one draws
// on.
void TnaShowDicomPackage::RedrawAll()
{
    UpdateCaptions();
    RedrawPage();
}

void TnaShowDicomPackage::StopCine()
{
    FCinematorTool->StopCine();
}

void TnaShowDicomPackage::PauseCine()
{
    FCinematorTool->Pause();
}

void TnaShowDicomPackage::ResumeCine()
{
    FCinematorTool->Resume();
}

void TnaShowDicomPackage::OnPageChanged()
{
    TnaNavigatorManagerBasis* navigator = GetNavigator();
    if (!navigator) return;
    const bool playing = IsCinePlaying();
    // Playback is paused and not stopped, so that it can go on after the page has been rebuilt.
    if (playing) PauseCine();
    if (FMemory) {
        // Memory is brought up to date for the new page before the ports are attached and drawn.
        // MPR packages take the secondary update, all others the primary one.
        if (FPackage->IsMPR()) FMemory->UpdateSecondary();
        else FMemory->UpdatePrimary();
    }
    UpdateCaptions();
    // The count adds 1 because both bounds are inclusive: a last page of images 8 to 9 in a 2 x 2
    // grid asks for 2 canvases, not 4.
    if (FCanvasManager)
        FCanvasManager->SetGrid(navigator->GetRows(), navigator->GetColumns(),
                                navigator->GetPageEnd() - navigator->GetPageStart() + 1);
    RedrawPage();
    if (playing) ResumeCine();
}

void TnaShowDicomPackage::OnIndexChanged()
{
    // The title is renewed along with the tools because the series line carries values of the
    // current image, such as its slice thickness.
    RefreshTools();
    ShowTitle();
    if (OnImageChanged) OnImageChanged();
}

void TnaShowDicomPackage::OnSynchronize(bool on)
{
    StopCine();
    for (TiaToolsInterface* tool : FTools) tool->SetApplyToAll(on);
    // The button is set from the manager's state after the change and not from the requested
    // value, so it shows what really applies. Without a package or an image processing manager it
    // goes up.
    if (TanIGeneral* general = FUserInterface ? FUserInterface->GetGeneral() : nullptr)
        general->SetSynchronizeDown(FPackage && FPackage->GetImageProcessingManager() &&
                                    FPackage->GetImageProcessingManager()->IsApplyToAll());
    if (on) Redraw(true);
}

void TnaShowDicomPackage::OnReset()
{
    StopCine();
    // The tools are reset before the page is drawn, and their states are pushed last so that the
    // controls show the values after the reset.
    for (TiaToolsInterface* tool : FTools) tool->ResetTool();
    Redraw(true);
    RefreshTools();
}

void TnaShowDicomPackage::OnLocalizer()
{
    StopCine();
    if (LocolizerComponent) LocolizerComponent->Show();
}

void TnaShowDicomPackage::OnSaveToFile(const std::string& path)
{
    TnaAvailableDicomObjectBasis* image = CurrentObject();
    if (!image || !image->GetShowPort()) return;
    // The returned text is the error message; an empty one means there is nothing to report. With
    // no image or no port the method returns silently.
    const std::string error = image->GetShowPort()->SaveToFile(path);
    if (!error.empty())
        platform::PlatformDialogs::ShowMessage(nullptr, std::string(), error, platform::PlatformMessageIcon::None);
}

bool TnaShowDicomPackage::IsInfoImageNotLoaded()
{
    if (!FPackage) return false;
    TnaAvailableDicomObjectBasis* image = CurrentObject();
    // For an MPR package the first slice stands in for the current image, the same choice that
    // InfoRecord makes, so all answers to the info adapter concern one image.
    if (auto* mpr = dynamic_cast<TnaDicomPackageMPR*>(FPackage)) image = mpr->GetFirstSlice();
    const TiaShowPortBasis* port = image ? image->GetShowPort() : nullptr;
    const TnaPixelsBuffer* buffer = port ? port->GetPixelsBuffer() : nullptr;
    // A missing image, port or buffer answers false; only an existing buffer in state 0 counts as
    // not loaded.
    return buffer && buffer->GetState() == 0;
}

// Picks the record behind the info adapter's refusal test, file path and header request. Changing
// the choice here means changing IsInfoImageNotLoaded too, as that one picks its image by itself.
const TabDICOMFileInfo* TnaShowDicomPackage::InfoRecord()
{
    if (!FPackage) return nullptr;
    TnaAvailableDicomObjectBasis* image = CurrentObject();
    if (auto* mpr = dynamic_cast<TnaDicomPackageMPR*>(FPackage)) image = mpr->GetFirstSlice();
    return image ? image->GetFileInfo() : nullptr;
}

bool TnaShowDicomPackage::IsInfoImageRefused()
{
    const TabDICOMFileInfo* record = InfoRecord();
    return record && record->FLayoutRefused;
}

std::string TnaShowDicomPackage::InfoImage()
{
    const TabDICOMFileInfo* record = InfoRecord();
    // An empty path means that there is no record or that it has no owner series.
    return record && record->FSeries ? record->FSeries->FilePathOf(record->FFileName.View()) : std::string();
}

void TnaShowDicomPackage::OnInfoRequested(TiaHeaderRowsTarget* requester)
{
    const TabDICOMFileInfo* record = InfoRecord();
    if (!record || !record->FSeries) return;
    const std::string path = record->FSeries->FilePathOf(record->FFileName.View());
    // The slot does not read the header itself; it passes the path, the requester and the series
    // on to whoever set OnReadHeader, and without a handler the request is dropped.
    if (OnReadHeader) OnReadHeader(path, requester, record->FSeries);
}
