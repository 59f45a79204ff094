#pragma once
// Canvas managers holding canvases of one kind: 1 ordinary, 2 MPR,
// 3 localizer. They set the tool mode of every canvas, frame the active one
// and forward every canvas's tool events through their own.

#include "display/canvas/TabCanvasManagerBasis.h"
#include "display/canvas/TnaToolEvents.h"

class TabCanvasManagerProcess : public TabCanvasManagerBasis, public TnaToolEvents {
public:
    TabCanvasManagerProcess(platform::PlatformControl* owner, std::int32_t count, std::int32_t kind, std::int32_t slot,
                            const std::string& folder = std::string());
    ~TabCanvasManagerProcess() override;

    std::int32_t GetCanvasKind() const { return FKind; }
    void SetPopupMenu(platform::PlatformPopupMenu* menu);
    void SetToolMode(std::int32_t mode);
    std::int32_t GetToolMode() const { return FToolMode; }
    void SetActiveCanvas(std::int32_t i);
    std::int32_t GetActiveCanvas() const { return FActiveCanvas; }
    void SetNavigatorSpeed(std::int32_t n);
    TabCanvasProcess* GetCanvasProcess(std::int32_t i) const { return FCanvases[std::size_t(i)].get(); }


protected:
    std::int32_t FKind;
    std::int32_t FToolMode = 0;
    std::int32_t FActiveCanvas = 0;
    std::int32_t FNavigatorSpeed = 0;
};

class TabCanvasManagerUsual : public TabCanvasManagerProcess {
public:
    TabCanvasManagerUsual(platform::PlatformControl* owner, std::int32_t count, std::int32_t slot,
                          const std::string& folder = std::string())
        : TabCanvasManagerProcess(owner, count, 1, slot, folder)
    {
    }
};
