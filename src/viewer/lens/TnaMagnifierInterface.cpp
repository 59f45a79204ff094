/*
 * Passes lens settings from the magnifier window and mouse events from the canvas on to the
 * current magnifier manager, calling FireBeforeChange ahead of each. A setting makes a round trip:
 * the window's callback reaches a handler here, the manager takes the value, and PushState writes
 * the manager's resulting state back to the window. The window and the canvas manager hold lambdas
 * that capture this object, so the destructor has to unbind them. Manager, window and canvas
 * manager may each be null, and the handlers then do nothing further.
 */
#include "viewer/lens/TnaMagnifierInterface.h"

#include "display/canvas/TabCanvasManagerBasis.h"
#include "display/canvas/TnaToolEvents.h"
#include "viewer/lens/TnaMagnifierManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TanIMagnifier* TnaMagnifierInterface::Window() const
{
    return FUserInterface ? FUserInterface->GetMagnifier() : nullptr;
}

TnaMagnifierInterface::~TnaMagnifierInterface()
{
    // FActive is true only after Activate(true) found a window, so an adapter that was not active
    // leaves the window's callbacks, perhaps bound by another adapter, in place.
    if (TanIMagnifier* window = FActive ? Window() : nullptr) {
        window->OnFactor.Clear();
        window->OnSize.Clear();
        window->OnOptimization.Clear();
    }
    ClearCanvasEvents();
}

void TnaMagnifierInterface::TakeLensImage()
{
    // A lens made before the windows existed gets the window's lens control.
    if (FMagnifierManager && !FMagnifierManager->GetLensImage())
        if (TanIMagnifier* window = Window()) FMagnifierManager->SetLensImage(window->GetLensImage());
}

void TnaMagnifierInterface::SetManager(TnaMagnifierManagerBasis* manager)
{
    FMagnifierManager = manager;
    FManager = manager;
    TakeLensImage();
}

void TnaMagnifierInterface::ClearCanvasEvents()
{
    auto* events = dynamic_cast<TnaToolEvents*>(FCanvasManager);
    if (!events) return;
    events->OnMagnifierDown = nullptr;
    events->OnMagnifierMove = nullptr;
    events->OnMagnifierUp = nullptr;
}

void TnaMagnifierInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    // This must come before the base call: ClearCanvasEvents works on FCanvasManager, which still
    // names the previous manager here. Otherwise the old manager would keep lambdas that point at
    // this object.
    if (FCanvasManager != canvasManager) ClearCanvasEvents();
    TiaToolsInterface::SetCanvasManager(canvasManager);
    auto* events = dynamic_cast<TnaToolEvents*>(canvasManager);
    if (!events) return;
    events->OnMagnifierDown = [this](std::int32_t x, std::int32_t y) { OnMouseDown(x, y); };
    events->OnMagnifierMove = [this](std::int32_t x, std::int32_t y) { OnMouseMove(x, y); };
    events->OnMagnifierUp = [this] { OnMouseUp(); };
}

void TnaMagnifierInterface::Activate(bool on)
{
    TanIMagnifier* window = Window();
    FActive = on && window;
    if (!window) return;
    // Clearing happens before the early return, so switching off, or switching on without a
    // manager, leaves no callback of this adapter in the window.
    window->OnFactor.Clear();
    window->OnSize.Clear();
    window->OnOptimization.Clear();
    window->OnMouseDown.Clear();
    window->OnMouseMove.Clear();
    window->OnMouseUp.Clear();
    if (!on || !FMagnifierManager) return;
    TakeLensImage();
    window->OnFactor = [this](std::int32_t factor) { OnFactor(factor); };
    window->OnSize = [this](std::int32_t size) { OnSize(size); };
    window->OnOptimization = [this](bool value) { OnOptimization(value); };
    PushState();
}

void TnaMagnifierInterface::PushState()
{
    TanIMagnifier* window = Window();
    if (!window || !FMagnifierManager) return;
    window->SetFactor(std::int32_t(FMagnifierManager->GetFactor()));
    window->SetOptimization(FMagnifierManager->IsOptimization());
    window->SetSize(FMagnifierManager->GetSize() + 10);
}

void TnaMagnifierInterface::OnFactor(std::int32_t factor)
{
    FireBeforeChange();
    if (!FMagnifierManager) return;
    FMagnifierManager->SetFactor(float(factor));
    PushState();
}

void TnaMagnifierInterface::OnSize(std::int32_t size)
{
    FireBeforeChange();
    if (!FMagnifierManager) return;
    FMagnifierManager->SetSize(size);
    // The lens may settle on another size than the one asked for, so the window is told the
    // manager's value: a side of 144 is sent as 154.
    PushState();
}

void TnaMagnifierInterface::OnOptimization(bool on)
{
    FireBeforeChange();
    if (!FMagnifierManager) return;
    FMagnifierManager->SetOptimization(on);
    PushState();
}

void TnaMagnifierInterface::OnMouseDown(std::int32_t x, std::int32_t y)
{
    FireBeforeChange();
    if (FMagnifierManager) FMagnifierManager->Start(x, y);
}

void TnaMagnifierInterface::OnMouseMove(std::int32_t x, std::int32_t y)
{
    FireBeforeChange();
    if (FMagnifierManager) FMagnifierManager->Move(x, y);
}

void TnaMagnifierInterface::OnMouseUp()
{
    FireBeforeChange();
    if (FMagnifierManager) FMagnifierManager->Stop();
}
