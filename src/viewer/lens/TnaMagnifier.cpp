/*
 * Computes the lens picture in three stages: a canvas point becomes a source origin, the source
 * window there is resampled bilinearly into FOutput, and Paint copies that into FPicture. Start
 * and Move set the origin and the lens position, then Redraw clamps the origin and draws.
 * Monochrome frames go through a grey table built afresh for each render, while colour frames are
 * interpolated channel by channel. FX and FY count from the frame's top-left corner although its
 * rows are stored bottom-up, so the renderers turn FY into a bottom-based row first.
 */
#include "viewer/lens/TnaMagnifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A double cut to the int range (not a number gives 0) and truncated.
std::int32_t TruncToInt(double v)
{
    // The limits are tested before the cast because converting an out-of-range or not-a-number
    // double to an integer is undefined in C++.
    if (std::isnan(v)) return 0;
    if (v <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

// Takes a 64-bit sum, so that centre plus or minus half the width can be formed without overflow
// before it is cut to the int range.
std::int32_t ClampToInt(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

bool IsSigned(TnaMagnifierElement e) { return e == TnaMagnifierElement::S8 || e == TnaMagnifierElement::S16; }

// Bits Stored as the element can hold it.
std::int32_t ElementBits(const TnaMagnifierView& v)
{
    const std::int32_t room =
        (v.element == TnaMagnifierElement::U8 || v.element == TnaMagnifierElement::S8) ? 8 : 16;
    // Keeps the shifts below valid whatever Bits Stored says: 0 becomes 1, and 12 on an 8-bit
    // element becomes 8.
    return std::clamp(v.bitsStored, 1, room);
}

// The values the frame's samples can hold.
std::int32_t StoredMinimum(const TnaMagnifierView& v)
{
    // Two's complement range: 12 bits signed give -2048 to 2047, 12 bits unsigned give 0 to 4095.
    return IsSigned(v.element) ? -(std::int32_t(1) << (ElementBits(v) - 1)) : 0;
}

std::int32_t StoredMaximum(const TnaMagnifierView& v)
{
    return IsSigned(v.element) ? (std::int32_t(1) << (ElementBits(v) - 1)) - 1
                               : (std::int32_t(1) << ElementBits(v)) - 1;
}

// The rescale slope used to turn window values into stored values: a slope
// that is not positive (absent, 0 or negative) counts as 1.
double Slope(const TnaMagnifierView& v) { return (v.slope > 0.0 && std::isfinite(v.slope)) ? v.slope : 1.0; }

double Intercept(const TnaMagnifierView& v)
{
    // An intercept of exactly -1 counts as 0 here, as does one that is not finite.
    return (v.intercept == -1.0 || !std::isfinite(v.intercept)) ? 0.0 : v.intercept;
}

// Readers of the sample at element index i of the frame.
struct U8Sample {
    const std::uint8_t* f;
    std::int32_t operator()(std::size_t i) const { return f[i]; }
};
struct S8Sample {
    const std::uint8_t* f;
    std::int32_t operator()(std::size_t i) const { return std::int8_t(f[i]); }
};
struct U16Sample {
    const std::uint8_t* f;
    // Built from single bytes, low byte first, so the frame pointer needs no 16-bit alignment.
    std::int32_t operator()(std::size_t i) const { return f[2 * i] | (f[2 * i + 1] << 8); }
};
struct S16Sample {
    const std::uint8_t* f;
    // The pass through 16 bits restores the sign: bytes FF FF become -1 and not 65535.
    std::int32_t operator()(std::size_t i) const { return std::int16_t(std::uint16_t(f[2 * i] | (f[2 * i + 1] << 8))); }
};

// Calls f with the reader of the frame's monochrome samples (not for colour).
template <typename F>
void WithMonoSample(const TnaMagnifierView& v, F&& f)
{
    // The element type is chosen once per call, and f is compiled separately for each reader, so
    // the pixel loops inside f carry no switch. For Pixel32 f is not called at all.
    switch (v.element) {
    case TnaMagnifierElement::U8: f(U8Sample{v.frame}); break;
    case TnaMagnifierElement::S8: f(S8Sample{v.frame}); break;
    case TnaMagnifierElement::U16: f(U16Sample{v.frame}); break;
    case TnaMagnifierElement::S16: f(S16Sample{v.frame}); break;
    case TnaMagnifierElement::Pixel32: break;
    }
}

// The four neighbours of sample (c, r): the pixel, its right, upper and
// upper-right neighbours. A neighbour beyond its row or the frame counts as
// 0, and so does the upper one when the upper-right one lies beyond the
// frame's last pixel.
template <typename Sample>
void Neighbours(const Sample& s, std::int32_t w, std::int32_t h, std::int32_t c, std::int32_t r, std::int32_t n[4])
{
    n[0] = n[1] = n[2] = n[3] = 0;
    if (c < 0 || r < 0 || c >= w || r >= h) return;
    // Computed in size_t so that large frames do not overflow a 32-bit product.
    const std::size_t at = std::size_t(r) * std::size_t(w) + std::size_t(c);
    const std::size_t total = std::size_t(w) * std::size_t(h);
    n[0] = s(at);
    const bool right = c + 1 < w;
    if (right) n[1] = s(at + 1);
    if (r + 1 < h) {
        if (right) n[3] = s(at + std::size_t(w) + 1);
        // Example with w = 4, h = 3: at column 3 of row 1 the index is 7, and 7 + 4 + 1 = 12 is
        // not below 12, so n[2] stays 0. At column 3 of row 0 the test is 8 < 12 and n[2] is read.
        if (at + std::size_t(w) + 1 < total) n[2] = s(at + std::size_t(w));
    }
}

struct Weights {
    float w0, wr, wu, wd;
};

// Bilinear weights from the fractions towards the right and upper pixel; they add up to 1. For fx
// = 0.5 and fy = 0.25: wd = 0.125, wu = 0.125, wr = 0.375 and w0 = 0.375.
Weights WeightsOf(float fx, float fy)
{
    Weights w;
    w.wd = fx * fy;
    w.wu = fy - w.wd;
    w.wr = fx - w.wd;
    w.w0 = w.wd + (1.0f - fx - fy);
    return w;
}

// Adds in the order pixel, right, upper-right, upper, and truncates the sum. The vector versions
// repeat exactly this order; changing it in one place can shift a rounding and make results differ
// by one grey step between the paths.
std::int32_t Interpolate(const std::int32_t n[4], const Weights& w)
{
    float v = float(n[0]) * w.w0;
    v += float(n[1]) * w.wr;
    v += float(n[3]) * w.wd;
    v += float(n[2]) * w.wu;
    return std::int32_t(v);
}

#if defined(__SSE2__)
// Interpolate for the four bytes of 32-bit pixels at once: each lane takes
// the same single-precision steps in the same order as Interpolate.
void InterpolatePixels(const std::uint8_t* p0, const std::uint8_t* right, const std::uint8_t* up,
                       const std::uint8_t* upRight, const Weights& w, std::int32_t out[4])
{
    const __m128i zero = _mm_setzero_si128();
    // Widens four bytes to four floats by interleaving with zeros twice. memcpy reads the pixel
    // without an alignment requirement.
    auto lanes = [zero](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        const __m128i bytes = _mm_cvtsi32_si128(v);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    };
    __m128 v = _mm_mul_ps(lanes(p0), _mm_set1_ps(w.w0));
    v = _mm_add_ps(v, _mm_mul_ps(lanes(right), _mm_set1_ps(w.wr)));
    v = _mm_add_ps(v, _mm_mul_ps(lanes(upRight), _mm_set1_ps(w.wd)));
    v = _mm_add_ps(v, _mm_mul_ps(lanes(up), _mm_set1_ps(w.wu)));
    // Truncates like the cast in Interpolate. All four lanes are stored, so `out` needs room for
    // byte 0 as well, although the colour output does not use it.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(v));
}
#endif

// Per output column (or row): source offset from the window's corner and
// the fraction towards the next source pixel.
void Steps(float inv, std::int32_t count, std::vector<std::int32_t>& offset, std::vector<float>& frac)
{
    offset.resize(std::size_t(count));
    frac.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Multiplied out for each i instead of summed up, so rounding errors do not pile up along
        // the row. With inv = 0.4, i = 3 gives p = 1.2: offset 1, fraction 0.2.
        const float p = inv * float(i);
        const float t = std::trunc(p);
        offset[std::size_t(i)] = std::int32_t(t);
        frac[std::size_t(i)] = p - t;
    }
}

}  // namespace

TnaMagnifier::TnaMagnifier(std::int32_t displayBits)
    : FOutput(static_cast<std::uint8_t*>(std::calloc(kOutputBytes, 1))),
      FDisplayBits(displayBits == 24 ? 24 : 8),
      FBytesPerPixel(displayBits == 24 ? 3 : 1)
{
    if (!FOutput) throw std::bad_alloc();
    FPicture.SetBitsPerPixel(FDisplayBits);
    if (FDisplayBits == 8) {
        platform::PlatformColorTable greys(256);
        // An opaque grey ramp where entry i is grey i, so the 8-bit output bytes can serve
        // directly as colour indexes.
        for (std::uint32_t i = 0; i < 256; ++i) greys[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
        FPicture.SetColorTable(greys);
    }
    FPicture.SetSize(FSize, FSize);
}

void TnaMagnifier::SetFactor(float factor)
{
    // Written as a negated comparison because not a number fails every comparison; `factor < 1.0f`
    // would let it through.
    if (!(factor >= 1.0f)) factor = 1.0f;
    FFactor = std::min(factor, 10.0f);
}

std::int32_t TnaMagnifier::RoundSize(std::int32_t size)
{
    // For example 150 is cleared to 148 and returned as 144, while 148 stays 148.
    const std::int32_t cleared = size & ~3;
    return cleared == size ? size : cleared - 4;
}

void TnaMagnifier::SetSize(std::int32_t size)
{
    // Both limits are multiples of 4, so FSize stays one after clamping. Only the picture is
    // resized here; FOutput keeps the previous render until the next Draw.
    FSize = std::clamp(RoundSize(size), kMinSize, kMaxSize);
    FPicture.SetSize(FSize, FSize);
}

float TnaMagnifier::GetEffectiveFactor() const
{
    return FView.zoom > 1.0f ? FFactor * FView.zoom : FFactor;
}

std::int32_t TnaMagnifier::GetWindowSide() const
{
    // Truncated to whole columns: size 80, factor 2 and zoom 1.5 give 80 / 3 = 26.67, so 26.
    return std::int32_t(float(FSize) / GetEffectiveFactor());
}

std::int32_t TnaMagnifier::GetWindowRows() const
{
    return std::int32_t(float(FSize) / GetEffectiveFactor() / Aspect());
}

// Undoes the view's zoom, adds the visible corner and steps back half a window. With size 80,
// factor 2, zoom 1.5, visibleLeft 10 and x = 150: the half window is 13.33, so sx = 10 + 100 -
// 13.33 = 96.67 and FX = 96. The callers have already divided y by the aspect.
void TnaMagnifier::ToSourceOrigin(std::int32_t x, std::int32_t y)
{
    const float zoom = FView.zoom > 0.0f ? FView.zoom : 1.0f;
    const float half = float(FSize) / GetEffectiveFactor() * 0.5f;
    const float sx = float(FView.visibleLeft) + float(x) / zoom - half;
    const float sy = float(FView.visibleTop) + float(y) / zoom - half / Aspect();
    FX = std::max(TruncToInt(sx), 0);
    FY = std::max(TruncToInt(sy), 0);
}

void TnaMagnifier::ClampOrigin()
{
    const std::int32_t n = GetWindowSide();
    const std::int32_t ny = GetWindowRows();
    // Origins 0 to 2 are moved to 1 before the far edge is checked, so the far limit wins when
    // both apply. With width 512 and a 40-column window the origin ends between 1 and 472.
    if (FX < 3) FX = 1;
    if (FView.width - n < FX) FX = FView.width - n;
    if (FY < 3) FY = 1;
    if (FView.height - ny < FY) FY = FView.height - ny;
    // A frame narrower than the window is read from its first column on.
    FX = std::max(FX, 0);
    FY = std::max(FY, 0);
}

// Centres the lens on the mouse but lets it overhang the canvas by half the difference between
// lens and window. For an 80-pixel lens with a 40-column window that is 20 pixels, so at the left
// limit the lens centre lies 20 pixels inside the canvas, half a window's width.
void TnaMagnifier::Place(std::int32_t x, std::int32_t y)
{
    const std::int32_t l = FSize;
    const std::int32_t d = l - GetWindowSide();
    const std::int32_t dy = l - GetWindowRows();
    FLensLeft = x + FCanvas.left - l / 2;
    FLensTop = y + FCanvas.top - l / 2;
    FLensLeft = std::max(FLensLeft, FCanvas.left - d / 2);
    const std::int32_t right = d / 2 + FCanvas.left + FCanvas.width - l;
    // Applied after the left limit, so the right one wins on a canvas too small for both; the rows
    // below follow the same order.
    if (FLensLeft > right) FLensLeft = right;
    if (FLensTop <= FCanvas.top - dy / 2) FLensTop = FCanvas.top - dy / 2;
    const std::int32_t bottom = dy / 2 + FCanvas.top + FCanvas.height - l;
    if (FLensTop > bottom) FLensTop = bottom;
}

void TnaMagnifier::Start(const TnaMagnifierView& view, const TnaMagnifierCanvas& canvas, std::int32_t x,
                         std::int32_t y)
{
    FView = view;
    FCanvas = canvas;
    // Needs FView stored first. Only the source position is divided by the aspect; Place gets the
    // mouse point unchanged because it works in canvas coordinates.
    ToSourceOrigin(x, TruncToInt(double(float(y) / Aspect())));
    Place(x, y);
    FVisible = true;
    Redraw();
}

void TnaMagnifier::Move(std::int32_t x, std::int32_t y)
{
    ToSourceOrigin(x, TruncToInt(double(float(y) / Aspect())));
    Place(x, y);
    Redraw();
}

void TnaMagnifier::Redraw()
{
    // Repeated on each redraw, since a new zoom, factor or size changes the window's extent and
    // with it the allowed origins.
    ClampOrigin();
    Draw();
}

bool TnaMagnifier::IsMonochrome() const
{
    return FView.photometric == TnaMagnifierPhotometric::Monochrome1 ||
           FView.photometric == TnaMagnifierPhotometric::Monochrome2;
}

bool TnaMagnifier::IsNegativeOutput() const
{
    // The working frame keeps MONOCHROME1's stored values: its inversion is
    // applied here, together with the view's negative flag.
    return FView.negative != (FView.photometric == TnaMagnifierPhotometric::Monochrome1);
}

// Finds the smallest and largest value under the lens, then cuts that range to the window/level
// range. PrepareTable takes the two results as the ends of the grey scale.
void TnaMagnifier::FindRange()
{
    const std::int32_t maxStored = (std::int32_t(1) << ElementBits(FView)) - 1;
    std::int32_t lo = maxStored;
    std::int32_t hi = 0;
    const std::int32_t n = GetWindowSide();
    // FY counts from the top but rows are stored bottom-up. With height 512, FY = 100 and 40 rows,
    // the window starts at stored row 512 - 100 - 40 = 372.
    const std::int32_t base = std::max(FView.height - FY - GetWindowRows(), 0);
    const std::int32_t rowEnd = std::min(base + GetWindowRows(), FView.height);
    const std::int32_t colEnd = std::min(FX + n, FView.width);
    auto scan = [&](auto sample) {
        for (std::int32_t r = base; r < rowEnd; ++r) {
            const std::size_t row = std::size_t(r) * std::size_t(FView.width);
            for (std::int32_t c = FX; c < colEnd; ++c) {
                const std::int32_t v = sample(row + std::size_t(c));
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    };
    if (FView.frame != nullptr) WithMonoSample(FView, scan);
    // A window filled with one value has no contrast to spread, so the range becomes 0 to the
    // largest stored value before the window/level cut.
    if (lo == hi) {
        hi = maxStored;
        lo = 0;
    }
    const double slope = Slope(FView);
    const std::int32_t w = TruncToInt(double(FView.windowWidth) / slope);
    // Window values are in rescaled units and are turned back into stored ones. Centre 40 with
    // intercept -1024 and slope 1 gives 1064; width 400 then gives 864 to 1264. A found range of
    // 900 to 2000 is cut to 900 to 1264.
    const std::int32_t c = TruncToInt((double(FView.windowCentre) - Intercept(FView)) / slope);
    const std::int32_t h = w / 2;
    if (std::int64_t(c) + h < hi) hi = std::int32_t(std::int64_t(c) + h);
    if (std::int64_t(c) - h > lo) lo = std::int32_t(std::int64_t(c) - h);
    FFoundMinimum = lo;
    FFoundMaximum = hi;
}

void TnaMagnifier::PrepareTable()
{
    if (!IsMonochrome()) return;
    if (FOptimization) {
        FindRange();
        FLow = FFoundMinimum;
        FHigh = FFoundMaximum;
    } else {
        const double slope = Slope(FView);
        // Note the names: c is the width here and d the centre, while in FindRange c is the
        // centre.
        const std::int32_t c = TruncToInt(double(FView.windowWidth) / slope);
        const std::int32_t d = TruncToInt((double(FView.windowCentre) - Intercept(FView)) / slope);
        const std::int32_t h = c / 2;
        FLow = ClampToInt(std::int64_t(d) - h);
        FHigh = ClampToInt(std::int64_t(d) + h);
    }
    FTable.clear();
    FTableFirst = FLow;
    const std::int64_t span = std::int64_t(FHigh) - FLow;
    // An empty range leaves the table empty. MapValue then acts as a threshold: below FLow is one
    // extreme, everything else the other.
    if (span <= 0) return;
    // Only the values the frame can hold get an entry.
    const std::int64_t first = std::max<std::int64_t>(0, std::int64_t(StoredMinimum(FView)) - FLow);
    // FHigh itself gets no entry, as MapValue answers it directly. With FLow = -200 and unsigned
    // samples, first is 200 and the table starts at stored value 0.
    const std::int64_t end = std::min<std::int64_t>(span, std::int64_t(StoredMaximum(FView)) + 1 - FLow);
    if (end <= first) return;
    const std::uint8_t flip = IsNegativeOutput() ? 0xFF : 0;
    FTableFirst = std::int32_t(FLow + first);
    FTable.resize(std::size_t(end - first));
    // Linear over the range: for 864 to 1264, value 1064 has k = 200 and gives 200 * 255 / 400 =
    // 127. The exclusive-or with 0xFF turns a grey g into 255 - g.
    for (std::int64_t k = first; k < end; ++k) FTable[std::size_t(k - first)] = std::uint8_t((k * 255) / span) ^ flip;
}

std::uint8_t TnaMagnifier::MapValue(std::int32_t v) const
{
    const bool negative = IsNegativeOutput();
    if (v < FLow) return negative ? 255 : 0;
    if (v >= FHigh) return negative ? 0 : 255;
    const std::int64_t at = std::int64_t(v) - FTableFirst;
    if (at >= 0 && at < std::int64_t(FTable.size())) return FTable[std::size_t(at)];
    const std::int64_t span = std::int64_t(FHigh) - FLow;
    // Same formula as the table, for values inside the range but without an entry. The span cannot
    // be 0 here, since the two tests above leave only FLow <= v < FHigh.
    return std::uint8_t(((std::int64_t(v) - FLow) * 255) / span) ^ (negative ? 0xFF : 0);
}

template <typename Sample>
void TnaMagnifier::RenderMono(Sample sample)
{
    // Must come before the loop: MapValue reads the range and table set here.
    PrepareTable();
    const std::int32_t l = FSize;
    // A stretched plane steps its rows (or, turned, its columns) by the
    // aspect as well.
    const float e = GetEffectiveFactor();
    const float ex = FView.rotated ? e * Aspect() : e;
    const float ey = FView.rotated ? e : e * Aspect();
    std::vector<std::int32_t> column, row;
    std::vector<float> fracX, fracY;
    // Offsets and fractions depend only on the output column or row, so they are worked out once
    // and not for each pixel.
    Steps(1.0f / ex, l, column, fracX);
    Steps(1.0f / ey, l, row, fracY);
    const std::int32_t base = std::max(FView.height - FY - GetWindowRows(), 0);
    const std::int32_t w = FView.width, h = FView.height;
    std::uint8_t* out = FOutput.get();
    std::int32_t n[4];
    for (std::int32_t j = 0; j < l; ++j) {
        const std::int32_t r = base + row[std::size_t(j)];
        const float fy = fracY[std::size_t(j)];
        // Rows with a row above inside the frame read the four neighbours
        // straight; the frame's edges go through the neighbour rule.
        const bool inner = r >= 0 && r + 1 < h;
        const std::size_t at = inner ? std::size_t(r) * std::size_t(w) : 0;
        for (std::int32_t i = 0; i < l; ++i) {
            const std::int32_t c = FX + column[std::size_t(i)];
            if (inner && c >= 0 && c + 1 < w) {
                const std::size_t p = at + std::size_t(c);
                n[0] = sample(p);
                n[1] = sample(p + 1);
                n[2] = sample(p + std::size_t(w));
                n[3] = sample(p + std::size_t(w) + 1);
            } else {
                Neighbours(sample, w, h, c, r, n);
            }
            const std::uint8_t g = MapValue(Interpolate(n, WeightsOf(fracX[std::size_t(i)], fy)));
            // A 24-bit picture gets the same grey in all three channels.
            for (std::int32_t b = 0; b < FBytesPerPixel; ++b) *out++ = g;
        }
    }
}

void TnaMagnifier::RenderColour()
{
    const std::int32_t l = FSize;
    const float inv = 1.0f / GetEffectiveFactor();
    std::vector<std::int32_t> offset;
    std::vector<float> frac;
    // One set of steps serves columns and rows, since colour frames are drawn without the aspect.
    Steps(inv, l, offset, frac);
    const std::int32_t base = std::max(FView.height - FY - GetWindowSide(), 0);
    const std::int32_t w = FView.width, h = FView.height;
    const std::uint8_t flip = FView.negative ? 0xFF : 0;
    const std::uint8_t* f = FView.frame;
    std::uint8_t* out = FOutput.get();
    // The four neighbours of a pixel as whole 32-bit pixels (one neighbour
    // rule for the three channels), then each channel interpolated.
    auto whole = [f](std::size_t at) {
        const std::uint8_t* p = f + 4 * at;
        // Joined as unsigned because byte 3 may set the top bit. A neighbour outside the frame
        // comes back as 0, which means 0 in every channel.
        return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                            (std::uint32_t(p[3]) << 24));
    };
#if defined(__SSE2__)
    // 24-bit output inside the frame: the pixels of the two source rows in
    // use are held as four floats each (bytes 3, 2, 1, 0), converted once per
    // row rather than once per neighbour, and each output pixel is stored as
    // four bytes whose last one the next pixel overwrites (the output block
    // has room past the largest lens).
    const bool packed = FBytesPerPixel == 3;
    const std::int32_t cLo = std::clamp(FX + offset.front(), 0, w);
    // The 2 covers the right neighbour and the exclusive end. For FX = 100, size 80 and factor 2
    // the last offset is 39, so columns 100 to 140 are held and cHi is 141.
    const std::int32_t cHi = std::clamp(FX + offset.back() + 2, cLo, w);  // one past the last column read
    std::vector<float> rowsHeld(packed ? 8 * std::size_t(cHi - cLo) : 0);
    float* lower = rowsHeld.data();
    float* upper = lower + 4 * std::size_t(cHi - cLo);
    // -1 means that no source row is held yet.
    std::int32_t lowerRow = -1, upperRow = -1;
    const auto convert = [&](std::int32_t r, float* into) {
        const __m128i zero = _mm_setzero_si128();
        const std::uint8_t* p = f + 4 * (std::size_t(r) * std::size_t(w) + std::size_t(cLo));
        for (std::int32_t c = cLo; c < cHi; ++c, p += 4) {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            // The shuffle reverses the lanes to bytes 3, 2, 1, 0, so the packed result comes out
            // blue, green, red, the order the scalar path writes.
            const __m128i bytes = _mm_shuffle_epi32(
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero), _MM_SHUFFLE(0, 1, 2, 3));
            _mm_storeu_ps(into + 4 * (c - cLo), _mm_cvtepi32_ps(bytes));
        }
    };
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i flipBytes = _mm_set1_epi8(static_cast<char>(flip));
#endif
    std::int32_t n[4];
    std::int32_t channel[4] = {0, 0, 0, 0};  // indexed by the pixel's byte
    for (std::int32_t j = 0; j < l; ++j) {
        const std::int32_t r = base + offset[std::size_t(j)];
        const float fy = frac[std::size_t(j)];
        const bool inner = r >= 0 && r + 1 < h;
        const std::uint8_t* rowStart = inner ? f + 4 * std::size_t(r) * std::size_t(w) : f;
        const std::size_t up = 4 * std::size_t(w);
        std::int32_t i = 0;
#if defined(__SSE2__)
        if (packed && inner) {
            if (lowerRow != r) {
                // When the source row moves up by one, the old upper row becomes the lower one.
                // Swapping the pointers saves that conversion, and only the new upper row is
                // converted below.
                if (upperRow == r) {
                    std::swap(lower, upper);
                    std::swap(lowerRow, upperRow);
                } else {
                    convert(r, lower);
                    lowerRow = r;
                }
            }
            if (upperRow != r + 1) {
                convert(r + 1, upper);
                upperRow = r + 1;
            }
            const __m128 vfy = _mm_set1_ps(fy);
            for (; i < l; ++i) {
                const std::int32_t c = FX + offset[std::size_t(i)];
                // Columns whose right neighbour is not held are left to the scalar loop, which
                // carries on from the same i and `out`.
                if (c < cLo || c + 1 >= cHi) break;
                // The same single-precision steps, in the same order, as
                // WeightsOf and Interpolate, for the four bytes at once.
                const __m128 fx = _mm_load1_ps(&frac[std::size_t(i)]);
                const __m128 wd = _mm_mul_ps(fx, vfy);
                const __m128 wu = _mm_sub_ps(vfy, wd);
                const __m128 wr = _mm_sub_ps(fx, wd);
                const __m128 w0 = _mm_add_ps(wd, _mm_sub_ps(_mm_sub_ps(one, fx), vfy));
                const std::size_t k = 4 * std::size_t(c - cLo);
                __m128 v = _mm_mul_ps(_mm_loadu_ps(lower + k), w0);
                v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(lower + k + 4), wr));
                v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(upper + k + 4), wd));
                v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(upper + k), wu));
                // Interpolated bytes lie in 0..255: the saturating packs
                // keep them as they are.
                const __m128i q = _mm_cvttps_epi32(v);
                const __m128i b = _mm_xor_si128(_mm_packus_epi16(_mm_packs_epi32(q, q), q), flipBytes);
                const std::int32_t word = _mm_cvtsi128_si32(b);
                // Writes one byte more than a pixel needs. Output is filled strictly forwards, so
                // finished pixels are not touched, and the very last extra byte falls in the spare
                // room: 300 * 300 * 3 = 270000 of 270010 bytes.
                std::memcpy(out, &word, 4);
                out += 3;
            }
        }
