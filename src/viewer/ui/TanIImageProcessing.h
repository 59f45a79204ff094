/*
 * The setters show the current zoom, rotation, invert and partner-mark state, while the events
 * report what the user asks for, each orientation change having an event of its own without
 * arguments.
 */
#pragma once
// Zoom, rotation, invert and partner marks.

#include <cstdint>

#include "viewer/ui/UiEvent.h"

class TanIImageProcessing {
public:
    virtual void SetZoom(float zoom) = 0;
    virtual void SetFixedZoom(std::int32_t mode) = 0;
    virtual void SetInvertDown(bool down) = 0;
    virtual void SetRotationEnabled(bool enabled) = 0;
    virtual void SetLungCadDown(bool down) = 0;
    virtual void SetLungCadEnabled(bool enabled) = 0;

    UiEvent<std::int32_t, std::int32_t> OnPan;
    UiEvent<float> OnZoom;
    UiEvent<std::int32_t> OnFixedZoom;
    // For example, a vertical drag of 200 arrives here as 0.2.
    UiEvent<float> OnZoomDrag;  // vertical drag x 0.001
    UiEvent<> OnRotate180;
    UiEvent<> OnRotateMinus90;
    UiEvent<> OnRotatePlus90;
    UiEvent<> OnFlipHorizontal;
    UiEvent<> OnFlipVertical;
    UiEvent<> OnResetOrientation;
    UiEvent<bool> OnInvert;
    UiEvent<bool> OnLungCad;

protected:
    ~TanIImageProcessing() = default;
};
