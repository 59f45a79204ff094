/*
 * The setters show the window width, level and presets, while the events return typed values, a
 * preset number, a reset or a two-number drag.
 */
#pragma once
// The window/level window.

#include <cstdint>
#include <string>

#include "viewer/ui/UiEvent.h"

class TanIWindowLevel {
public:
    virtual void SetWindow(std::int32_t width) = 0;
    virtual void SetLevel(std::int32_t level) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetPresets(const std::string& modality, std::int32_t imagePresets) = 0;

    UiEvent<std::int32_t> OnWindow;
    UiEvent<std::int32_t> OnLevel;
    UiEvent<std::int32_t> OnPreset;
    UiEvent<> OnReset;
    UiEvent<std::int32_t, std::int32_t> OnDrag;

protected:
    ~TanIWindowLevel() = default;
};
