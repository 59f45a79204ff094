/*
 * Binds loaded packages to four display controllers and moves the active role between them. Init
 * must run first, since without controllers ShowPackage and ActivateSlot return at once. The
 * analyzer turns the layout and the occupied slots into a slot text; FNonActive derives the other
 * shown viewports from that text and FActive, and linking reads them from there. So the order is
 * package, analyzer, FNonActive, then CanLink. Controllers and slave memory managers are owned
 * here, while packages are plain pointers that must be let go before they are deleted.
 */
#include "viewer/show/TabShowDicomPackageManager.h"

#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/mpr/TfmLoadingMPR.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "platform/gui/PlatformControls.h"
#include "viewer/TnaMemoryManager.h"
#include "viewer/adapters/TnaNavigatorInterface.h"
#include "viewer/localizer/TanOldLocolizerInterface.h"
#include "viewer/show/TnaShowDicomPackage.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TabShowDicomPackageManager::TabShowDicomPackageManager(TanOrvenixUserInterface* ui, TnaMainMemoryManager* memory,
                                                       TnaTimerFactory timers, const TvsLanguages* languages)
    : FUserInterface(ui), FMemory(memory), FTimers(std::move(timers)), FLanguages(languages)
{
}

// The window's and the localizer's handlers capture this object, so they are cleared before its
// members go. When it is destroyed with the tools off, it also puts the saved cursor back, as
// otherwise the busy cursor would stay.
TabShowDicomPackageManager::~TabShowDicomPackageManager()
{
    if (TanIGeneral* general = General()) {
        general->OnLayout.Clear();
        general->OnLink.Clear();
    }
    if (TanICanvas* canvas = Canvas()) canvas->OnViewportClose.Clear();
    if (LocolizerComponent) LocolizerComponent->OnInvert = nullptr;
    ReleaseSlaves();
    for (auto& controller : FControllers) {
        if (!controller) continue;
        controller->ForgetPackage();
        controller.reset();
    }
    if (FToolsOff) platform::PlatformControl::SetScreenCursor(FSavedCursor);
}

TanIGeneral* TabShowDicomPackageManager::General() const
{
    return FUserInterface ? FUserInterface->GetGeneral() : nullptr;
}

TanICanvas* TabShowDicomPackageManager::Canvas() const
{
    return FUserInterface ? FUserInterface->GetCanvas() : nullptr;
}

TnaShowDicomPackage* TabShowDicomPackageManager::GetController(std::int32_t slot) const
{
    return slot >= 1 && slot <= 4 ? FControllers[std::size_t(slot - 1)].get() : nullptr;
}

// k is a position among the non-active shown viewports, not a slot: when linked with slots 1 to 3
// shown and 2 active, slave 1 serves slot 1 and slave 2 serves slot 3.
TnaMemoryManager* TabShowDicomPackageManager::GetSlaveMemory(std::int32_t k) const
{
    return k >= 1 && k <= 3 ? FSlaves[std::size_t(k - 1)].get() : nullptr;
}

// Looks at all four slots, so a series loaded outside the current page still counts.
bool TabShowDicomPackageManager::IsEmpty() const
{
    for (const auto& c : FControllers)
        if (c && c->GetPackage()) return false;
    return true;
}

void TabShowDicomPackageManager::Init()
{
    if (LocolizerComponent)
        LocolizerComponent->OnInvert = [this](TnaDicomProcessingUsual* view) { OnLocalizerInvert(view); };
    if (TanIGeneral* general = General()) {
        general->OnLayout = [this](std::int32_t type) { OnLayout(type); };
        general->OnLink = [this](bool on) { OnLink(on); };
    }
    if (TanICanvas* canvas = Canvas()) canvas->OnViewportClose = [this](std::int32_t slot) { OnViewportClose(slot); };
    std::array<TnaShowDicomPackage*, 4> raw{};
    for (std::int32_t slot = 1; slot <= 4; ++slot) {
        FControllers[std::size_t(slot - 1)] = CreateShowPackage(slot);
        raw[std::size_t(slot - 1)] = FControllers[std::size_t(slot - 1)].get();
    }
    FAnalyzer.SetControllers(raw);
    FNonActive.SetControllers(raw);
}

