#pragma once
// The viewport's magnifier adapter: binds the magnifier window (factor, size,
// optimization) and the canvas manager's magnifier mouse events to the
// magnifier manager of the shown series. Mouse-down shows the lens at the
// mouse, a move moves it, mouse-up hides it. The canvas events stay bound
// while the viewport's tools are deactivated; the window's events do not.

#include <cstdint>

#include "viewer/adapters/TiaToolsInterface.h"

class TnaMagnifierManagerBasis;
class TanIMagnifier;

class TnaMagnifierInterface : public TiaToolsInterface {
public:
    TnaMagnifierInterface() = default;
    // Lets go of the window's and the canvas manager's events.
    ~TnaMagnifierInterface() override;
    void SetManager(TnaMagnifierManagerBasis* manager);
    TnaMagnifierManagerBasis* GetMagnifierManager() const { return FMagnifierManager; }
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;
    void Activate(bool on) override;
    // The lens's factor (truncated), optimization and size (plus 10, so that
    // the rounded sides 100, 144 and 200 select the choices 100, 150 and 200)
    // to the window.
    void PushState();

    void OnFactor(std::int32_t factor);
    void OnSize(std::int32_t size);
    void OnOptimization(bool on);
    void OnMouseDown(std::int32_t x, std::int32_t y);
    void OnMouseMove(std::int32_t x, std::int32_t y);
    void OnMouseUp();

private:
    TanIMagnifier* Window() const;
    void ClearCanvasEvents();
    void TakeLensImage();

    TnaMagnifierManagerBasis* FMagnifierManager = nullptr;
    bool FActive = false;
};
