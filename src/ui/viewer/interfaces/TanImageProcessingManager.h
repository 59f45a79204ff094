#pragma once
// Zoom, rotation, invert and partner marks: the tool bar's and the pop-up's
// buttons and items, the zoom and rotation windows, and the rotation
// dispatcher they share.

#include "viewer/ui/TanIImageProcessing.h"

class TanImageProcessingManager : public TanIImageProcessing {
public:
    void SetZoom(float zoom) override;
    void SetFixedZoom(std::int32_t mode) override;
    void SetInvertDown(bool down) override;
    void SetRotationEnabled(bool enabled) override;
    void SetLungCadDown(bool down) override;
    void SetLungCadEnabled(bool enabled) override;
    // Rotation codes: 1 rotate 180, 2 -90, 3 +90, 4 flip vertical,
    // 5 flip horizontal, 6 reset; others fire nothing.
    void Rotate(std::int32_t code);
    void Bind();
};