std::unique_ptr<TnaShowDicomPackage> TabShowDicomPackageManager::CreateShowPackage(std::int32_t slot)
{
    auto controller = std::make_unique<TnaShowDicomPackage>(slot, FTimers, FLanguages);
    controller->SetUserInterface(FUserInterface);
    controller->SetMemoryManager(FMemory);
    controller->GetNavigatorInterface()->SetLinkManager(&FLinkManager);
    controller->ActivateTools(false);
    controller->OnReadHeader = [this](const std::string& path, TiaHeaderRowsTarget* requester, TabSeriesContainerNode* series) {
        if (OnReadHeader) OnReadHeader(path, requester, series);
    };
    return controller;
}

void TabShowDicomPackageManager::CloseLocalizer()
{
    if (LocolizerComponent) LocolizerComponent->Close();
}

void TabShowDicomPackageManager::FireCineStarted()
{
    if (OnCineStarted) OnCineStarted();
}

void TabShowDicomPackageManager::FireLayoutChanged()
{
    if (OnLayoutChanged) OnLayoutChanged(FLayout, FAnalyzer.GetLocalizerSlots());
}

// Reads FNonActive, so it is right only after SetActive and SetSlotText have taken in the current
// screen.
bool TabShowDicomPackageManager::CanLink() const
{
    return TnaLinkManager::CanLink(FActive, FNonActive.GetController(1), FNonActive.GetController(2),
                                   FNonActive.GetController(3), FLayout);
}

void TabShowDicomPackageManager::ReleaseCanvas(TnaShowDicomPackage& controller)
{
    // The viewport's canvas manager is about to be replaced: nothing may
    // keep pointing at the old one.
    controller.SetCanvasManager(nullptr);
}

// Makes the package's viewport the active one. A null package or a slot outside 1 to 4 changes
// nothing, not even the screen count.
void TabShowDicomPackageManager::ShowPackage(TnaDicomPackageBasis* package, std::int32_t slot)
{
    TnaShowDicomPackage* controller = GetController(slot);
    if (!package || !controller) return;
    ++FScreenChanges;
    CloseLocalizer();
    TanIGeneral* general = General();
    if (general) {
        general->SetLinkEnabled(false);
        general->SetLinkDown(false);
        general->SetLocalizerEnabled(false);
        auto* usual = dynamic_cast<TnaDicomPackageUsual*>(package);
        if (!package->IsMPR() && usual && usual->GetLocalizerCount() > 0) general->SetLocalizerEnabled(true);
    }

    FActive = controller;
    if (TanICanvas* canvas = Canvas()) {
        ReleaseCanvas(*controller);
        const bool mpr = package->IsMPR();
        switch (slot) {
        case 1: mpr ? canvas->MakeMPRViewport1() : canvas->MakeUsualViewport1(); break;
        case 2: mpr ? canvas->MakeMPRViewport2() : canvas->MakeUsualViewport2(); break;
        case 3: mpr ? canvas->MakeMPRViewport3() : canvas->MakeUsualViewport3(); break;
        default: mpr ? canvas->MakeMPRViewport4() : canvas->MakeUsualViewport4(); break;
        }
        TabCanvasManagerProcess* viewport = slot == 1   ? canvas->GetViewport1()
                                            : slot == 2 ? canvas->GetViewport2()
                                            : slot == 3 ? canvas->GetViewport3()
                                                        : canvas->GetViewport4();
        controller->SetCanvasManager(viewport);
    }

    controller->SetPackage(package);
    if (TabCanvasManagerBasis* manager = controller->GetCanvasManager()) {
        if (package->IsMPR()) manager->SetGrid(2, 2, 3);
        else manager->SetGrid(1, 1, 1);
    }

    controller->OnImageChanged = [this] { OnImageChanged(); };
    controller->OnCineStarted = [this] { FireCineStarted(); };
    controller->OnShown = [this] { OnPackageShown(); };

    // The package must already be set, because the analyzer takes a slot as occupied only when its
    // controller has one. FNonActive then needs both the new active controller and the new slot
    // text before CanLink and the Bind calls below use it.
    FAnalyzer.SetRequestedStart(slot);
    FAnalyzer.Update();
    FNonActive.SetActive(controller);
    FNonActive.SetSlotText(FAnalyzer.GetSlots());

    if (general) general->SetLinkEnabled(CanLink());
    if (TanICanvas* canvas = Canvas()) canvas->SetSlots(FAnalyzer.GetSlots());
    FireLayoutChanged();

    // The other viewports: no image events, title inactive, a click makes
    // them active; their tools go off so that nothing of the tool windows
    // reaches them until then.
    FNonActive.BindImageChanged(nullptr);
    FNonActive.ActivateToolsAll(false);
    FNonActive.SetActiveAll(false);
    FNonActive.BindActivate([this](std::int32_t s) { ActivateSlot(s); });
    FNonActive.BindCineStarted([this] { FireCineStarted(); });

    controller->SetActive(true);
    controller->AfterLoad();
}

