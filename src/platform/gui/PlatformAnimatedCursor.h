// Animated cursor files (RIFF "ACON": "anih" header, optional "rate" and
// "seq " chunks, and a "LIST"/"fram" of icon or cursor images with hot
// spots), read with every length checked, and installed as a numbered screen
// cursor that plays its steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PlatformAniFrame {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t HotX = 0;
    std::int32_t HotY = 0;
    // 0xAARRGGBB, row by row from the top.
    std::vector<std::uint32_t> Pixels;
};

struct PlatformAniCursor {
    std::vector<PlatformAniFrame> Frames;
    // Frame index and duration (1/60 s) of each step, in playing order.
    std::vector<std::uint32_t> StepFrames;
    std::vector<std::uint32_t> StepJiffies;
};

class PlatformAnimatedCursor {
public:
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;
    static constexpr std::uint32_t kMaxSteps = 256;
    static constexpr std::uint32_t kMaxFrames = 256;
    static constexpr std::int32_t kMaxSide = 256;

    // The cursor in the bytes; nothing, with the reason in `error`, for bytes
    // that break the format or its limits.
    static std::optional<PlatformAniCursor> Parse(const std::uint8_t* data, std::size_t size, std::string& error);
    static std::optional<PlatformAniCursor> Load(const std::string& path, std::string& error);
    // Reads the file and installs it as cursor `number`; a missing or refused
    // file installs the platform's busy cursor instead, and the reason is
    // logged once per number. True when the file's cursor was installed.
    static bool Install(std::int32_t number, const std::string& path);
    // The cursor installed under the number by Install (null when none).
    static const PlatformAniCursor* Installed(std::int32_t number);
};

}  // namespace platform