#endif
        // Handles whatever the packed loop left: 8-bit output, rows at the frame's edge, and
        // columns from the point where that loop stopped.
        for (; i < l; ++i) {
            const Weights wt = WeightsOf(frac[std::size_t(i)], fy);
            const std::int32_t c = FX + offset[std::size_t(i)];
            if (inner && c >= 0 && c + 1 < w) {
                // Inside the frame: the four pixels' channels straight.
                const std::uint8_t* p = rowStart + 4 * std::size_t(c);
#if defined(__SSE2__)
                InterpolatePixels(p, p + 4, p + up, p + up + 4, wt, channel);
#else
                for (std::int32_t byte = 1; byte <= 3; ++byte) {
                    const std::int32_t v[4] = {p[byte], p[4 + byte], p[up + byte], p[up + 4 + byte]};
                    channel[byte] = Interpolate(v, wt);
                }
#endif
            } else {
                Neighbours(whole, w, h, c, r, n);
                for (std::int32_t byte = 1; byte <= 3; ++byte) {
                    const std::int32_t shift = 8 * byte;
                    // Shifted as unsigned so that a set top bit does not spread into the channel
                    // value.
                    const std::int32_t v[4] = {std::int32_t((std::uint32_t(n[0]) >> shift) & 0xFF),
                                               std::int32_t((std::uint32_t(n[1]) >> shift) & 0xFF),
                                               std::int32_t((std::uint32_t(n[2]) >> shift) & 0xFF),
                                               std::int32_t((std::uint32_t(n[3]) >> shift) & 0xFF)};
                    channel[byte] = Interpolate(v, wt);
                }
            }
            if (FBytesPerPixel == 3) {
                *out++ = std::uint8_t(channel[3]) ^ flip;
                *out++ = std::uint8_t(channel[2]) ^ flip;
                *out++ = std::uint8_t(channel[1]) ^ flip;
            } else {
                // Weighted sum of red, green and blue: 200, 100 and 50 give 59.8 + 58.7 + 5.7 =
                // 124.2, stored as 124. The inversion is applied to the finished grey, not to the
                // channels.
                const float grey = 0.299f * float(std::uint8_t(channel[1])) + 0.587f * float(std::uint8_t(channel[2])) +
                                   0.114f * float(std::uint8_t(channel[3]));
                *out++ = std::uint8_t(std::int32_t(grey)) ^ flip;
            }
        }
    }
}

// Without a usable frame, or for a kind of picture the lens does not render, FOutput is left as it
// was and painted again; before the first render that is all zeros.
void TnaMagnifier::Draw()
{
    if (FView.frame != nullptr && FView.width > 0 && FView.height > 0) {
        if (IsMonochrome()) {
            WithMonoSample(FView, [this](auto sample) { RenderMono(sample); });
        } else if (ShowsColour() && FView.photometric == TnaMagnifierPhotometric::Colour &&
                   FView.element == TnaMagnifierElement::Pixel32) {
            RenderColour();
        }
    }
    Paint();
}

void TnaMagnifier::Paint()
{
    const std::int32_t l = FSize;
    const std::size_t rowBytes = std::size_t(l) * std::size_t(FBytesPerPixel);
    if (FPicture.Width() != l || FPicture.Height() != l) FPicture.SetSize(l, l);
    for (std::int32_t j = 0; j < l; ++j)
        std::memcpy(FPicture.ScanLine(l - 1 - j), FOutput.get() + std::size_t(j) * rowBytes, rowBytes);
}
