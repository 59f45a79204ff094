/*
 * Converts Y, Cb, Cr samples into packed 32-bit pixels, from triplets or from three planes,
 * through the one formula in FromYBR. Samples flagged `rgb` are packed unchanged.
 */
#include "display/pixels/TnaYBRFullBuffer.h"

#include <algorithm>
#include <cmath>

namespace {
std::uint8_t Cut(double v)
{
    double t = std::trunc(v);
    return static_cast<std::uint8_t>(std::clamp(t, 0.0, 255.0));
}
}  // namespace

std::uint32_t TnaYBRFullBuffer::FromYBR(std::uint8_t y, std::uint8_t cb, std::uint8_t cr)
{
    // Chroma is centred on 128, so Cb = Cr = 128 gives a grey. Y 200, Cb 128, Cr 228 gives red
    // 340.2, cut to 255, green 128 and blue 200.
    const double Y = y, B = double(cb) - 128.0, R = double(cr) - 128.0;
    return Pixel(Cut(Y + 1.402 * R), Cut(Y - 0.34414 * B - 0.71414 * R), Cut(Y + 1.772 * B));
}

void TnaYBRFullBuffer::InterleavedTo32(const std::uint8_t* s, std::uint32_t* out, std::int64_t n, bool rgb) const
{
    if (rgb) {
        for (std::int64_t i = 0; i < n; ++i, s += 3) out[i] = Pixel(s[0], s[1], s[2]);
        return;
    }
    for (std::int64_t i = 0; i < n; ++i, s += 3) out[i] = FromYBR(s[0], s[1], s[2]);
}

void TnaYBRFullBuffer::PlanarTo32(const std::uint8_t* s, std::uint32_t* out, std::int64_t n, bool rgb) const
{
    const std::uint8_t* a = s;
    const std::uint8_t* b = s + n;
    const std::uint8_t* c = s + 2 * n;
    for (std::int64_t i = 0; i < n; ++i) out[i] = rgb ? Pixel(a[i], b[i], c[i]) : FromYBR(a[i], b[i], c[i]);
}
