// The loading indicator of the patient-list tab frame: a grey strip with the
// translated "Loading :", the name of the record being loaded and a gauge.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformGauge.h"

class TPreselectFrameProgressBar : public platform::PlatformPanel {
public:
    static constexpr std::int32_t kWidth = 236;
    static constexpr std::int32_t kHeight = 32;

    explicit TPreselectFrameProgressBar(platform::PlatformControl* parent);
    ~TPreselectFrameProgressBar() override;

    std::unique_ptr<platform::PlatformGauge> ProgressBar;
    std::unique_ptr<platform::PlatformLabel> lblPatientName;
    std::unique_ptr<platform::PlatformLabel> Label1;
};
