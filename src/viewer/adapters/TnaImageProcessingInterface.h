#pragma once
// Binds the rotation, flip, invert and partner-mark controls of the
// image-processing window and the canvas's pan drag to the shown series'
// image-processing manager.

#include <cstdint>

#include "platform/Lifetime.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TnaImageProcessingManager;
class TanIImageProcessing;

class TnaImageProcessingInterface : public TiaToolsInterface {
public:
    void SetManager(TnaImageProcessingManager* manager);
    TnaImageProcessingManager* GetImageProcessingManager() const { return FProcessing; }
    void Activate(bool on) override;
    // Also empties the pan event on the canvas manager held before.
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;
    void PushState();

    void OnInvert(bool on);
    void OnLungCad(bool on);
    void OnRotate180();
    void OnRotateMinus90();
    void OnRotatePlus90();
    void OnFlipHorizontal();
    void OnFlipVertical();
    void OnResetOrientation();
    // The image follows the mouse.
    void OnPan(std::int32_t dx, std::int32_t dy);

private:
    platform::Lifetime FLife;
    TanIImageProcessing* Ui() const;
    // Before-change, the manager call, changed.
    template <typename F>
    void Change(F call);

    TnaImageProcessingManager* FProcessing = nullptr;
};
