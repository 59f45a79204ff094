#pragma once
// The output format of every rendered image, fixed by the screen: 24-bit
// blue-green-red pixels on a screen of 24 or 32 bits per pixel, else 8-bit
// greys (shown through a grey colour table).

#include <cstdint>

class TnaDisplayTools {
public:
    // Reads the depth of the active window's screen.
    void Detect();
    std::int32_t GetBitsPerPixel() const { return FBitsPerPixel; }
    std::int32_t GetBytesPerPixel() const { return FBytesPerPixel; }

private:
    std::int32_t FBitsPerPixel = -1;
    std::int32_t FBytesPerPixel = -1;
};
