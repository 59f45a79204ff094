/*
 * Passes measurement commands from the window and mouse drags from the canvas to a measurement
 * manager, and shows the manager's state in the window. A drag begins in OnMouseDown, which saves
 * and hides the screen cursor, and ends in OnMouseUp; moves outside it are ignored. A new manager,
 * a new canvas manager, switching off and destruction can each cut a drag short, so they call
 * EndPress to bring the cursor back.
 */
#include "viewer/adapters/TnaMeasurementInterface.h"

#include "display/canvas/TabCanvasManagerProcess.h"
#include "platform/gui/PlatformControls.h"
#include "viewer/TnaToolsManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

namespace {

void RestoreCursor(std::int32_t saved)
{
    // The cursor may already have been hidden before the press, in which case it has to be hidden
    // again and not set to a shape.
    if (saved == platform::PlatformCursor::Default)
        platform::PlatformControl::RestoreScreenCursor();
    else if (saved == platform::PlatformCursor::None)
        platform::PlatformControl::HideScreenCursor();
    else
        platform::PlatformControl::SetScreenCursor(saved);
}

}  // namespace

// Destruction in mid-drag would otherwise leave the screen cursor hidden.
TnaMeasurementInterface::~TnaMeasurementInterface() { EndPress(); }

TanIMeasurement* TnaMeasurementInterface::Ui() const
{
    return FUserInterface ? FUserInterface->GetMeasurement() : nullptr;
}

void TnaMeasurementInterface::SetManager(TnaMeasurementManager* manager)
{
    // Ends the drag begun on the old manager. Its later moves and mouse-up are then ignored, so
    // the new manager does not receive the rest of a drag it did not see begin.
    EndPress();
    FMeasurement = manager;
    FManager = manager;
}

void TnaMeasurementInterface::ClearCanvasEvents(TabCanvasManagerBasis* canvasManager)
{
    if (auto* events = dynamic_cast<TabCanvasManagerProcess*>(canvasManager)) {
        events->OnMeasureDown = nullptr;
        events->OnMeasureMove = nullptr;
        events->OnMeasureUp = nullptr;
    }
}

void TnaMeasurementInterface::FillCanvasEvents()
{
    if (auto* events = dynamic_cast<TabCanvasManagerProcess*>(FCanvasManager)) {
        events->OnMeasureDown = [this](std::int32_t x, std::int32_t y) { OnMouseDown(x, y); };
        events->OnMeasureMove = [this](std::int32_t dx, std::int32_t dy) { OnMouseMove(dx, dy); };
        events->OnMeasureUp = [this] { OnMouseUp(); };
    }
}

void TnaMeasurementInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    EndPress();
    // Needs the old pointer, so it comes before the assignment. The new events are filled whether
    // or not the adapter is active; without a measurement manager the handlers return at once.
    ClearCanvasEvents(FCanvasManager);
    FCanvasManager = canvasManager;
    FillCanvasEvents();
}

void TnaMeasurementInterface::Activate(bool on)
{
    // Off, the drag's mouse-up no longer reaches this adapter.
    if (!on) EndPress();
    if (TanIMeasurement* ui = Ui()) {
        ui->OnMonochrome.Clear();
        ui->OnCalibrate.Clear();
        ui->OnTool.Clear();
        ui->OnDeleteLast.Clear();
        ui->OnClearActive.Clear();
        ui->OnClearAll.Clear();
    }
    // Kept outside the window tests: the canvas events are emptied and filled even when there is
    // no measurement window.
    ClearCanvasEvents(FCanvasManager);
    if (!on || !FMeasurement) return;
    if (TanIMeasurement* ui = Ui()) {
        ui->OnMonochrome = FLife.Guard([this](bool b) { OnMonochrome(b); });
        ui->OnCalibrate = FLife.Guard([this](float length, const std::string& unit) { OnCalibrate(length, unit); });
        ui->OnTool = FLife.Guard([this](std::int32_t code) { OnTool(code); });
        ui->OnDeleteLast = FLife.Guard([this] { OnDeleteLast(); });
        ui->OnClearActive = FLife.Guard([this] { OnClearActive(); });
        ui->OnClearAll = FLife.Guard([this] { OnClearAll(); });
    }
    FillCanvasEvents();
}

