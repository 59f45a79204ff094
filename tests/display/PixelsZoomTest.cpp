// Zoomed renders against a double-precision reference of the resampling:
// output row i (0 at the bottom) and column j read main-buffer row
// GetHeight - bottom + s i and column left + s j (s = 1 / zoom), blended
// bilinearly with the next column and the next row up, the edge sample
// standing in beyond the last column and the top row. The fixed-point blend
// may differ from the reference by one stored unit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PixelsBufferFixture.h"

using namespace pixeltest;

namespace {

// Renders synthetic frames through the fixture's Harness and compares output pixels with values
// worked out here. The tests share one path: fill the file bytes from offset 100, set window and
// view, call Draw, then read the result through At, image and rect. CheckZoomed takes its expected
// values from Reference, which reads the main buffer through Sample, while the last two tests
// predict greys straight from the file values. Grey checks use the shared colour table, fetched
// after Draw so that it matches the window just rendered.
template <class T>
std::int64_t Sample(const std::uint8_t* main, std::int64_t index)
{
    T v;
    std::memcpy(&v, main + index * std::int64_t(sizeof(T)), sizeof(T));
    return v;
}

// The reference value at output (j, i), i counted from the bottom.
template <class T>
double Reference(const TnaPixelsBuffer& b, const TnaRect& r, float zoom, std::int32_t j, std::int32_t i)
{
    const std::int64_t w = b.GetWidth(), h = b.GetHeight();
    const double s = 1.0 / double(zoom);
    const double x = s * j, y = s * i;
    // At zoom 2, j = 3 gives x = 1.5: column Left + 1 with fx = 0.5, half way to column Left + 2.
    // When Bottom equals the height, i = 0 starts at buffer row 0, so buffer rows rise from the
    // bottom.
    const std::int64_t c = r.Left + std::int64_t(std::floor(x)), row = h - r.Bottom + std::int64_t(std::floor(y));
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    // In the last column c + 1 is pulled back to w - 1, so both samples are equal and the blend
    // returns the edge value whatever fx is.
    auto clampC = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, w - 1); };
    auto clampR = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, h - 1); };
    const std::uint8_t* m = b.GetBuffer();
    const double p00 = double(Sample<T>(m, clampR(row) * w + clampC(c)));
    const double p01 = double(Sample<T>(m, clampR(row) * w + clampC(c + 1)));
    const double p10 = double(Sample<T>(m, clampR(row + 1) * w + clampC(c)));
    const double p11 = double(Sample<T>(m, clampR(row + 1) * w + clampC(c + 1)));
    // The four weights sum to 1. trunc cuts toward zero, so a blend of -2.5 gives -2 and not -3,
    // which matters for the signed types.
    return std::trunc(p00 * (1 - fx) * (1 - fy) + p01 * fx * (1 - fy) + p10 * (1 - fx) * fy + p11 * fx * fy);
}

// One render setup. The letters in ops are applied from left to right, before zoom and pan. Canvas
// 74 x 46 is exactly the 37 x 23 frame at zoom 2; 50 x 70 at zoom 3.3 holds just a part.
struct View {
    float zoom;
    std::int32_t canvasW, canvasH;
    bool pan;
    const char* ops;
};

