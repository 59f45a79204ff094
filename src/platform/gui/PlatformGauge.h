// A horizontal progress gauge: a bar filled from the left in the fore colour
// on the back colour, with the percentage written over it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformGauge : public PlatformControl {
public:
    explicit PlatformGauge(PlatformControl* parent);
    // Colours 0x00BBGGRR.
    void SetColors(std::uint32_t fore, std::uint32_t back);
    void SetFont(const std::string& family, std::int32_t pointSize, bool bold, std::uint32_t colour);
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    // Clamped to the range.
    void SetPosition(std::int32_t position);
    std::int32_t GetPosition() const;
    std::int32_t GetMinimum() const;
    std::int32_t GetMaximum() const;

private:
    void Restyle();
    std::uint32_t FFore = 0x800000;
    std::uint32_t FBack = 0xC0C0C0;
    std::uint32_t FFontColour = 0;
};

}  // namespace platform
