// Small helpers for tests drawing into canvas pictures.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gui/PlatformImage.h"

// A 24-bit picture filled with a pattern, so that any stray write shows.
inline platform::PlatformImage PatternImage(int w, int h)
{
    platform::PlatformImage image(w, h, 24);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < 3 * w; ++x) row[x] = std::uint8_t((x * 7 + y * 13) & 0x7F);
    }
    return image;
}

inline std::vector<std::uint8_t> Bytes(const platform::PlatformImage& image)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* row = image.ScanLine(y);
        out.insert(out.end(), row, row + 3 * image.Width());
    }
    return out;
}

// 0x00BBGGRR of a 24-bit pixel.
inline std::uint32_t PixelAt(const platform::PlatformImage& image, int x, int y)
{
    const std::uint8_t* p = image.ScanLine(y) + 3 * x;
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}