void TnaMeasurementInterface::PushState()
{
    TanIMeasurement* ui = Ui();
    if (!ui || !FMeasurement) return;
    // Delete-last and clear-active share one test, while clear-all asks about every image. With
    // shapes on another image only, just clear-all is enabled.
    ui->SetDeleteLastEnabled(FMeasurement->HasShapes());
    ui->SetClearActiveEnabled(FMeasurement->HasShapes());
    ui->SetClearAllEnabled(FMeasurement->HasShapesOnAnyImage());
    ui->SetPixelsValueEnabled(FMeasurement->IsMonochromeImage());
    ui->SetCalibrationVisible(FMeasurement->IsLineSelected());
    ui->SetMonochrome(FMeasurement->IsMonochrome());
}

void TnaMeasurementInterface::PushStateWithUnit()
{
    PushState();
    // Kept apart from PushState, which runs after deletions and mouse-ups and so leaves the unit
    // in the window alone.
    if (TanIMeasurement* ui = Ui(); ui && FMeasurement) ui->SetCalibrationUnit(FMeasurement->GetUnitName());
}

void TnaMeasurementInterface::OnMonochrome(bool on)
{
    if (!FMeasurement) return;
    FireBeforeChange();
    FMeasurement->SetMonochrome(on);
    // Read back from the manager, so the window shows the state it holds and not the one asked
    // for.
    if (TanIMeasurement* ui = Ui()) ui->SetMonochrome(FMeasurement->IsMonochrome());
}

void TnaMeasurementInterface::OnCalibrate(float length, const std::string& unit)
{
    if (!FMeasurement) return;
    FireBeforeChange();
    FMeasurement->Calibrate(true, length, unit);
}

void TnaMeasurementInterface::OnTool(std::int32_t code)
{
    if (!FMeasurement) return;
    FireBeforeChange();
    // Tool codes run 2 above the manager's kinds: code 5 sets kind 3, and kind 3 goes back to the
    // window as 5.
    FMeasurement->SetKind(code - 2);
    if (TanIMeasurement* ui = Ui()) ui->SetTool(FMeasurement->GetKind() + 2);
}

void TnaMeasurementInterface::OnDeleteLast()
{
    if (!FMeasurement) return;
    FireBeforeChange();
    FMeasurement->DeleteLast();
    // A deletion can remove the last shape, so the button states are worked out again.
    PushState();
}

void TnaMeasurementInterface::OnClearActive()
{
    if (!FMeasurement) return;
    FireBeforeChange();
    FMeasurement->ClearActive();
    PushState();
}

void TnaMeasurementInterface::OnClearAll()
{
    if (!FMeasurement) return;
    FireBeforeChange();
    FMeasurement->ClearAll();
    PushState();
}

void TnaMeasurementInterface::OnMouseDown(std::int32_t x, std::int32_t y)
{
    if (!FMeasurement) return;
    // Saved only on the first press. A second mouse-down without a mouse-up would save the hidden
    // cursor, and the end of the drag would then leave it hidden.
    if (!FPressed) FSavedCursor = platform::PlatformControl::GetScreenCursor();
    FPressed = true;
    platform::PlatformControl::HideScreenCursor();
    FireBeforeChange();
    FMeasurement->MouseDown(x, y);
}

void TnaMeasurementInterface::OnMouseMove(std::int32_t dx, std::int32_t dy)
{
    if (!FPressed || !FMeasurement) return;
    FireBeforeChange();
    FMeasurement->MouseMove(dx, dy);
}

void TnaMeasurementInterface::OnMouseUp()
{
    if (!FPressed || !FMeasurement) return;
    FireBeforeChange();
    FMeasurement->MouseUp();
    PushState();
    // Comes last, so IsPressed still answers true while the manager finishes the shape.
    EndPress();
}

void TnaMeasurementInterface::EndPress()
{
    // Without a press the saved value is the initial 0 or left from an earlier drag, so it must
    // not be restored. This also makes repeated calls harmless.
    if (!FPressed) return;
    FPressed = false;
    RestoreCursor(FSavedCursor);
}