// T must agree with bytes and pixelRepresentation, because Reference reads the buffer as T while
// the record describes the pixels to the renderer. lo and hi are inclusive.
template <class T>
void CheckZoomed(std::int32_t bytes, std::int32_t pixelRepresentation, std::int32_t lo, std::int32_t hi)
{
    constexpr std::int32_t W = 37, H = 23;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> values(lo, hi);
    const View views[] = {
        {2.0f, 74, 46, false, ""},     {2.5f, 60, 40, true, ""},    {0.7f, 26, 16, false, ""},
        {1.0001f, 37, 23, false, "L"}, {3.3f, 50, 70, true, "RH"},  {0.4321f, 16, 9, false, "V"},
        {7.0f, 100, 100, true, "LHV"}, {0.9999f, 36, 22, false, ""},
    };
    for (const View& v : views) {
        Harness h(NativeRecord(W, H, bytes, 2), pixelRepresentation);
        h.file.assign(100 + std::size_t(W * H * bytes), 0);
        for (std::int32_t k = 0; k < W * H; ++k) {
            std::int32_t value = values(random);
            if (bytes == 1) h.file[100 + std::size_t(k)] = std::uint8_t(value);
            else Put16(h.file, 100 + 2 * std::size_t(k), value);
        }
        // A steep ramp over the values, so that one stored unit shows.
        h.port.FWindowLevel->SetLevel((lo + hi) / 2);
        h.port.FWindowLevel->SetWindow(std::min(hi - lo, 255));
        for (const char* p = v.ops; *p; ++p) {
            if (*p == 'L') h.port.FView.RotateLeft();
            if (*p == 'R') h.port.FView.RotateRight();
            if (*p == 'H') h.port.FView.FlipHorizontal();
            if (*p == 'V') h.port.FView.FlipVertical();
        }
        h.port.FView.SetZoom(v.zoom);
        // Comes last because the offsets are fractions of the view's current size, read after the
        // turns and the zoom.
        if (v.pan) h.port.FView.SetPan(h.port.FView.GetCurrentWidth() / 3, h.port.FView.GetCurrentHeight() / 4);
        h.Draw(TnaPixelFormat::Grey8, v.canvasW, v.canvasH);
        // An empty output would skip the loops below and pass without comparing a pixel.
        ASSERT_GT(h.width, 0);
        ASSERT_GT(h.height, 0);
        const TnaColorTable* table = TnaColorTable::Shared();
        ASSERT_NE(table, nullptr);
        for (std::int32_t i = 0; i < h.height; ++i)
            for (std::int32_t j = 0; j < h.width; ++j) {
                const double ref = Reference<T>(*h.buffer, h.rect, v.zoom, j, i);
                // i counts from the bottom but At from the top: with height 46, i = 0 reads row
                // 45.
                const std::uint8_t got = h.At(j, h.height - 1 - i);
                const std::int32_t r = std::int32_t(ref);
                // The tolerance applies to the stored value and not to the grey, since one unit
                // can move the grey by more than one step when the window is narrower than 255
                // units.
                const bool ok = got == table->Lookup(r) || got == table->Lookup(r - 1) || got == table->Lookup(r + 1);
                ASSERT_TRUE(ok) << "zoom " << v.zoom << " ops '" << v.ops << "' at (" << j << ", " << i
                                << "): reference " << ref << " grey " << int(table->Lookup(r)) << ", got "
                                << int(got);
            }
    }
}

}  // namespace

TEST(PixelsZoom, MatchesTheReference8BitUnsigned) { CheckZoomed<std::uint8_t>(1, 0, 0, 255); }
TEST(PixelsZoom, MatchesTheReference8BitSigned) { CheckZoomed<std::int8_t>(1, 1, -128, 127); }
TEST(PixelsZoom, MatchesTheReference16BitUnsigned) { CheckZoomed<std::uint16_t>(2, 0, 1000, 1250); }
// With all values below zero, a lost sign would move them far outside the window of width 200
// around -1000.
TEST(PixelsZoom, MatchesTheReference16BitSigned) { CheckZoomed<std::int16_t>(2, 1, -1100, -900); }

