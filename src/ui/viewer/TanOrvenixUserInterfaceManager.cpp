/*
 * Owns the viewer's windows and interface objects and is the hub between them. Create makes the
 * windows, restores the saved places, makes and binds the interfaces, then points the windows'
 * key, mode and close events at this object. From then on a key pressed in a window reaches
 * KeyDown, which passes it to the measurement or stack interface, and a chosen mouse mode goes
 * through MouseMode to the container's viewports. The windows live in global pointers shared with
 * other code, so only one manager may be created at a time. The destructor undoes this in a fixed
 * order: events, interfaces, saved places, windows.
 */
#include "ui/viewer/TanOrvenixUserInterfaceManager.h"

#include <cstdio>

#include "platform/gui/PlatformApplication.h"
#include "ui/tools/TfmInfo.h"
#include "ui/tools/TfmMPRAlgorithmForm.h"
#include "ui/tools/TfmMagnifier.h"
#include "ui/tools/TfmMeasurement.h"
#include "ui/tools/TfmNavigator.h"
#include "ui/tools/TfmRotation.h"
#include "ui/tools/TfmWindowLevel.h"
#include "ui/tools/TfmZoom.h"
#include "ui/viewer/TfmAbout.h"
#include "ui/viewer/TfmCanvasViewStatusForm.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/TfmMatrixForm.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/TfmUserInterfaceShowForm.h"
#include "ui/viewer/UiTexts.h"
#include "ui/viewer/ViewerWindows.h"
#include "ui/viewer/interfaces/TanCanvasManager.h"
#include "ui/viewer/interfaces/TanCinematorManager.h"
#include "ui/viewer/interfaces/TanGeneralManager.h"
#include "ui/viewer/interfaces/TanImageProcessingManager.h"
#include "ui/viewer/interfaces/TanInfoManager.h"
#include "ui/viewer/interfaces/TanLocalizerManager.h"
#include "ui/viewer/interfaces/TanMagnifierManager.h"
#include "ui/viewer/interfaces/TanMatrixManager.h"
#include "ui/viewer/interfaces/TanMeasurementManager.h"
#include "ui/viewer/interfaces/TanStackNavigatorManager.h"
#include "ui/viewer/interfaces/TanWindowLevelManager.h"
#include "ui/viewer/interfaces/TsgMPRProcessingManager.h"

// These globals are null until Create fills them and null again once the destructor has run. This
// manager deletes the windows, so other code may use the pointers but must not delete them.
TfmZoom* fmZoom = nullptr;
TfmAbout* fmAbout = nullptr;
TfmMatrixForm* fmMatrixForm = nullptr;
TfmCanvasViewStatusForm* fmCanvasViewStatusForm = nullptr;
TfmNavigator* fmNavigator = nullptr;
TfmWindowLevel* fmWindowLevel = nullptr;
TfmMPRAlgorithmForm* fmMPRAlgorithmForm = nullptr;
TfmMeasurement* fmMeasurement = nullptr;
TfmMagnifier* fmMagnifier = nullptr;
TfmRotation* fmRotation = nullptr;
TfmInfo* fmInfo = nullptr;
TfmContainerCanvasManager* fmContainerCanvasManager = nullptr;
TfmUserInterfaceShowForm* fmUserInterfaceShowForm = nullptr;

namespace {

// Takes the pointer by reference so that the global itself becomes null, and later null tests see
// that the window is gone. A null pointer is accepted, which lets the destructor run when Create
// was never called.
template <class T>
void Destroy(T*& window)
{
    if (!window) return;
    // Closed before the delete, so that the close handling runs while the window is still a whole
    // object.
    if (window->IsVisible()) window->Close();
    delete window;
    window = nullptr;
}

}  // namespace

// An empty path selects the default file. No window is made here: until Create runs, the getters
// return null and the globals stay as they were.
TanOrvenixUserInterfaceManager::TanOrvenixUserInterfaceManager(platform::PlatformControl* owner, std::string positionsPath)
    : FOwner(owner), FPositionsPath(positionsPath.empty() ? TanToolWindowPositions::DefaultPath() : std::move(positionsPath))
{
}