void TabShowDicomPackageManager::OnPackageShown()
{
    if (FLoadingWindow) FLoadingWindow->Hide();
    if (!FActive) return;
    // While the load queue is busy the tools stay off; they come on when it
    // is idle again.
    if (!FToolsOff) FActive->ActivateTools(true);
    FActive->RedrawAll();
}

void TabShowDicomPackageManager::OnImageChanged()
{
    if (LocolizerComponent && FActive && FActive->GetPackage()) LocolizerComponent->SetPackage(FActive->GetPackage(), false);
}

void TabShowDicomPackageManager::OnLocalizerInvert(TnaDicomProcessingUsual* view)
{
    if (view) view->SetInvert(!view->GetInvert());
}

// Moves the active role to a loaded slot; an empty slot is ignored, and so is 0, which
// GetFirstShown gives when nothing is loaded.
void TabShowDicomPackageManager::ActivateSlot(std::int32_t slot)
{
    TnaShowDicomPackage* controller = GetController(slot);
    if (!controller || !controller->GetPackage()) return;
    // StopCine acts on FActive, so it has to run before FActive moves on, or it would reach the
    // new viewport instead of the old one.
    StopCine();
    CloseLocalizer();
    FActive = controller;
    // From here the former active viewport, if its slot is on the page, counts among the
    // non-active ones, so the calls below reach it. Its tools go off before the new one's come on,
    // because switching tools off clears the tool windows' events.
    FNonActive.SetActive(controller);
    if (FLoadingWindow) FLoadingWindow->Window().SetCaption(controller->GetPackage()->IsMPR() ? "MPR" : "View");
    FNonActive.ActivateToolsAll(false);
    FNonActive.SetActiveAll(false);
    if (!FToolsOff) controller->ActivateTools(true);
    controller->SetActive(true);
    controller->OnImageChanged = [this] { OnImageChanged(); };
    FNonActive.BindImageChanged(nullptr);
    FNonActive.BindActivate([this](std::int32_t s) { ActivateSlot(s); });
    controller->OnShown = nullptr;
    controller->AfterLoad();
    // This only marks the page for a new start when the slot lies outside it; the slot text itself
    // changes at the next Update.
    FAnalyzer.SetRequestedStart(slot);
}

// FNonActive may still hold the package pointer afterwards, so callers rebuild it with SetActive.
// When the active controller lets go, FActive stays null until ActivateSlot or ShowPackage picks
// another.
void TabShowDicomPackageManager::LetGo(TnaShowDicomPackage& controller)
{
    ++FScreenChanges;
    controller.ForgetPackage();
    FLinkManager.Forget(&controller);
    if (&controller == FActive) {
        FActive = nullptr;
        return;
    }
    // Letting go switched the controller's tools off, which clears the tool
    // windows' events (and hands the cine controls to it): they go back to
    // the active viewport.
    if (FActive) FActive->ActivateTools(!FToolsOff);
}

