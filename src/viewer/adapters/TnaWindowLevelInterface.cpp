/*
 * Carries window and level values between the window-level panel, the canvas drag and a
 * TnaWindowLevelManager. The panel's handlers share one sequence: before-change, manager call,
 * values read back into the panel, changed. A drag follows it too, with values computed by
 * DragValue from the movement, the bits stored and the screen size, and then repaints the canvases
 * itself. Activate binds the handlers only when the manager has a window level, and OnDrag tests
 * this again because SetCanvasManager binds the drag without asking.
 */
#include "viewer/adapters/TnaWindowLevelInterface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "display/canvas/TabCanvasManagerProcess.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformScreens.h"
#include "viewer/TnaToolsManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

namespace {

std::int32_t PrimaryScreenWidth()
{
    const std::vector<platform::PlatformMonitor> monitors = platform::PlatformScreens::Monitors();
    const std::int32_t primary = platform::PlatformScreens::PrimaryIndex();
    // The fallback of 1920 serves when the primary index is outside the list or the monitor
    // reports no width, so the drag still has a usable divisor.
    if (primary >= 0 && std::size_t(primary) < monitors.size() && monitors[std::size_t(primary)].Width > 0)
        return monitors[std::size_t(primary)].Width;
    return 1920;
}

}  // namespace

TanIWindowLevel* TnaWindowLevelInterface::Ui() const
{
    return FUserInterface ? FUserInterface->GetWindowLevel() : nullptr;
}

void TnaWindowLevelInterface::SetManager(TnaWindowLevelManager* manager)
{
    FWindowLevel = manager;
    FManager = manager;
}

void TnaWindowLevelInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager)
{
    if (auto* old = dynamic_cast<TabCanvasManagerProcess*>(FCanvasManager)) old->OnWindowLevelDrag = nullptr;
    FCanvasManager = canvasManager;
    if (auto* events = dynamic_cast<TabCanvasManagerProcess*>(canvasManager))
        events->OnWindowLevelDrag = [this](std::int32_t first, std::int32_t second) { OnDrag(first, second); };
}

void TnaWindowLevelInterface::ClearEvents()
{
    if (TanIWindowLevel* ui = Ui()) {
        ui->OnWindow.Clear();
        ui->OnLevel.Clear();
        ui->OnPreset.Clear();
        ui->OnReset.Clear();
    }
    if (auto* events = dynamic_cast<TabCanvasManagerProcess*>(FCanvasManager)) events->OnWindowLevelDrag = nullptr;
}

void TnaWindowLevelInterface::Activate(bool on)
{
    // Runs before the tests below, so each early return leaves the panel and the drag unbound.
    ClearEvents();
    TanIWindowLevel* ui = Ui();
    if (!FWindowLevel || !ui) return;
    const bool has = FWindowLevel->HasWindowLevel();
    // Set even when switching off, so the panel's enabled state follows the image and not the
    // adapter.
    ui->SetEnabled(has);
    if (!on || !has) return;
    ui->OnWindow = FLife.Guard([this](std::int32_t v) { OnWindow(v); });
    ui->OnLevel = FLife.Guard([this](std::int32_t v) { OnLevel(v); });
    ui->OnPreset = FLife.Guard([this](std::int32_t i) { OnPreset(i); });
    ui->OnReset = FLife.Guard([this] { OnReset(); });
    if (auto* events = dynamic_cast<TabCanvasManagerProcess*>(FCanvasManager))
        events->OnWindowLevelDrag = [this](std::int32_t first, std::int32_t second) { OnDrag(first, second); };
    PushValues();
    ui->SetPresets(FWindowLevel->GetModality(), FWindowLevel->GetPresetCount());
}

void TnaWindowLevelInterface::PushValues()
{
    TanIWindowLevel* ui = Ui();
    if (!ui || !FWindowLevel) return;
    ui->SetWindow(FWindowLevel->GetWindow());
    ui->SetLevel(FWindowLevel->GetLevel());
}

void TnaWindowLevelInterface::PushState()
{
    TanIWindowLevel* ui = Ui();
    if (!ui || !FWindowLevel) return;
    const bool has = FWindowLevel->HasWindowLevel();
    ui->SetEnabled(has);
    // Without a window level the panel is disabled and its old numbers are left standing.
    if (has) PushValues();
}

// Does not test FWindowLevel, so callers must have done so.
void TnaWindowLevelInterface::Changed() { FireChanged(FWindowLevel->IsApplyToAll()); }

