/*
 * Passes zoom changes between the image-processing window, the canvas drag and the zoom manager.
 * Input from the window or the drag calls FireBeforeChange, updates the manager, shows the
 * manager's resulting value in the window and ends with FireChanged. A manager has to be set
 * before Activate(true), which otherwise leaves the window's events empty.
 */
#include "viewer/adapters/TnaZoomInterface.h"

#include "display/canvas/TabCanvasManagerProcess.h"
#include "viewer/TnaToolsManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TanIImageProcessing* TnaZoomInterface::Ui() const
{
    return FUserInterface ? FUserInterface->GetImageProcessing() : nullptr;
}

void TnaZoomInterface::SetManager(TnaZoomManager* manager)
{
    // The manager being let go must stop reporting here, or its changes would still refresh the
    // window.
    if (FZoom && FZoom != manager) FZoom->OnZoomChanged = nullptr;
    FZoom = manager;
    FManager = manager;
    if (FZoom) FZoom->OnZoomChanged = FLife.Guard([this] { OnZoomChanged(); });
}

void TnaZoomInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    if (auto* old = dynamic_cast<TabCanvasManagerProcess*>(FCanvasManager)) old->OnZoomDrag = nullptr;
    FCanvasManager = canvasManager;
    if (auto* events = dynamic_cast<TabCanvasManagerProcess*>(canvasManager))
        events->OnZoomDrag = [this](float delta) { OnZoomDrag(delta); };
}

void TnaZoomInterface::Activate(bool on)
{
    TanIImageProcessing* ui = Ui();
    if (!ui) return;
    // Emptied before the check below, so switching off, or on without a manager, leaves no handler
    // behind.
    ui->OnZoom.Clear();
    ui->OnFixedZoom.Clear();
    ui->OnZoomDrag.Clear();
    if (!on || !FZoom) return;
    ui->OnZoom = FLife.Guard([this](float z) { OnZoom(z); });
    ui->OnFixedZoom = FLife.Guard([this](std::int32_t mode) { OnFixedZoom(mode); });
    PushState();
}

void TnaZoomInterface::PushState()
{
    TanIImageProcessing* ui = Ui();
    if (!ui || !FZoom) return;
    ui->SetZoom(FZoom->GetZoom());
    ui->SetFixedZoom(FZoom->GetFixedZoom());
}

void TnaZoomInterface::OnZoom(float zoom)
{
    if (!FZoom) return;
    FireBeforeChange();
    FZoom->SetZoom(zoom);
    FZoom->SetFixedZoom(0);
    if (TanIImageProcessing* ui = Ui()) {
        ui->SetFixedZoom(0);
        // Read back from the manager, so the window shows the value it really holds.
        ui->SetZoom(FZoom->GetZoom());
    }
    FireChanged(FZoom->IsApplyToAll());
}

void TnaZoomInterface::OnFixedZoom(std::int32_t mode)
{
    if (!FZoom) return;
    FireBeforeChange();
    FZoom->SetFixedZoom(mode);
    if (TanIImageProcessing* ui = Ui()) ui->SetFixedZoom(FZoom->GetFixedZoom());
    FireChanged(FZoom->IsApplyToAll());
}

void TnaZoomInterface::OnZoomDrag(float delta)
{
    if (!FZoom) return;
    FireBeforeChange();
    // Subtracting makes an upward drag enlarge: zoom 1.0 with delta -0.1 gives 1.1. Going through
    // OnZoom also ends a fixed zoom mode.
    OnZoom(FZoom->GetZoom() - delta);
}

void TnaZoomInterface::OnZoomChanged()
{
    if (TanIImageProcessing* ui = Ui(); ui && FZoom) ui->SetZoom(FZoom->GetZoom());
}