// Defined here and not in the header because the unique_ptr members hold types that the header
// only declares; their full definitions are needed to delete them.
TanOrvenixUserInterfaceManager::~TanOrvenixUserInterfaceManager()
{
    // No window event may reach a manager being destroyed (a focus change
    // while the windows close activates another window).
    ClearWindowEvents();
    // The interfaces go before the windows they were bound to. With the events already cleared, a
    // window that is still open can no longer call into one of them.
    FGeneral.reset();
    FCanvas.reset();
    FMatrix.reset();
    FStackNavigator.reset();
    FImageProcessing.reset();
    FMeasurement.reset();
    FWindowLevel.reset();
    FMagnifier.reset();
    FLocalizer.reset();
    FCinemator.reset();
    FInfo.reset();
    FMPRProcessing.reset();
    // Must come before the windows are destroyed, since the places are read from them. Without
    // Create every entry would be null, and saving would replace the user's file with an empty
    // one.
    if (FCreated) SavePositions();
    Destroy(fmCanvasViewStatusForm);
    Destroy(fmNavigator);
    Destroy(fmWindowLevel);
    Destroy(fmMPRAlgorithmForm);
    Destroy(fmZoom);
    Destroy(fmMeasurement);
    Destroy(fmMagnifier);
    Destroy(fmRotation);
    Destroy(fmAbout);
    Destroy(fmMatrixForm);
    Destroy(fmInfo);
    Destroy(fmContainerCanvasManager);
    Destroy(fmUserInterfaceShowForm);
}

// Empties the handlers of all windows that can call back into this manager or its interfaces. Each
// window is tested for null, so it also works before Create. An event added to a window and bound
// to an interface needs its Clear here too, or it could fire into a destroyed object during
// shutdown.
void TanOrvenixUserInterfaceManager::ClearWindowEvents()
{
    // The list type is spelled out because the pointers are of different classes and no common
    // type can be deduced from the braces. The key and mode handlers belong to the shared base, so
    // one loop serves them all.
    for (TfmToolsBasis* w : std::initializer_list<TfmToolsBasis*>{fmNavigator, fmMeasurement, fmWindowLevel, fmZoom, fmMagnifier, fmRotation,
                             fmMPRAlgorithmForm, fmInfo}) {
        if (!w) continue;
        w->OnKeyDown = nullptr;
        w->OnMouseMode = nullptr;
    }
    if (TfmNavigator* n = fmNavigator) {
        // Each braced list may hold only events of one type, as auto cannot deduce a list of mixed
        // types. This is why the events of a window are split over several loops and single calls.
        for (auto* e : {&n->OnNavigate, &n->OnGoTo, &n->OnInterval, &n->OnScanDirection}) e->Clear();
        for (auto* e : {&n->OnPlay, &n->OnStop, &n->OnDefaultSpeed}) e->Clear();
        n->OnLoop.Clear();
    }
    if (TfmWindowLevel* w = fmWindowLevel) {
        for (auto* e : {&w->OnWindow, &w->OnLevel, &w->OnPreset}) e->Clear();
        w->OnReset.Clear();
    }
    if (fmZoom) {
        fmZoom->OnZoom.Clear();
        fmZoom->OnFixedZoom.Clear();
    }
    if (fmRotation) fmRotation->OnRotation.Clear();
    if (TfmMeasurement* m = fmMeasurement) {
        m->OnMonochrome.Clear();
        m->OnCalibrate.Clear();
        m->OnTool.Clear();
        for (auto* e : {&m->OnDeleteLast, &m->OnClearActive, &m->OnClearAll}) e->Clear();
    }
    if (TfmMagnifier* m = fmMagnifier) {
        m->OnFactor.Clear();
        m->OnSize.Clear();
        m->OnOptimization.Clear();
    }
    if (fmInfo) fmInfo->OnRefresh.Clear();
    if (TfmMPRAlgorithmForm* f = fmMPRAlgorithmForm)
        for (auto* e : {&f->OnTopChanged, &f->OnFrontChanged, &f->OnSideChanged}) e->Clear();
    if (fmCanvasViewStatusForm) fmCanvasViewStatusForm->OnLayout.Clear();
    if (fmMatrixForm) fmMatrixForm->OnMatrix.Clear();
    if (TfmContainerCanvasManager* c = fmContainerCanvasManager) {
        // The key handler is a plain callable and is emptied by assigning nullptr, while the
        // events have a Clear method.
        c->OnKeyDown = nullptr;
        for (auto* e : {&c->OnPan, &c->OnWindowLevelDrag, &c->OnMeasurementMouseDown, &c->OnMeasurementMouseMove,
                        &c->OnMagnifierMouseDown, &c->OnMagnifierMouseMove})
            e->Clear();
        c->OnZoomDrag.Clear();
        c->OnMeasurementMouseUp.Clear();
        c->OnMagnifierMouseUp.Clear();
        c->OnCanvasStep.Clear();
        c->OnWheel.Clear();
        c->OnViewportClose.Clear();
        // The pop-up frame belongs to the container window, so its events are cleared inside the
        // container's null test.
        TppmFrame& p = *c->ppmFrame1;
        p.OnMouseMode.Clear();
        p.OnMeasurementRemove.Clear();
        p.OnRotation.Clear();
        p.OnLocalizer.Clear();
        p.OnInvert.Clear();
        p.OnReset.Clear();
        p.OnSaveToFile.Clear();
        p.OnSynchronize.Clear();
        p.OnLink.Clear();
        p.OnLungCad.Clear();
    }
    if (TfmUserInterfaceShowForm* b = fmUserInterfaceShowForm) {
        b->OnKeyDown = nullptr;
        b->OnSelectPatient.Clear();
        b->OnLink.Clear();
        b->OnMouseMode.Clear();
        b->OnInvert.Clear();
        b->OnSynchronize.Clear();
        b->OnReset.Clear();
        b->OnSaveToClipboard.Clear();
        b->OnSaveToFile.Clear();
        b->OnMinimize.Clear();
        b->OnLocalizer.Clear();
        b->OnLungCad.Clear();
        b->OnCloseProgram.Clear();
    }
}

