// The screens the program runs on: the colour depth of the active window's
// screen and the monitor list (entry n is monitor number n). Both can be
// replaced by fixed values, so that tests reach every depth and layout.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct PlatformMonitor {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const PlatformMonitor&, const PlatformMonitor&) = default;
};

class PlatformScreens {
public:
    // Bits per pixel of the active window's screen (the primary screen when
    // no window is active); 24 when no graphical session runs.
    static std::int32_t ActiveDepth();
    // The monitors in the order of the platform's screen list.
    static std::vector<PlatformMonitor> Monitors();
    // The index of the primary monitor in that list (0 when there is none).
    static std::int32_t PrimaryIndex();
    // The monitor holding the point (the first one when they overlap), else
    // the primary one; none when there is no monitor.
    static std::optional<PlatformMonitor> MonitorAt(std::int64_t x, std::int64_t y);

    // Fixed answers in place of the platform's; nothing restores it.
    static void SetFakeDepth(std::optional<std::int32_t> depth);
    static void SetFakeMonitors(std::optional<std::vector<PlatformMonitor>> monitors, std::int32_t primary = 0);
};

}  // namespace platform
