/*
 * Hands each pixel's three samples to Pixel in stored order, whether interleaved or planar.
 */
#include "display/pixels/TnaRGBBuffer.h"

void TnaRGBBuffer::InterleavedTo32(const std::uint8_t* s, std::uint32_t* out, std::int64_t n, bool) const
{
    for (std::int64_t i = 0; i < n; ++i, s += 3) out[i] = Pixel(s[0], s[1], s[2]);
}

void TnaRGBBuffer::PlanarTo32(const std::uint8_t* s, std::uint32_t* out, std::int64_t n, bool) const
{
    // Planes hold n bytes each: with n = 4, pixel 1 reads bytes 1, 5 and 9.
    const std::uint8_t* r = s;
    const std::uint8_t* g = s + n;
    const std::uint8_t* b = s + 2 * n;
    for (std::int64_t i = 0; i < n; ++i) out[i] = Pixel(r[i], g[i], b[i]);
}
