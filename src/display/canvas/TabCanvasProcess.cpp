/*
 * Translates the base canvas's press, move and release callbacks into tool events. The current
 * mode picks the branch in all three handlers, so a drag reads as one gesture only while the mode
 * stays the same. Down prepares the cursor or the starting row, Move reports the movement, and Up
 * puts the tool's cursor back and ends lens and measurement drags.
 */
#include "display/canvas/TabCanvasProcess.h"

#include "platform/gui/PlatformCursors.h"

using platform::PlatformControl;

TabCanvasProcess::TabCanvasProcess(platform::PlatformControl* owner, std::int32_t index)
    : TabCanvasBasis(owner), FIndex(index)
{
    OnCanvasMouseDown = [this](std::int32_t x, std::int32_t y, std::int32_t ox, std::int32_t oy) { Down(x, y, ox, oy); };
    OnCanvasMouseMove = [this](std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, std::int32_t ox,
                               std::int32_t oy) { Move(x, y, dx, dy, ox, oy); };
    OnCanvasMouseUp = [this] { Up(); };
    // The mode starts at -1, so this call passes the equality test in SetToolMode and sets the
    // default cursor.
    SetToolMode(0);
}

void TabCanvasProcess::SetToolMode(std::int32_t mode)
{
    if (mode == FToolMode) return;
    FToolMode = mode;
    switch (mode) {
    case 0: SetCursor(platform::PlatformCursor::Default); break;
    case 1: SetCursor(kPoint); break;
    case 2: SetCursor(kMagnify); break;
    case 3: case 4: case 5: case 6: SetCursor(kMeasurement); break;
    case 7: SetCursor(kWindowLevel); break;
    case 8: SetCursor(kZoom); break;
    case 9: SetCursor(kClipboard); break;
    case 10: SetCursor(kStackNavigator); break;
    // An unlisted mode is stored but keeps the cursor of the mode before it.
    default: break;
    }
}

void TabCanvasProcess::Down(std::int32_t x, std::int32_t y, std::int32_t offsetX, std::int32_t offsetY)
{
    if (OnActivate) OnActivate(FIndex);
    // The offsets are subtracted to get image coordinates; when either is zero or less, the press
    // counts as off the image and starts neither lens nor measurement.
    const bool onImage = offsetX > 0 && offsetY > 0;
    switch (FToolMode) {
    case 1:
        PlatformControl::SetScreenCursor(kMove);
        SetCursor(kMove);
        break;
    case 2:
        if (!onImage) break;
        PlatformControl::HideScreenCursor();
        SetCursor(platform::PlatformCursor::None);
        if (OnMagnifierDown) OnMagnifierDown(x - offsetX, y - offsetY);
        break;
    case 3: case 4: case 5: case 6:
        if (!onImage) break;
        SetCursor(platform::PlatformCursor::None);
        if (OnMeasureDown) OnMeasureDown(x - offsetX, y - offsetY);
        break;
    case 10: FStackStartY = y; break;
    default: break;
    }
}

void TabCanvasProcess::Move(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, std::int32_t offsetX,
                            std::int32_t offsetY)
{
    const bool onImage = offsetX > 0 && offsetY > 0;
    switch (FToolMode) {
    case 1:
        if (OnPan) OnPan(dx, dy);
        break;
    case 2:
        if (onImage && OnMagnifierMove) OnMagnifierMove(x - offsetX, y - offsetY);
        break;
    case 3: case 4: case 5: case 6:
        if (onImage && OnMeasureMove) OnMeasureMove(dx, dy);
        break;
    case 7:
        // The vertical movement goes first here, unlike in OnPan.
        if (OnWindowLevelDrag) OnWindowLevelDrag(dy, dx);
        break;
    case 8:
        // A drag of 100 pixels at the initial factor of 0.001 reports 0.1.
        if (OnZoomDrag) OnZoomDrag(float(dy) * FZoomPerPixel);
        break;
    case 10: {
        const std::int32_t height = PlatformControl::ScreenHeight();
        // With a screen height of 1000 and a speed of 50, 10 pixels give 10 * 50 * 2 / 1000 = 1
        // step. The product is 64-bit because a high speed could overflow 32 bits. A speed of 0
        // never steps.
        const std::int64_t product = std::int64_t(y - FStackStartY) * FNavigatorSpeed * 2;
        const std::int32_t steps = height > 0 ? std::int32_t(product / height) : 0;
        // The starting row stays put until a whole step is reached, so slow movement adds up
        // instead of being rounded away at every call.
        if (steps == 0) break;
        FStackStartY = y;
        if (OnStackStep) OnStackStep(steps);
        break;
    }
    default: break;
    }
}

void TabCanvasProcess::Up()
{
    switch (FToolMode) {
    case 1:
        PlatformControl::RestoreScreenCursor();
        SetCursor(kPoint);
        break;
    case 2:
        PlatformControl::RestoreScreenCursor();
        SetCursor(kMagnify);
        if (OnMagnifierUp) OnMagnifierUp();
        break;
    case 3: case 4: case 5: case 6:
        SetCursor(kMeasurement);
        if (OnMeasureUp) OnMeasureUp();
        break;
    // The other modes changed no cursor on the press, so there is nothing to put back.
    default: break;
    }
}