// The getters lend pointers that this manager keeps owning. They are null before Create and must
// not be used after the manager is destroyed.
TanIGeneral* TanOrvenixUserInterfaceManager::GetGeneral() { return FGeneral.get(); }
TanICanvas* TanOrvenixUserInterfaceManager::GetCanvas() { return FCanvas.get(); }
TanIMatrix* TanOrvenixUserInterfaceManager::GetMatrix() { return FMatrix.get(); }
TanINavigator* TanOrvenixUserInterfaceManager::GetStackNavigator() { return FStackNavigator.get(); }
TanIImageProcessing* TanOrvenixUserInterfaceManager::GetImageProcessing() { return FImageProcessing.get(); }
TanIMeasurement* TanOrvenixUserInterfaceManager::GetMeasurement() { return FMeasurement.get(); }
TanIWindowLevel* TanOrvenixUserInterfaceManager::GetWindowLevel() { return FWindowLevel.get(); }
TanIMagnifier* TanOrvenixUserInterfaceManager::GetMagnifier() { return FMagnifier.get(); }
TanILocalizer* TanOrvenixUserInterfaceManager::GetLocalizer() { return FLocalizer.get(); }
TanICinemator* TanOrvenixUserInterfaceManager::GetCinemator() { return FCinemator.get(); }
TanIInfo* TanOrvenixUserInterfaceManager::GetInfo() { return FInfo.get(); }
TsgIMPRProcessing* TanOrvenixUserInterfaceManager::GetMPRProcessing() { return FMPRProcessing.get(); }

// Pairs each floating tool window with its section in the positions file. Reading and saving both
// use this list, so the names match; renaming one makes the place saved under the old name go
// unread. The pointers are those of the moment of the call, so the list must be built anew after
// Create or a teardown.
std::vector<TanToolWindowPositions::Entry> TanOrvenixUserInterfaceManager::PositionEntries() const
{
    return {{"Zoom", fmZoom},
            {"Navigator", fmNavigator},
            {"WindowLevel", fmWindowLevel},
            {"MPRAlgorithmForm", fmMPRAlgorithmForm},
            {"Measurement", fmMeasurement},
            {"Magnifier", fmMagnifier},
            {"Rotation", fmRotation}};
}

