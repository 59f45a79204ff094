#pragma once
// Binds the zoom controls of the image-processing window and the canvas's
// zoom drag to the shown series' zoom manager.

#include <cstdint>

#include "platform/Lifetime.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TnaZoomManager;
class TanIImageProcessing;

class TnaZoomInterface : public TiaToolsInterface {
public:
    // Also fills the manager's zoom-changed event.
    void SetManager(TnaZoomManager* manager);
    TnaZoomManager* GetZoomManager() const { return FZoom; }
    void Activate(bool on) override;
    // Also empties the zoom-drag event on the canvas manager held before.
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;
    void PushState();

    // A typed zoom; it ends any fixed zoom mode.
    void OnZoom(float zoom);
    void OnFixedZoom(std::int32_t mode);
    // `delta` is the vertical drag x 0.001: upward (negative) enlarges.
    void OnZoomDrag(float delta);
    void OnZoomChanged();

private:
    platform::Lifetime FLife;
    TanIImageProcessing* Ui() const;

    TnaZoomManager* FZoom = nullptr;
};
