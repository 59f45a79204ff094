#pragma once
// The magnifier window (its factor and size controls are not part of the
// bare tool window yet) and the container's lens image.

#include "viewer/ui/TanIMagnifier.h"

class TanMagnifierManager : public TanIMagnifier {
public:
    void SetFactor(std::int32_t) override {}
    void SetSize(std::int32_t) override {}
    void SetOptimization(bool) override {}
    platform::PlatformImageView* GetLensImage() override;
    void Bind();
};
