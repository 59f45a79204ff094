// A bitmap of 8-bit palette indices (with a colour table), of 24-bit
// blue-green-red pixels or of 32-bit blue-green-red-unused pixels (the form a
// window's picture holds), reached row by row. Rows run top-down and start on
// 4-byte boundaries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Colour table entries are 0xAARRGGBB.
using PlatformColorTable = std::vector<std::uint32_t>;

class PlatformImage {
public:
    PlatformImage();
    PlatformImage(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);
    ~PlatformImage();
    PlatformImage(const PlatformImage& other);
    PlatformImage& operator=(const PlatformImage& other);

    std::int32_t Width() const;
    std::int32_t Height() const;
    // 8, 24 or 32 (0 for an empty image that was never given a depth); any
    // other depth asked for gives 24.
    std::int32_t BitsPerPixel() const { return FBitsPerPixel; }
    std::int32_t BytesPerLine() const;

    // Keeps the pixels where the sizes overlap; new pixels are 0.
    void SetSize(std::int32_t width, std::int32_t height);
    // Changes the depth; pixels are converted (greys through the colour
    // table when going to 8 bits).
    void SetBitsPerPixel(std::int32_t bits);

    std::uint8_t* ScanLine(std::int32_t row);
    const std::uint8_t* ScanLine(std::int32_t row) const;

    PlatformColorTable ColorTable() const;
    void SetColorTable(const PlatformColorTable& table);
    bool HasColorTable() const;

    // A new image of the same depth and colour table holding the given area
    // (clipped to this image).
    PlatformImage Copy(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) const;
    // Writes an image of the same depth into this one at (left, top), byte
    // for byte, clipped to this image.
    void Paste(const PlatformImage& piece, std::int32_t left, std::int32_t top);

    struct Impl;
    Impl& Native() const { return *FImpl; }

private:
    std::unique_ptr<Impl> FImpl;
    std::int32_t FBitsPerPixel = 0;
};

}  // namespace platform
