// The program's numbered screen cursors. Number 26 is the busy cursor
// installed by the MPR loading window; animated cursor files are not read
// here, the platform's busy cursor stands in for them.
#pragma once

#include <cstdint>

namespace platform {

enum class PlatformCursorShape { Arrow, Busy };

class PlatformCursors {
public:
    static constexpr std::int32_t kBusyCursor = 26;

    static void Install(std::int32_t number, PlatformCursorShape shape);
    // The installed shape; the arrow for a number nothing was installed under.
    static PlatformCursorShape Get(std::int32_t number);
};

}  // namespace platform