void TabShowDicomPackageManager::ForgetPackage(TnaDicomPackageBasis* package)
{
    if (!package) return;
    // Unlinking comes first so that a slave memory manager holding the package releases it before
    // the controllers forget it.
    Unlink();
    for (auto& c : FControllers)
        if (c && c->GetPackage() == package) LetGo(*c);
    if (LocolizerComponent) LocolizerComponent->SetPackage(nullptr, false);
    FNonActive.SetActive(FActive);
}

// Unlinks first, since the memory was divided among the viewports of the old page. The analyzer
// must have the new layout before its slot text goes to FNonActive and the canvas.
void TabShowDicomPackageManager::OnLayout(std::int32_t layoutType)
{
    StopCine();
    Unlink();
    ++FScreenChanges;
    FLayout = layoutType;
    FAnalyzer.SetLayout(layoutType);
    FAnalyzer.Update();
    FNonActive.SetSlotText(FAnalyzer.GetSlots());
    if (TanIGeneral* general = General()) general->SetLinkEnabled(CanLink());
    if (TanICanvas* canvas = Canvas()) {
        canvas->SetSlots(FAnalyzer.GetSlots());
        canvas->SetLayout(layoutType);
    }
    FireLayoutChanged();
    FNonActive.RefreshAllShown();
    if (!FActive) return;
    FActive->RedrawPage();
    FActive->AfterLoad();
}

void TabShowDicomPackageManager::SplitMemory()
{
    // Split comes first, as each slave's budget is read from FMemory after it. Missing viewports
    // are passed as null and get no slave.
    FMemory->Split(FNonActive.GetPackage(1), FNonActive.GetPackage(2), FNonActive.GetPackage(3));
    for (std::int32_t k = 1; k <= 3; ++k) {
        TnaDicomPackageBasis* package = FNonActive.GetPackage(k);
        if (!package) continue;
        auto slave = std::make_unique<TnaSlaveMemoryManager>();
        slave->SetBudget(FMemory->GetSeriesBudget());
        FNonActive.GetController(k)->SetMemoryManager(slave.get());
        slave->Prepare(package);
        slave->Activate(package);
        FSlaves[std::size_t(k - 1)] = std::move(slave);
    }
    FLinkManager.Setup(FActive, FNonActive.GetController(1), FNonActive.GetController(2),
                       FNonActive.GetController(3));
    FActive->GetNavigatorInterface()->SetLinked(true);
    for (std::int32_t k = 1; k <= 3; ++k)
        if (TnaShowDicomPackage* c = FNonActive.GetController(k)) c->GetNavigatorInterface()->SetLinked(true);
    FLinked = true;
}

void TabShowDicomPackageManager::ReleaseSlaves()
{
    for (auto& slave : FSlaves) {
        if (!slave) continue;
        // This is a copy, so that Release may change the slave's own list without upsetting the
        // loop.
        const std::vector<TnaDicomPackageBasis*> held = slave->GetPackages();
        for (TnaDicomPackageBasis* package : held) slave->Release(package);
        slave.reset();
    }
}

void TabShowDicomPackageManager::MergeMemory()
{
    FMemory->Split(nullptr, nullptr, nullptr);
    ReleaseSlaves();
    // Goes through all four controllers rather than FNonActive, so that a package off the current
    // page also returns to FMemory. The active one only gets its manager here; OnLink prepares and
    // activates its package last.
    for (auto& c : FControllers) {
        if (!c || c.get() == FActive) continue;
        c->SetMemoryManager(FMemory);
        if (c->GetPackage()) FMemory->Prepare(c->GetPackage());
    }
    if (FActive) FActive->SetMemoryManager(FMemory);
    for (auto& c : FControllers)
        if (c) c->GetNavigatorInterface()->SetLinked(false);
    FLinked = false;
}

