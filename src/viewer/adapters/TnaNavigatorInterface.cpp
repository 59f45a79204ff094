/*
 * Turns input from the navigator window, the localizer and the canvas into moves of the series'
 * navigator, or of the link manager when the viewport is linked. The navigator's index and page
 * events are raised again as this adapter's own, so listeners stay attached when SetNavigator
 * swaps the navigator. PushState then shows the position in the window and on the canvas. Window
 * and localizer events are bound only by Activate, canvas events by SetCanvasManager as well.
 */
#include "viewer/adapters/TnaNavigatorInterface.h"

#include "display/canvas/TabCanvasManagerProcess.h"
#include "viewer/TnaNavigatorManager.h"
#include "viewer/adapters/TnaCinematorInterface.h"
#include "viewer/localizer/TanOldLocolizerInterface.h"
#include "viewer/show/TnaLinkManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TnaNavigatorInterface::TnaNavigatorInterface(TnaShowDicomPackage* owner) : FOwner(owner) {}

TnaNavigatorInterface::~TnaNavigatorInterface()
{
    if (FActive) ClearEvents();
    // SetCanvasManager fills these two events without making the adapter active, so the test above
    // does not cover them.
    if (FCanvas) {
        FCanvas->OnCanvasClick = nullptr;
        FCanvas->OnStackStep = nullptr;
    }
    // The navigator is not owned here and may live on, so its callbacks into this adapter are
    // taken off.
    ForgetNavigatorEvents();
}

TanINavigator* TnaNavigatorInterface::Window() const
{
    return FUserInterface ? FUserInterface->GetStackNavigator() : nullptr;
}

bool TnaNavigatorInterface::IsCinePlaying() const { return FCinemator && FCinemator->IsPlaying(); }

void TnaNavigatorInterface::ForgetNavigatorEvents()
{
    if (!FNavigator) return;
    FNavigator->OnIndexChanged = nullptr;
    FNavigator->OnPageChanged = nullptr;
}

void TnaNavigatorInterface::SetNavigator(TnaNavigatorManagerBasis* navigator)
{
    FManager = nullptr;
    // Must come before the new assignment, or the old navigator would keep raising events through
    // this adapter.
    ForgetNavigatorEvents();
    FNavigator = navigator;
    if (!FNavigator) return;
    // The index is dropped; a listener can read it from GetNavigator.
    FNavigator->OnIndexChanged = [this](std::int32_t) { FireIndexChanged(); };
    FNavigator->OnPageChanged = [this] { FirePageChanged(); };
}

void TnaNavigatorInterface::FireIndexChanged()
{
    if (OnIndexChanged) OnIndexChanged();
}

void TnaNavigatorInterface::FirePageChanged()
{
    if (OnPageChanged) OnPageChanged();
}

void TnaNavigatorInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    if (FCanvas) {
        FCanvas->OnCanvasClick = nullptr;
        FCanvas->OnStackStep = nullptr;
    }
    // Another kind of canvas manager gives null and is held as none. For the right kind the
    // handlers are set at once, so clicks and steps work before Activate is called.
    FCanvas = dynamic_cast<TabCanvasManagerProcess*>(canvasManager);
    if (!FCanvas) return;
    FCanvas->OnCanvasClick = [this](std::int32_t i) { OnTileClick(i); };
    FCanvas->OnStackStep = [this](std::int32_t n) { OnCanvasStep(n); };
}

void TnaNavigatorInterface::ClearEvents()
{
    if (TanINavigator* window = Window()) {
        window->OnFirst.Clear();
        window->OnPreviousPage.Clear();
        window->OnStep.Clear();
        window->OnNextPage.Clear();
        window->OnLast.Clear();
        window->OnGoTo.Clear();
    }
    if (LocolizerComponent) LocolizerComponent->OnGoToImage = nullptr;
    if (FCanvas) {
        FCanvas->OnCanvasClick = nullptr;
        FCanvas->OnStackStep = nullptr;
    }
    FActive = false;
}

