#pragma once
// The sampling shared by every renderer: which source row and column each
// output pixel reads, and the bilinear blend of zoomed renders.
//
// Output row i (0 = the bottom row of the output) reads main-buffer row
// GetHeight - bottom + trunc(s x i) and output column j column
// left + trunc(s x j), s = 1 / zoom; the fractions weigh the next column to
// the right and the next row up. At the last column and the top row the edge
// sample stands in for the missing neighbour. Blends in 16-bit fixed point or
// in single precision may differ from the exact one by one unit.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct TnaSampleGrid {
    // Per output column: the two source columns and the weight of the second,
    // in fixed point and as a real.
    std::vector<std::int32_t> col0, col1;
    std::vector<std::int32_t> fx;
    std::vector<float> fxf;
    // Per output row likewise.
    std::vector<std::int32_t> row0, row1;
    std::vector<std::int32_t> fy;
    std::vector<float> fyf;

    static constexpr int kShift = 16;
    static constexpr std::int64_t kOne = std::int64_t(1) << kShift;

    // The exact position of output index k, as the reference computes it.
    static double Position(double s, std::int64_t k) { return s * double(k); }

    static void Axis(double s, std::int32_t count, std::int64_t origin, std::int64_t size, std::vector<std::int32_t>& a,
                     std::vector<std::int32_t>& b, std::vector<std::int32_t>& f, std::vector<float>& ff)
    {
        a.resize(std::size_t(count));
        b.resize(std::size_t(count));
        f.resize(std::size_t(count));
        ff.resize(std::size_t(count));
        for (std::int32_t k = 0; k < count; ++k) {
            double x = Position(s, k);
            double whole = std::floor(x);
            std::int64_t i = origin + std::int64_t(whole);
            std::int64_t w = std::int64_t((x - whole) * double(kOne));
            if (w >= kOne) w = kOne - 1;
            std::int64_t i0 = std::clamp<std::int64_t>(i, 0, size - 1);
            std::int64_t i1 = std::clamp<std::int64_t>(i + 1, 0, size - 1);
            a[std::size_t(k)] = std::int32_t(i0);
            b[std::size_t(k)] = std::int32_t(i1);
            f[std::size_t(k)] = std::int32_t(w);
            ff[std::size_t(k)] = float(x - whole);
        }
    }

    void Build(float zoom, std::int32_t left, std::int32_t rowOrigin, std::int32_t outW, std::int32_t outH,
               std::int32_t width, std::int32_t height)
    {
        double s = 1.0 / double(zoom);
        Build(s, s, left, rowOrigin, outW, outH, width, height);
    }

    // The same with the source steps per output column (sx) and row (sy).
    void Build(double sx, double sy, std::int32_t left, std::int32_t rowOrigin, std::int32_t outW,
               std::int32_t outH, std::int32_t width, std::int32_t height)
    {
        Axis(sx, outW, left, width, col0, col1, fx, fxf);
        Axis(sy, outH, rowOrigin, height, row0, row1, fy, fyf);
    }

    // The blend of four samples, truncated toward zero.
    static std::int32_t Blend(std::int64_t p00, std::int64_t p01, std::int64_t p10, std::int64_t p11, std::int64_t fx,
                              std::int64_t fy)
    {
        std::int64_t a = p00 * kOne + (p01 - p00) * fx;
        std::int64_t b = p10 * kOne + (p11 - p10) * fx;
        std::int64_t v = a * kOne + (b - a) * fy;
        return std::int32_t(v / (kOne * kOne));
    }
};