// A request to link without an active package ends as an unlink. The button is then set from
// FLinked, so it shows the outcome and not the press.
void TabShowDicomPackageManager::OnLink(bool on)
{
    StopCine();
    if (on && FActive && FActive->GetPackage()) SplitMemory();
    else MergeMemory();
    if (FActive && FActive->GetPackage()) {
        FMemory->Prepare(FActive->GetPackage());
        FMemory->Activate(FActive->GetPackage());
    }
    if (TanIGeneral* general = General()) general->SetLinkDown(FLinked);
}

void TabShowDicomPackageManager::Unlink()
{
    for (const auto& slave : FSlaves)
        if (slave) {
            OnLink(false);
            return;
        }
    if (FLinked) OnLink(false);
}

// The count rises in ShowPackage, LetGo and OnLayout, but not when ActivateSlot picks another
// viewport. If the screen was unlinked at count 5 and a layout change makes it 6, Relink(5)
// returns false. A link that already stands returns true whatever the count.
bool TabShowDicomPackageManager::Relink(std::uint64_t screenChanges)
{
    if (FLinked) return true;
    if (screenChanges != FScreenChanges || !FActive || !FActive->GetPackage() || !CanLink()) return false;
    OnLink(true);
    return FLinked;
}

void TabShowDicomPackageManager::OnViewportClose(std::int32_t slot)
{
    Unlink();
    TnaShowDicomPackage* controller = GetController(slot);
    if (!controller) return;
    // Both are read now because LetGo makes the controller forget its package and may clear
    // FActive.
    TnaDicomPackageBasis* package = controller->GetPackage();
    const bool wasActive = controller == FActive;
    // The controller lets go of the series before the series goes.
    LetGo(*controller);
    if (package && LocolizerComponent) LocolizerComponent->SetPackage(nullptr, false);
    FNonActive.SetActive(FActive);
    if (package && OnViewportClosed) OnViewportClosed(package);

    // Nothing is left to activate or redraw: Update turns the slot text into 0000 and the rest is
    // skipped.
    if (IsEmpty()) {
        FAnalyzer.Update();
        if (OnAllViewportsClosed) OnAllViewportsClosed();
        return;
    }
    // Runs before Update so that it can move the page. In layout 0 showing slot 2, with slot 4
    // also loaded, closing 2 makes GetFirstShown give 4; that lies outside the page, so Update
    // starts the page at 4 and the slot text becomes 0001.
    if (wasActive) ActivateSlot(FAnalyzer.GetFirstShown());
    FAnalyzer.Update();
    FNonActive.SetActive(FActive);
    FNonActive.SetSlotText(FAnalyzer.GetSlots());
    if (TanIGeneral* general = General()) general->SetLinkEnabled(CanLink());
    if (TanICanvas* canvas = Canvas()) canvas->SetSlots(FAnalyzer.GetSlots());
    FireLayoutChanged();
    FNonActive.RefreshAllShown();
    if (!FActive) return;
    FActive->RedrawPage();
    FActive->AfterLoad();
}

// Calls do not nest: a single call with true ends any number of calls with false. The cursor is
// saved at the first of these only; saving it again would store the hourglass as the cursor to go
// back to.
void TabShowDicomPackageManager::EnableTools(bool on)
{
    if (!on) {
        if (!FToolsOff) {
            FSavedCursor = platform::PlatformControl::GetScreenCursor();
            platform::PlatformControl::SetScreenCursor(kHourGlassCursor);
            FToolsOff = true;
        }
        if (FActive) FActive->ActivateTools(false);
        return;
    }
    if (FActive) FActive->ActivateTools(true);
    if (FToolsOff) {
        FToolsOff = false;
        platform::PlatformControl::SetScreenCursor(FSavedCursor);
    }
}

void TabShowDicomPackageManager::StopCine()
{
    if (FActive) FActive->StopCine();
}

void TabShowDicomPackageManager::PauseCine()
{
    if (FActive) FActive->PauseCine();
}

// Reaches the viewport that is active now, which need not be the one PauseCine acted on.
void TabShowDicomPackageManager::ResumeCine()
{
    if (FActive) FActive->ResumeCine();
}
