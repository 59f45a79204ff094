// Colours of the patient list (0x00BBGGRR).
#pragma once

#include <cstdint>

#include "platform/gui/PlatformScreens.h"

namespace list_colours {

constexpr std::uint32_t kDesktop = 0x6B3A10;  // the row colour of patients
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::uint32_t kGray = 0x808080;
constexpr std::uint32_t kNavy = 0x800000;
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kLightOrange = 9491192;  // red 248, green 210, blue 144

// Study rows and layout-picture titles: light orange on screens of 24 or 32
// bits per pixel, silver on others.
inline std::uint32_t Accent()
{
    const std::int32_t depth = platform::PlatformScreens::ActiveDepth();
    return depth == 24 || depth == 32 ? kLightOrange : kSilver;
}

}  // namespace list_colours