void TnaNavigatorInterface::Activate(bool on)
{
    // Also sets FActive to false, so without a navigator the adapter ends up inactive with nothing
    // bound.
    ClearEvents();
    if (!on || !FNavigator) return;
    if (TanINavigator* window = Window()) {
        window->OnFirst = [this] { OnFirst(); };
        window->OnLast = [this] { OnLast(); };
        window->OnStep = [this](std::int32_t n) { OnStep(n); };
        window->OnNextPage = [this] { OnNextPage(); };
        window->OnPreviousPage = [this] { OnPreviousPage(); };
        window->OnGoTo = [this](std::int32_t i) { OnGoTo(i); };
    }
    if (LocolizerComponent) LocolizerComponent->OnGoToImage = [this](std::int32_t i) { OnGoTo(i); };
    if (FCanvas) {
        FCanvas->OnCanvasClick = [this](std::int32_t i) { OnTileClick(i); };
        FCanvas->OnStackStep = [this](std::int32_t n) { OnCanvasStep(n); };
    }
    FActive = true;
    // PushState does not send the count, so this is where the window learns it.
    if (TanINavigator* window = Window()) window->SetCount(FNavigator->GetCount());
}

void TnaNavigatorInterface::PushState(bool playing)
{
    if (!FNavigator) return;
    TanINavigator* window = Window();
    const std::int32_t index = FNavigator->GetIndex();
    if (window) window->SetPosition(index);
    // The canvas counts tiles from the page start: image 7 on a page starting at 4 frames tile 3.
    // This happens without a window too.
    if (FCanvas) FCanvas->SetActiveCanvas(index - FNavigator->GetPageStart());
    // While cine plays, the position and frame still follow but the buttons are left as they are.
    if (playing || !window) return;
    window->SetFirstEnabled(FNavigator->CanGoFirst());
    window->SetLastEnabled(FNavigator->CanGoLast());
    window->SetNextEnabled(FNavigator->CanGoNext());
    window->SetPreviousEnabled(FNavigator->CanGoPrevious());
    window->SetNextPageEnabled(FNavigator->CanGoNextPage());
    window->SetPreviousPageEnabled(FNavigator->CanGoPreviousPage());
}

void TnaNavigatorInterface::OnFirst()
{
    // The link manager is told which viewport the move came from. A linked viewport without a link
    // manager moves its own navigator, and the other moves below choose in the same way.
    if (FLinked && FLinkManager) FLinkManager->First(FOwner);
    else if (FNavigator) FNavigator->First();
}

void TnaNavigatorInterface::OnLast()
{
    if (FLinked && FLinkManager) FLinkManager->Last(FOwner);
    else if (FNavigator) FNavigator->Last();
}

void TnaNavigatorInterface::OnStep(std::int32_t n)
{
    if (FLinked && FLinkManager) FLinkManager->Step(FOwner, n);
    else if (FNavigator) FNavigator->Step(n);
}

void TnaNavigatorInterface::OnNextPage()
{
    // Raised before the route is chosen, so listeners hear of the page move ahead of it, linked or
    // not.
    FireBeforeChange();
    if (FLinked && FLinkManager) FLinkManager->NextPage(FOwner);
    else if (FNavigator) FNavigator->NextPage();
}

void TnaNavigatorInterface::OnPreviousPage()
{
    FireBeforeChange();
    if (FLinked && FLinkManager) FLinkManager->PreviousPage(FOwner);
    else if (FNavigator) FNavigator->PreviousPage();
}

void TnaNavigatorInterface::OnGoTo(std::int32_t index)
{
    // Tile clicks and the localizer's choice also arrive here, so during cine they are dropped
    // along with the window's go-to.
    if (IsCinePlaying()) return;
    FireBeforeChange();
    if (FLinked && FLinkManager) FLinkManager->GoTo(FOwner, index);
    else if (FNavigator) FNavigator->GoTo(index);
}

void TnaNavigatorInterface::OnTileClick(std::int32_t i)
{
    if (!FNavigator) return;
    // Tile 2 on a page starting at image 8 is image 10.
    OnGoTo(FNavigator->GetPageStart() + i);
}

// Goes through OnStep so that wheel steps follow the link as the window's steps do.
void TnaNavigatorInterface::OnCanvasStep(std::int32_t n) { OnStep(n); }