// The order matters: windows first, then their places, then the interfaces, then the wiring that
// needs both. A second call returns at once, as it would otherwise overwrite the global pointers
// and lose the first set of windows.
void TanOrvenixUserInterfaceManager::Create()
{
    if (FCreated) return;
    // 1. The windows, then their saved places.
    fmZoom = new TfmZoom;
    fmAbout = new TfmAbout;
    fmMatrixForm = new TfmMatrixForm;
    fmCanvasViewStatusForm = new TfmCanvasViewStatusForm;
    fmNavigator = new TfmNavigator;
    fmWindowLevel = new TfmWindowLevel;
    fmMPRAlgorithmForm = new TfmMPRAlgorithmForm;
    fmMeasurement = new TfmMeasurement;
    fmMagnifier = new TfmMagnifier;
    fmRotation = new TfmRotation;
    fmInfo = new TfmInfo;
    fmContainerCanvasManager = new TfmContainerCanvasManager;
    fmUserInterfaceShowForm = new TfmUserInterfaceShowForm;
    // Only now do the entries hold real windows; entries with a null window are skipped by Read,
    // so an earlier call would move nothing.
    TanToolWindowPositions::Read(FPositionsPath, PositionEntries());

    // 2. The interfaces; 3. their bindings.
    FGeneral = std::make_unique<TanGeneralManager>();
    FCanvas = std::make_unique<TanCanvasManager>();
    FMatrix = std::make_unique<TanMatrixManager>();
    FStackNavigator = std::make_unique<TanStackNavigatorManager>();
    FImageProcessing = std::make_unique<TanImageProcessingManager>();
    FMeasurement = std::make_unique<TanMeasurementManager>();
    FWindowLevel = std::make_unique<TanWindowLevelManager>();
    FMagnifier = std::make_unique<TanMagnifierManager>();
    FLocalizer = std::make_unique<TanLocalizerManager>();
    FCinemator = std::make_unique<TanCinematorManager>();
    FInfo = std::make_unique<TanInfoManager>();
    FMPRProcessing = std::make_unique<TsgMPRProcessingManager>();
    // Binding starts only when all the interfaces and all the windows exist, so no Bind runs with
    // part of them still null.
    FGeneral->Bind();
    FCanvas->Bind();
    FMatrix->Bind();
    FStackNavigator->Bind();
    FImageProcessing->Bind();
    FMeasurement->Bind();
    FWindowLevel->Bind();
    FMagnifier->Bind();
    FLocalizer->Bind();
    FCinemator->Bind();
    FInfo->Bind();
    FMPRProcessing->Bind();

    // 4. The tool bar's buttons and the pop-up's items open the windows.
    TfmUserInterfaceShowForm::Windows windows;
    windows.layoutChooser = fmCanvasViewStatusForm;
    windows.matrixChooser = fmMatrixForm;
    windows.about = fmAbout;
    windows.measurement = fmMeasurement;
    windows.navigator = fmNavigator;
    windows.windowLevel = fmWindowLevel;
    windows.zoom = fmZoom;
    windows.rotation = fmRotation;
    windows.magnifier = fmMagnifier;
    windows.info = fmInfo;
    windows.mpr = fmMPRAlgorithmForm;
    fmUserInterfaceShowForm->SetWindows(windows);
    fmUserInterfaceShowForm->Bind(fmContainerCanvasManager->ppmFrame1.get());
    // The same function can be reached from two places: the cine button sits on the tool bar and
    // the cine item in the container's pop-up, and the navigator is bound to both. The measurement
    // window is tied to four pop-up items in the same way.
    fmNavigator->BindCineButton(fmUserInterfaceShowForm->tbCinemator.get());
    fmNavigator->BindCineMenuItem(fmContainerCanvasManager->ppmFrame1->mCinemNavigator);
    fmMeasurement->BindLineItem(fmContainerCanvasManager->ppmFrame1->mLine);
    fmMeasurement->BindAngleItem(fmContainerCanvasManager->ppmFrame1->mAngle);
    fmMeasurement->BindPixelsValueItem(fmContainerCanvasManager->ppmFrame1->mPixelsValue);
    fmMeasurement->BindEllipseItem(fmContainerCanvasManager->ppmFrame1->mEllipse);

    // 5. Pan; 6. viewport 1; 7. the pop-up's mode and removals.
    fmUserInterfaceShowForm->OnMouseMode = [this](std::int32_t mode) { MouseMode(mode); };
    fmContainerCanvasManager->MakeUsualViewport(1);
    TppmFrame& popup = *fmContainerCanvasManager->ppmFrame1;
    popup.OnMouseMode = [this](std::int32_t mode) { MouseMode(mode); };
    // The lambda looks up FMeasurement when the event fires. It must therefore be cleared before
    // that interface is reset, which ClearWindowEvents does.
    popup.OnMeasurementRemove = [this](std::int32_t code) { FMeasurement->Remove(code); };

    // 8. The tool windows' keys and modes; 9. the container's and tool bar's keys.
    for (TfmToolsBasis* w : std::initializer_list<TfmToolsBasis*>{fmNavigator, fmMeasurement, fmWindowLevel, fmZoom, fmMagnifier, fmRotation,
                             fmMPRAlgorithmForm}) {
        // The handlers capture this, so they may not outlive the manager. Sending keys from every
        // window in this list to one method lets the shortcuts work while a tool window has the
        // focus.
        w->OnKeyDown = [this](std::int32_t key, platform::PlatformKeyState state) { KeyDown(key, state); };
        w->OnMouseMode = [this](std::int32_t mode) { MouseMode(mode); };
    }
    fmContainerCanvasManager->OnKeyDown = [this](std::int32_t key, platform::PlatformKeyState state) {
        KeyDown(key, state);
    };
    fmUserInterfaceShowForm->OnKeyDown = [this](std::int32_t key, platform::PlatformKeyState state) {
        KeyDown(key, state);
    };
    fmUserInterfaceShowForm->OnCloseProgram = [this] { CloseProgram(); };
    // Set last, so the destructor saves places only after a Create that ran to its end.
    FCreated = true;
}

