#pragma once
// Where a render goes: the first row written (the bottom row of the picture),
// the byte distance to the next row up (negative for top-down images), the
// size in pixels and the pixel format.

#include <cstddef>
#include <cstdint>

enum class TnaPixelFormat {
    BGR24,   // blue, green, red
    BGRX32,  // blue, green, red, 255 (a 32-bit RGB screen image)
    Grey8,   // one grey level
};

struct TnaRenderSink {
    std::uint8_t* firstRow = nullptr;
    std::ptrdiff_t stride = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    TnaPixelFormat format = TnaPixelFormat::BGRX32;

    static int BytesPerPixel(TnaPixelFormat f) { return f == TnaPixelFormat::BGR24 ? 3 : f == TnaPixelFormat::BGRX32 ? 4 : 1; }
};