void TnaWindowLevelInterface::OnWindow(std::int32_t width)
{
    if (!FWindowLevel) return;
    FireBeforeChange();
    FWindowLevel->SetWindow(width);
    // The manager's value is shown, which need not be the width asked for.
    if (TanIWindowLevel* ui = Ui()) ui->SetWindow(FWindowLevel->GetWindow());
    Changed();
}

void TnaWindowLevelInterface::OnLevel(std::int32_t level)
{
    if (!FWindowLevel) return;
    FireBeforeChange();
    FWindowLevel->SetLevel(level);
    if (TanIWindowLevel* ui = Ui()) ui->SetLevel(FWindowLevel->GetLevel());
    Changed();
}

void TnaWindowLevelInterface::OnPreset(std::int32_t index)
{
    if (!FWindowLevel) return;
    FireBeforeChange();
    FWindowLevel->SelectPreset(index);
    // A preset can alter both numbers, so both are read back.
    PushValues();
    Changed();
}

void TnaWindowLevelInterface::OnReset()
{
    if (!FWindowLevel) return;
    FireBeforeChange();
    FWindowLevel->Reset();
    PushValues();
    Changed();
}

double TnaWindowLevelInterface::DragFactor(std::int32_t bitsStored)
{
    // One divisor for each depth from 8 to 16 bits, indexed by bits - 8: 12 bits gives 1.0 and 16
    // bits gives 40.0. A larger factor makes the drag slower.
    static constexpr double kFactors[] = {1.0, 0.4, 0.45, 0.5, 1.0, 1.0, 1.0, 4.0, 40.0};
    if (bitsStored < 8 || bitsStored > 16) return 1.0;
    return kFactors[bitsStored - 8];
}

std::int32_t TnaWindowLevelInterface::DragValue(std::int32_t current, std::int32_t movement, std::int32_t bitsStored,
                                                std::int32_t screen)
{
    // Bits Stored beyond 64 is no real image; the cap keeps every step finite.
    const double range = std::ldexp(1.0, std::clamp(bitsStored, 0, 64));
    // At least 1, so a screen size of zero or less cannot divide by zero or turn the drag round.
    const double divisor = double(std::max(screen, 1)) * DragFactor(bitsStored);
    // With 12 bits and a screen of 1024, a movement of 10 gives 10 * 4096 / 1024 = 40, so 400
    // becomes 440. With 16 bits it gives 10 * 65536 / (1024 * 40) = 16.
    const float step = float(double(movement) * range / divisor);
    // Converting a double outside the range of int32 is undefined, so the sum is limited first.
    const double sum = std::clamp(double(current) + double(step), double(INT_MIN), double(INT_MAX));
    // Fractions are cut towards zero: 40.5 gives 40 and -10.6 gives -10.
    return std::int32_t(std::trunc(sum));
}

void TnaWindowLevelInterface::OnDrag(std::int32_t first, std::int32_t second)
{
    if (!FWindowLevel || !FWindowLevel->HasWindowLevel()) return;
    FireBeforeChange();
    const std::int32_t bits = FWindowLevel->GetBitsStored();
    // Each movement is added to the manager's present value, so the drag must deliver increments
    // and not the distance from its start. The first one scales by screen height, the second by
    // the primary screen's width.
    FWindowLevel->SetWindow(
        DragValue(FWindowLevel->GetWindow(), first, bits, platform::PlatformControl::ScreenHeight()));
    FWindowLevel->SetLevel(DragValue(FWindowLevel->GetLevel(), second, bits, PrimaryScreenWidth()));
    PushValues();
    Changed();
    // Follows Changed, so listeners have been told of the new values before the canvases are
    // repainted.
    ShowRepaintedCanvases();
}

void TnaWindowLevelInterface::ShowRepaintedCanvases()
{
    auto* canvases = dynamic_cast<TabCanvasManagerProcess*>(FCanvasManager);
    if (!canvases) return;
    // OnDrag has already tested FWindowLevel. Without apply-to-all only the active canvas is
    // repainted, and an active index outside the canvases repaints none.
    if (!FWindowLevel->IsApplyToAll()) {
        const std::int32_t active = canvases->GetActiveCanvas();
        if (active >= 0 && active < canvases->GetCanvasCount())
            canvases->GetCanvas(active)->GetImage()->RepaintNow();
        return;
    }
    for (std::int32_t i = 0; i < canvases->GetCanvasCount(); ++i) {
        TabCanvasBasis* canvas = canvases->GetCanvas(i);
        // Hidden canvases are skipped, which spares needless painting during a drag.
        if (canvas->IsVisible()) canvas->GetImage()->RepaintNow();
    }
}