// Create must have run, because the two windows are used without a null test. The tool windows are
// not opened here; they open from the tool bar or the pop-up.
void TanOrvenixUserInterfaceManager::Show()
{
    if (!fmUserInterfaceShowForm->IsVisible()) fmUserInterfaceShowForm->Show();
    if (!fmContainerCanvasManager->IsVisible()) fmContainerCanvasManager->Show();
}

// Closes the windows without deleting them, so Show can open the main two again. Before Create the
// pointers are null and nothing happens.
void TanOrvenixUserInterfaceManager::Hide()
{
    for (platform::PlatformForm* w :
         std::initializer_list<platform::PlatformForm*>{fmUserInterfaceShowForm, fmContainerCanvasManager, fmNavigator,
                                                        fmWindowLevel, fmZoom, fmMeasurement, fmMagnifier, fmRotation,
                                                        fmAbout, fmInfo, fmMPRAlgorithmForm})
        if (w && w->IsVisible()) w->Close();
}

// Turns a key into one interface event; keys without a case are ignored. The interfaces are used
// without a null test, so it may run only between Create and the destructor, the span in which the
// windows hold the handler.
void TanOrvenixUserInterfaceManager::KeyDown(std::int32_t key, platform::PlatformKeyState state)
{
    using platform::PlatformKey;
    // A text entry keeps its editing keys.
    if (state.InTextEntry && (key == PlatformKey::Delete || key == PlatformKey::Left || key == PlatformKey::Right ||
                              key == PlatformKey::Home || key == PlatformKey::End))
        return;
    switch (key) {
    case PlatformKey::Delete:
        // Ctrl is tested first, so Ctrl+Shift+Delete clears the active measurements and not all of
        // them. Delete alone removes the last one.
        if (state.Ctrl) FMeasurement->OnClearActive();
        else if (state.Shift) FMeasurement->OnClearAll();
        else FMeasurement->OnDeleteLast();
        return;
    case 'S': return;
    case PlatformKey::F10:
        // F10 without Ctrl does nothing. With it the application is minimized first, then the tool
        // bar's event tells its listeners.
        if (state.Ctrl) {
            platform::PlatformApplication::Minimize();
            if (fmUserInterfaceShowForm) fmUserInterfaceShowForm->OnMinimize();
        }
        return;
    case PlatformKey::Home: FStackNavigator->OnFirst(); return;
    case PlatformKey::PageUp: FStackNavigator->OnPreviousPage(); return;
    // The sign gives the direction: Left steps by -1 and Right by +1. Unlike the page keys, these
    // are held back while the user is typing in a text entry.
    case PlatformKey::Left: FStackNavigator->OnStep(-1); return;
    case PlatformKey::Right: FStackNavigator->OnStep(1); return;
    case PlatformKey::PageDown: FStackNavigator->OnNextPage(); return;
    case PlatformKey::End: FStackNavigator->OnLast(); return;
    default: return;
    }
}

void TanOrvenixUserInterfaceManager::MouseMode(std::int32_t mode)
{
    // A negative mode is dropped, so the viewports keep the mode they had; 0 is a valid mode.
    if (mode >= 0 && fmContainerCanvasManager) fmContainerCanvasManager->SetMouseMode(mode);
}

bool TanOrvenixUserInterfaceManager::SavePositions()
{
    // Said as the settings written at start are; a read-only working folder
    // saves nothing and says nothing.
    std::string problem;
    // The empty folder argument makes Save test the current working folder, not the folder of the
    // positions file. A false result with an empty problem means that folder is read-only, so only
    // a failed write is printed.
    const bool saved = TanToolWindowPositions::Save(FPositionsPath, PositionEntries(), std::string(), &problem);
    if (!problem.empty()) std::fprintf(stderr, "orvenix: %s\n", problem.c_str());
    return saved;
}

void TanOrvenixUserInterfaceManager::CloseProgram()
{
    // Saved before the end is requested, while the windows still exist and stand where the user
    // left them.
    SavePositions();
    platform::PlatformApplication::Terminate(0);
}

// The holder is made without a path, so its manager uses the default positions file. The factory
// makes no windows; that waits for Create.
TanOrvenixUserInterfaseComponent::Factory TanOrvenixUserInterfaseHolder::MakeFactory()
{
    return [](platform::PlatformControl* owner) -> std::unique_ptr<TanOrvenixUserInterfaseComponent> {
        return std::make_unique<TanOrvenixUserInterfaseHolder>(owner);
    };
}
