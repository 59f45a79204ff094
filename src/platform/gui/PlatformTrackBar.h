// A horizontal track bar with ticks below. Setting the position from the
// program fires nothing; a move by the user fires OnChange with the new
// position.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformTrackBar : public PlatformControl {
public:
    explicit PlatformTrackBar(PlatformControl* parent);
    ~PlatformTrackBar() override;
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    void SetPageSize(std::int32_t page);
    void SetTickFrequency(std::int32_t frequency);
    // Clamped to the range.
    void SetPosition(std::int32_t position);
    std::int32_t GetPosition() const;
    std::int32_t GetMinimum() const;
    std::int32_t GetMaximum() const;
    // The user's move of the thumb.
    void UserMove(std::int32_t position);

    std::function<void(std::int32_t position)> OnChange;
};

}  // namespace platform
