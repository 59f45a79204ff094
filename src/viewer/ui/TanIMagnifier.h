/*
 * Magnifier settings go out through the setters and come back through the events, with the mouse
 * events delivering the pointer as two integers.
 */
#pragma once
// The magnifier window and the lens image of the canvas container.

#include <cstdint>

#include "viewer/ui/UiEvent.h"

namespace platform {
class PlatformImageView;
}

class TanIMagnifier {
public:
    virtual void SetFactor(std::int32_t factor) = 0;
    virtual void SetSize(std::int32_t size) = 0;
    virtual void SetOptimization(bool on) = 0;
    virtual platform::PlatformImageView* GetLensImage() = 0;

    UiEvent<std::int32_t> OnFactor;
    UiEvent<std::int32_t> OnSize;
    UiEvent<bool> OnOptimization;
    UiEvent<std::int32_t, std::int32_t> OnMouseDown;
    UiEvent<std::int32_t, std::int32_t> OnMouseMove;
    // Carries no coordinates, so a handler that needs the last point must keep it from OnMouseDown
    // or OnMouseMove.
    UiEvent<> OnMouseUp;

protected:
    ~TanIMagnifier() = default;
};
