#pragma once
// A slim slider: a black track with a raised thumb that the user drags to
// pick a position between a minimum and a maximum. Horizontal or vertical.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/PlatformControls.h"

class TiaIndicator : public platform::PlatformPanel {
public:
    explicit TiaIndicator(platform::PlatformControl* owner);
    ~TiaIndicator() override;

    void SetMaximum(float value);
    void SetPosition(float value);
    void SetThickness(std::int32_t value);
    void SetHorizontal(bool horizontal);

    float GetMinimum() const { return FMinimum; }
    float GetMaximum() const { return FMaximum; }
    float GetPosition() const { return FPosition; }
    std::int32_t GetThickness() const { return FThickness; }
    bool IsHorizontal() const { return FHorizontal; }
    bool IsDragging() const { return FDragging; }
    platform::PlatformPanel* GetThumb() const { return FThumb.get(); }

    std::function<void(std::int32_t)> OnChange;
    std::function<void()> OnThumbDown;

private:
    void PlaceThumb();

    std::unique_ptr<platform::PlatformPanel> FThumb;
    bool FDragging = false;
    float FMinimum = 0;
    float FMaximum = 100;
    float FPosition = 0;
    std::int32_t FThickness = 0;
    bool FHorizontal = false;
};
