#pragma once
// The window/level window, its tool-bar button and the canvases' drag.

#include "viewer/ui/TanIWindowLevel.h"

class TanWindowLevelManager : public TanIWindowLevel {
public:
    void SetWindow(std::int32_t width) override;
    void SetLevel(std::int32_t level) override;
    void SetEnabled(bool enabled) override;
    void SetPresets(const std::string& modality, std::int32_t imagePresets) override;
    void Bind();
};
