#pragma once
// A named flat button of a tool window, placed and captioned.

#include <cstdint>
#include <memory>

#include "platform/gui/PlatformToolButton.h"

std::unique_ptr<platform::PlatformToolButton> MakeToolButton(platform::PlatformControl* parent, const char* name,
                                                             std::int32_t x, std::int32_t y, std::int32_t width,
                                                             std::int32_t height, const char* caption);
