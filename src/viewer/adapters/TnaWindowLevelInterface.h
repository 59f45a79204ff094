#pragma once
// Binds the window/level window and the canvas's window/level drag to the
// shown series' window/level manager.

#include <cstdint>

#include "platform/Lifetime.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TnaWindowLevelManager;
class TanIWindowLevel;

class TnaWindowLevelInterface : public TiaToolsInterface {
public:
    void SetManager(TnaWindowLevelManager* manager);
    TnaWindowLevelManager* GetWindowLevelManager() const { return FWindowLevel; }
    void Activate(bool on) override;
    // Also empties the drag event on the canvas manager held before (null:
    // let go of the canvas manager).
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;
    // Enabled state and, when the image has a window/level, its values.
    void PushState();

    void OnWindow(std::int32_t width);
    void OnLevel(std::int32_t level);
    void OnPreset(std::int32_t index);
    void OnReset();
    // Vertical movement changes the window, horizontal the level; the steps
    // scale with the image's Bits Stored and the primary screen's size.
    void OnDrag(std::int32_t first, std::int32_t second);

    // The divisor of the drag steps for a Bits Stored value (1 outside 8-16).
    static double DragFactor(std::int32_t bitsStored);
    // The new value after a drag step: current + step, where the step is
    // movement x 2^bitsStored / (screen x factor) rounded to single
    // precision; the sum is kept in the int range and truncated toward zero.
    static std::int32_t DragValue(std::int32_t current, std::int32_t movement, std::int32_t bitsStored,
                                  std::int32_t screen);

private:
    platform::Lifetime FLife;
    TanIWindowLevel* Ui() const;
    void ClearEvents();
    void PushValues();
    void Changed();
    // Shows the canvases just repainted: the page with apply to all, else
    // the framed one.
    void ShowRepaintedCanvases();

    TnaWindowLevelManager* FWindowLevel = nullptr;
};
