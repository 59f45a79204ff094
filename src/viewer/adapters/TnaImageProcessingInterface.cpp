/*
 * Connects the image-processing window's buttons and the canvas's pan drag to one manager.
 * Activate hangs the button handlers on the window, while SetCanvasManager hangs the pan handler
 * on the canvas manager, so panning does not depend on Activate. The handlers all go through
 * Change, which puts a before-change and a changed notification around the manager call. PushState
 * works the other way and shows the manager's state in the window. The manager has to be set
 * before Activate(true), which otherwise only empties the window's events.
 */
#include "viewer/adapters/TnaImageProcessingInterface.h"

#include "display/canvas/TabCanvasManagerProcess.h"
#include "viewer/TnaToolsManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TanIImageProcessing* TnaImageProcessingInterface::Ui() const
{
    return FUserInterface ? FUserInterface->GetImageProcessing() : nullptr;
}

void TnaImageProcessingInterface::SetManager(TnaImageProcessingManager* manager)
{
    // FProcessing is the typed pointer used here and FManager the inherited one, so the two must
    // be set together. Null is accepted and makes Change do nothing.
    FProcessing = manager;
    FManager = manager;
}

void TnaImageProcessingInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    // The old canvas manager's handler captures this adapter and would go on panning through it if
    // left in place. The cast gives null for a null pointer or another kind of manager, so neither
    // needs its own check.
    if (auto* old = dynamic_cast<TabCanvasManagerProcess*>(FCanvasManager)) old->OnPan = nullptr;
    FCanvasManager = canvasManager;
    if (auto* events = dynamic_cast<TabCanvasManagerProcess*>(canvasManager))
        events->OnPan = [this](std::int32_t dx, std::int32_t dy) { OnPan(dx, dy); };
}

void TnaImageProcessingInterface::Activate(bool on)
{
    TanIImageProcessing* ui = Ui();
    if (!ui) return;
    // Emptied before the test below, so switching off, or on without a manager, leaves no button
    // bound.
    ui->OnInvert.Clear();
    ui->OnLungCad.Clear();
    ui->OnRotate180.Clear();
    ui->OnRotateMinus90.Clear();
    ui->OnRotatePlus90.Clear();
    ui->OnFlipHorizontal.Clear();
    ui->OnFlipVertical.Clear();
    ui->OnResetOrientation.Clear();
    ui->OnPan.Clear();
    if (!on || !FProcessing) return;
    ui->OnInvert = FLife.Guard([this](bool b) { OnInvert(b); });
    ui->OnLungCad = FLife.Guard([this](bool b) { OnLungCad(b); });
    ui->OnRotate180 = FLife.Guard([this] { OnRotate180(); });
    ui->OnRotateMinus90 = FLife.Guard([this] { OnRotateMinus90(); });
    ui->OnRotatePlus90 = FLife.Guard([this] { OnRotatePlus90(); });
    ui->OnFlipHorizontal = FLife.Guard([this] { OnFlipHorizontal(); });
    ui->OnFlipVertical = FLife.Guard([this] { OnFlipVertical(); });
    ui->OnResetOrientation = FLife.Guard([this] { OnResetOrientation(); });
    // Only the down states are set here. Whether the buttons are enabled comes from PushState.
    ui->SetInvertDown(FProcessing->GetInvert());
    ui->SetLungCadDown(FProcessing->IsLungCadVisible());
}

void TnaImageProcessingInterface::PushState()
{
    TanIImageProcessing* ui = Ui();
    if (!ui || !FProcessing) return;
    ui->SetInvertDown(FProcessing->GetInvert());
    ui->SetRotationEnabled(FProcessing->IsRotationEnabled());
    ui->SetLungCadDown(FProcessing->IsLungCadVisible());
    ui->SetLungCadEnabled(FProcessing->IsLungCadAvailable());
}

template <typename F>
void TnaImageProcessingInterface::Change(F call)
{
    if (!FProcessing) return;
    FireBeforeChange();
    call(*FProcessing);
    // The flag is read after the call, so it reflects the manager's state once the change is made.
    FireChanged(FProcessing->IsApplyToAll());
}

void TnaImageProcessingInterface::OnInvert(bool on)
{
    Change([&](TnaImageProcessingManager& m) {
        m.SetInvert(on);
        // Set inside the call, so the button already matches when the changed notification goes
        // out.
        if (TanIImageProcessing* ui = Ui()) ui->SetInvertDown(on);
    });
}

void TnaImageProcessingInterface::OnLungCad(bool on)
{
    Change([&](TnaImageProcessingManager& m) {
        m.SetLungCadVisible(on);
        if (TanIImageProcessing* ui = Ui()) ui->SetLungCadDown(on);
    });
}

void TnaImageProcessingInterface::OnRotate180()
{
    Change([](TnaImageProcessingManager& m) { m.Rotate180(); });
}
void TnaImageProcessingInterface::OnRotateMinus90()
{
    Change([](TnaImageProcessingManager& m) { m.RotateLeft(); });
}
void TnaImageProcessingInterface::OnRotatePlus90()
{
    Change([](TnaImageProcessingManager& m) { m.RotateRight(); });
}
void TnaImageProcessingInterface::OnFlipHorizontal()
{
    Change([](TnaImageProcessingManager& m) { m.FlipHorizontal(); });
}
void TnaImageProcessingInterface::OnFlipVertical()
{
    Change([](TnaImageProcessingManager& m) { m.FlipVertical(); });
}
void TnaImageProcessingInterface::OnResetOrientation()
{
    Change([](TnaImageProcessingManager& m) { m.ResetOrientation(); });
}
void TnaImageProcessingInterface::OnPan(std::int32_t dx, std::int32_t dy)
{
    // Both offsets change sign on the way to the manager: a drag of dx 10, dy -4 becomes Pan(-10,
    // 4).
    Change([&](TnaImageProcessingManager& m) { m.Pan(-dx, -dy); });
}
