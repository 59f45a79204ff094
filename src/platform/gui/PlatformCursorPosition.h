// The mouse pointer's position on the desktop, in screen pixels. Tests put a
// fixed position in place of the platform's.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct PlatformScreenPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const PlatformScreenPoint&, const PlatformScreenPoint&) = default;
};

class PlatformCursorPosition {
public:
    // The pointer's global position (the fixed one while set).
    static PlatformScreenPoint Get();
    // A fixed answer in place of the platform's; std::nullopt restores it.
    static void SetFake(std::optional<PlatformScreenPoint> point);
    static bool IsFake();
};

}  // namespace platform
