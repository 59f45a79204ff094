#pragma once
// The magnifier window and the container's lens image.

#include "viewer/ui/TanIMagnifier.h"

class TanMagnifierManager : public TanIMagnifier {
public:
    void SetFactor(std::int32_t factor) override;
    void SetSize(std::int32_t size) override;
    void SetOptimization(bool on) override;
    platform::PlatformImageView* GetLensImage() override;
    void Bind();
};
