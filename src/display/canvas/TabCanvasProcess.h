#pragma once
// A canvas that turns left-button drags into tool events by its tool mode:
// 0 none, 1 pan, 2 magnifying lens, 3-6 measurements, 7 window/level,
// 8 zoom, 9 clipboard, 10 stack navigation. Every press first fires
// OnActivate with the canvas's index.

#include "display/canvas/TabCanvasBasis.h"
#include "display/canvas/TnaToolEvents.h"

class TabCanvasProcess : public TabCanvasBasis, public TnaToolEvents {
public:
    // Tool cursor numbers.
    static constexpr std::int32_t kPoint = 17, kMove = 18, kMagnify = 19, kMeasurement = 20, kWindowLevel = 21,
                                  kWindowLevelNo = 22, kZoom = 23, kClipboard = 24, kStackNavigator = 25;

    TabCanvasProcess(platform::PlatformControl* owner, std::int32_t index);

    std::int32_t GetIndex() const { return FIndex; }
    void SetNavigatorSpeed(std::int32_t speed) { FNavigatorSpeed = speed; }
    std::int32_t GetNavigatorSpeed() const { return FNavigatorSpeed; }
    void SetToolMode(std::int32_t mode);
    std::int32_t GetToolMode() const { return FToolMode; }

    std::function<void(std::int32_t index)> OnActivate;

protected:
    void Down(std::int32_t x, std::int32_t y, std::int32_t offsetX, std::int32_t offsetY);
    void Move(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, std::int32_t offsetX, std::int32_t offsetY);
    void Up();

    std::int32_t FToolMode = -1;
    float FZoomPerPixel = 0.001f;
    std::int32_t FStackStartY = 0;
    std::int32_t FIndex;
    std::int32_t FNavigatorSpeed = 0;
};

class TabCanvasProcessUsual : public TabCanvasProcess {
public:
    using TabCanvasProcess::TabCanvasProcess;
};

class TabCanvasProcessLocalizer : public TabCanvasProcess {
public:
    using TabCanvasProcess::TabCanvasProcess;
};