// Colour: each channel blended alone.
TEST(PixelsZoom, ColourChannelsMatchTheReference)
{
    constexpr std::int32_t W = 19, H = 13;
    Harness h(NativeRecord(W, H, 1, 3, 1, 3));
    h.file.assign(100 + std::size_t(W * H * 3), 0);
    std::mt19937 random(3);
    for (std::size_t k = 100; k < h.file.size(); ++k) h.file[k] = std::uint8_t(random());
    h.port.FView.SetZoom(2.7f);
    // At zoom 2.7 the frame measures about 51 x 35, more than the canvas, so rect tells which part
    // was drawn.
    h.Draw(TnaPixelFormat::BGR24, 40, 30);
    ASSERT_GT(h.width, 0);
    const std::uint8_t* m = h.buffer->GetBuffer();
    const double s = 1.0 / double(2.7f);
    for (std::int32_t i = 0; i < h.height; ++i)
        for (std::int32_t j = 0; j < h.width; ++j) {
            const double x = s * j, y = s * i;
            // The casts truncate, which equals floor here because x and y are never negative.
            const std::int64_t c = h.rect.Left + std::int64_t(x), r = H - h.rect.Bottom + std::int64_t(y);
            const double fx = x - std::floor(x), fy = y - std::floor(y);
            for (int channel = 1; channel <= 3; ++channel) {
                auto at = [&](std::int64_t rr, std::int64_t cc) {
                    rr = std::clamp<std::int64_t>(rr, 0, H - 1);
                    cc = std::clamp<std::int64_t>(cc, 0, W - 1);
                    return double(m[(rr * W + cc) * 4 + channel]);
                };
                const double ref = std::trunc(at(r, c) * (1 - fx) * (1 - fy) + at(r, c + 1) * fx * (1 - fy) +
                                              at(r + 1, c) * (1 - fx) * fy + at(r + 1, c + 1) * fx * fy);
                // The output holds the channels the other way round: buffer channel 1 is output
                // byte 2, channel 3 is byte 0.
                const int got = h.At(j, h.height - 1 - i, 3 - channel);  // B, G, R
                ASSERT_LE(std::abs(got - int(ref)), 1) << "channel " << channel << " at " << j << ", " << i;
            }
        }
}

// Zoom exactly 1 copies every column.
TEST(PixelsZoom, ZoomOneCopiesEveryColumn)
{
    struct Case {
        std::int32_t columns, expected;
    } cases[] = {{7, 7}, {3, 3}, {8, 8}, {13, 13}, {5, 5}};
    for (const Case& c : cases) {
        Harness h(NativeRecord(c.columns, 2, 1, 2));
        h.file.assign(100 + std::size_t(c.columns * 2), 0);
        // The widest case ends at k = 25 with value 225, so no byte wraps and the pixels of a
        // frame all differ.
        for (std::int32_t k = 0; k < c.columns * 2; ++k) h.file[100 + std::size_t(k)] = std::uint8_t(k * 9);
        h.port.FWindowLevel->SetLevel(128);
        h.port.FWindowLevel->SetWindow(255);
        h.Draw();
        EXPECT_EQ(h.buffer->GetOutputWidth(), c.expected);
        EXPECT_EQ(h.buffer->GetOutputHeight(), 2);
        const TnaColorTable* table = TnaColorTable::Shared();
        // Rows count from the top in both the file and At: with 7 columns, x = 2, y = 1 is pixel
        // 9, value 81.
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < c.expected; ++x) EXPECT_EQ(h.At(x, y), table->Lookup(std::uint8_t((y * c.columns + x) * 9)));
    }
}

