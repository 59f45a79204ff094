#pragma once
// The window/level window (its edits and presets are not part of the bare
// tool window yet) and the tool bar's button.

#include "viewer/ui/TanIWindowLevel.h"

class TanWindowLevelManager : public TanIWindowLevel {
public:
    void SetWindow(std::int32_t) override {}
    void SetLevel(std::int32_t) override {}
    void SetEnabled(bool enabled) override;
    void SetPresets(const std::string&, std::int32_t) override {}
    void Bind();
};