// Every stored value of 8- and 16-bit frames through windows of one level to
// more than 65536, with centres inside and far outside the values, plain and
// inverted: each output pixel is the window's grey ramp at its value, in the
// 32-bit and 8-bit forms, at zoom 1 and at the even pixels of zoom 2, which
// sit exactly on source pixels.
TEST(PixelsZoom, EveryValueThroughTheWindowRamp)
{
    // side squared is the number of values the type can hold, 65536 or 256, so pixel i holds base
    // + i and no value is missing or repeated.
    struct Kind {
        std::int32_t bytes, pixelRepresentation, side, base;
    } kinds[] = {
        {2, 0, 256, 0},       // 0 .. 65535
        {2, 1, 256, -32768},  // -32768 .. 32767
        {1, 0, 16, 0},        // 0 .. 255
        {1, 1, 16, -128},     // -128 .. 127
    };
    struct Window {
        std::int32_t width, centre;
    } windows[] = {
        {1, 100},     {2, -5},     {255, 0},        {256, 1000},       {257, -1000},     {400, 40},
        {4095, 2047}, {4096, 300}, {65535, 0},      {65535, 32767},    {65536, 0},       {100000, 5},
        {70000, -40000}, {30, 2000000000}, {30, -2000000000}, {2000000000, 0},
    };
    for (const Kind& k : kinds) {
        for (std::int32_t photometric : {2, 1}) {
            const std::int32_t side = k.side;
            Harness h(NativeRecord(side, side, k.bytes, photometric), k.pixelRepresentation);
            h.file.assign(100 + std::size_t(side * side * k.bytes), 0);
            for (std::int32_t i = 0; i < side * side; ++i) {
                if (k.bytes == 1) h.file[100 + std::size_t(i)] = std::uint8_t(k.base + i);
                else Put16(h.file, 100 + 2 * std::size_t(i), k.base + i);
            }
            // One harness serves all windows, so a ramp kept from the window before would show as
            // wrong pixels.
            for (const Window& w : windows) {
                h.port.FWindowLevel->SetLevel(w.centre);
                h.port.FWindowLevel->SetWindow(w.width);
                const std::string what = std::to_string(k.bytes * 8) + "-bit " + (k.pixelRepresentation ? "signed" : "unsigned") +
                                         " MONOCHROME" + std::to_string(photometric) + " window " +
                                         std::to_string(w.width) + "/" + std::to_string(w.centre);
                // The window before this one left the zoom at 2.
                h.port.FView.SetZoom(1.0f);
                h.Draw(TnaPixelFormat::BGRX32, side, side);
                ASSERT_EQ(h.width, side) << what;
                const TnaColorTable* table = TnaColorTable::Shared();
                ASSERT_NE(table, nullptr);
                // A copy, because the later draws replace h.image; the 8-bit and zoom 2 pictures
                // are compared with it.
                const std::vector<std::uint8_t> zoom1 = h.image;
                std::int32_t wrong = 0;
                for (std::int32_t y = 0; y < side; ++y)
                    for (std::int32_t x = 0; x < side; ++x) {
                        const std::uint8_t grey = table->Lookup(k.base + y * side + x);
                        const std::uint8_t* p = &zoom1[(std::size_t(y) * side + x) * 4];
                        wrong += p[0] != grey || p[1] != grey || p[2] != grey || p[3] != 0xFF;
                    }
                EXPECT_EQ(wrong, 0) << what << ", 32-bit";
                h.Draw(TnaPixelFormat::Grey8, side, side);
                wrong = 0;
                for (std::int32_t y = 0; y < side; ++y)
                    for (std::int32_t x = 0; x < side; ++x) wrong += h.At(x, y) != zoom1[(std::size_t(y) * side + x) * 4];
                EXPECT_EQ(wrong, 0) << what << ", 8-bit";
                h.port.FView.SetZoom(2.0f);
                h.Draw(TnaPixelFormat::BGRX32, 2 * side, 2 * side);
                ASSERT_EQ(h.width, 2 * side) << what;
                wrong = 0;
                // Row y from the top is side - 1 - y from the bottom, and twice that is an even
                // output row. Counted from the top again it is 2 y + 1: for side 256, y = 0 gives
                // 510 from the bottom, which is row 1.
                for (std::int32_t y = 0; y < side; ++y)
                    for (std::int32_t x = 0; x < side; ++x)
                        wrong += h.At(2 * x, 2 * side - 1 - 2 * (side - 1 - y)) != zoom1[(std::size_t(y) * side + x) * 4];
                EXPECT_EQ(wrong, 0) << what << ", zoom 2";
            }
        }
    }
}
