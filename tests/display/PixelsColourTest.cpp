// Colour buffers: 32-bit pixels, conversions, orientation and the three
// output forms.

#include <gtest/gtest.h>

#include <random>

#include "PixelsBufferFixture.h"
#include "codecs/TsgImageConverter.h"
#include "display/pixels/TnaYBRFullBuffer.h"

using namespace pixeltest;

// Checks how colour frames become 32-bit pixels and are drawn, by feeding small synthetic records
// through Harness and comparing bytes. A record says where its frame lies in h.file; Draw points
// the buffer at an image, delivers the frame from that file when the buffer needs it, and leaves
// the result for At to read. File bytes, turns and inversion therefore have to be in place before
// Draw. The main buffer holds 0, R, G, B for a pixel, while 24-bit output puts blue first, so
// there channel 2 of At is red.
TEST(PixelsColour, InterleavedRGBToPixelsAndOutputs)
{
    const std::uint8_t bytes[] = {10, 20, 30, 40, 50, 60, 0, 0, 0, 255, 255, 255};
    for (TnaPixelFormat format : {TnaPixelFormat::BGR24, TnaPixelFormat::Grey8, TnaPixelFormat::BGRX32}) {
        Harness h(NativeRecord(4, 1, 1, 3, 1, 3));
        // NativeRecord places the first frame at offset 100 by default, so this many filler bytes
        // must come before the pixel data.
        h.file.assign(100, 0);
        h.file.insert(h.file.end(), std::begin(bytes), std::end(bytes));
        h.Draw(format);
        const std::uint8_t* main = h.buffer->GetBuffer();
        const std::uint8_t pixels[] = {0, 10, 20, 30, 0, 40, 50, 60};
        EXPECT_EQ(std::memcmp(main, pixels, sizeof pixels), 0);
        if (format == TnaPixelFormat::BGR24) {
            const std::uint8_t expected[] = {30, 20, 10, 60, 50, 40, 0, 0, 0, 255, 255, 255};
            EXPECT_EQ(std::memcmp(h.image.data(), expected, sizeof expected), 0);
        } else if (format == TnaPixelFormat::Grey8) {
            // The greys agree with the usual luminance weights: 0.299 * 10 + 0.587 * 20 + 0.114 *
            // 30 = 18.15, and 48.15 for the second pixel.
            EXPECT_EQ(h.At(0, 0), 18);
            EXPECT_EQ(h.At(1, 0), 48);
            EXPECT_EQ(h.At(3, 0), 255);
        } else {
            const std::uint8_t expected[] = {30, 20, 10, 255, 60, 50, 40, 255};
            EXPECT_EQ(std::memcmp(h.image.data(), expected, sizeof expected), 0);
        }
    }
}

TEST(PixelsColour, InvertedOutputIsTheComplement)
{
    Harness h(NativeRecord(4, 1, 1, 3, 1, 3));
    h.file.assign(100, 0);
    for (int i = 0; i < 12; ++i) h.file.push_back(std::uint8_t(i * 20));
    h.port.FView.SetInvert(true);
    h.Draw(TnaPixelFormat::BGR24);
    // Pixel p holds R = 60p, G = 60p + 20, B = 60p + 40, and 2 - c maps the output's blue-first
    // order back to that. For p = 1, c = 0 the stored blue is 100 and the output 155; the cast
    // cuts the int result of ~ to one byte.
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(h.At(p, 0, c), std::uint8_t(~(p * 60 + (2 - c) * 20)));
}

TEST(PixelsColour, PlanarConfigurationOne)
{
    Harness h(NativeRecord(4, 1, 1, 3, 1, 3));
    // Harness has already created the buffer here, so the expected colours also require the buffer
    // to look at this field when the frame arrives, not only at creation.
    h.record->FPlanarConfiguration = 1;
    h.file.assign(100, 0);
    const std::uint8_t planes[] = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
    h.file.insert(h.file.end(), std::begin(planes), std::end(planes));
    h.Draw(TnaPixelFormat::BGR24);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(h.At(p, 0, 2), 1 + p);   // red
        EXPECT_EQ(h.At(p, 0, 1), 11 + p);  // green
        EXPECT_EQ(h.At(p, 0, 0), 21 + p);  // blue
    }
}

TEST(PixelsColour, YBRFullClampsToTheByteRange)
{
    // For {255, 128, 255} red is 255 + 1.402 * 127 = 433, held at 255, and green is 255 - 0.714 *
    // 127 = 164.3, cut to 164. The last case brings green and blue close to zero.
    struct Case {
        std::uint8_t y, cb, cr, r, g, b;
    } cases[] = {
        {128, 128, 128, 128, 128, 128},
        {255, 128, 255, 255, 164, 255},  // red would be 433
        {0, 128, 0, 0, 91, 0},           // red would be -179
        {76, 85, 255, 254, 0, 0},
    };
    for (const Case& c : cases) {
        // The packed pixel has red in bits 8 to 15, green in 16 to 23 and blue in 24 to 31; the
        // low byte must stay zero.
        std::uint32_t p = TnaYBRFullBuffer::FromYBR(c.y, c.cb, c.cr);
        EXPECT_EQ((p >> 8) & 0xFF, c.r) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
        EXPECT_EQ((p >> 16) & 0xFF, c.g) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
        EXPECT_EQ(p >> 24, c.b) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
        EXPECT_EQ(p & 0xFF, 0u);
    }
}

// (x, y)-coded colour frames in every orientation state.
TEST(PixelsColour, CodedFramesInEveryState)
{
    // Unequal sides expose a width and height that were not swapped after a turn. The codes still
    // fit a byte: 11 * 20 = 220 and 7 * 30 = 210.
    constexpr std::int32_t W = 12, H = 8;
    for (const char* ops : {"", "H", "V", "HV", "L", "LH", "LV", "LHV", "R", "RH", "RV", "RHV"}) {
        Harness h(NativeRecord(W, H, 1, 3, 1, 3));
        h.file.assign(100, 0);
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) {
                h.file.push_back(std::uint8_t(x * 20));
                h.file.push_back(std::uint8_t(y * 30));
                h.file.push_back(77);
            }
        for (const char* p = ops; *p; ++p) {
            if (*p == 'L') h.port.FView.RotateLeft();
            if (*p == 'R') h.port.FView.RotateRight();
            if (*p == 'H') h.port.FView.FlipHorizontal();
            if (*p == 'V') h.port.FView.FlipVertical();
        }
        h.Draw(TnaPixelFormat::BGR24);
        const TnaDicomProcessingBasis& view = h.port.FView;
        ASSERT_EQ(h.width, view.GetCurrentWidth());
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) {
                // (u, v) is where source pixel (x, y) must appear, and w by hh is the turned size.
                // A left turn sends (0, 0) to (0, 11), a right turn to (7, 0). Mirrors come after
                // the turn, so they use the turned size.
                std::int32_t u = x, v = y, w = W, hh = H;
                if (view.IsRotatedLeft()) {
                    u = y;
                    v = W - 1 - x;
                    w = H;
                    hh = W;
                } else if (view.IsRotatedRight()) {
                    u = H - 1 - y;
                    v = x;
                    w = H;
                    hh = W;
                }
                if (view.IsFlippedHorizontal()) u = w - 1 - u;
                if (view.IsFlippedVertical()) v = hh - 1 - v;
                ASSERT_EQ(h.At(u, v, 2), x * 20) << ops;
                ASSERT_EQ(h.At(u, v, 1), y * 30) << ops;
                ASSERT_EQ(h.At(u, v, 0), 77) << ops;
            }
        EXPECT_FALSE(h.buffer->GetPixelValue(0, 0).has_value());
    }
}

// Each frame, native (interleaved or planar) or RLE, becomes pixels in the
// main buffer the memory manager allocated, not in a block of its own; and
// frames of more pixels than one conversion run hold every pixel.
TEST(PixelsColour, FramesArePreparedInTheirMainBuffer)
{
    constexpr std::int32_t W = 101, H = 61;  // more pixels than a run of the in-place conversion
    constexpr std::size_t n = std::size_t(W) * H;
    std::mt19937 random(7);
    std::vector<std::uint8_t> frames[2];  // interleaved triplets, top row first
    for (auto& f : frames) {
        f.resize(3 * n);
        for (auto& v : f) v = std::uint8_t(random());
    }
    // The layout a frame is stored in: 0 interleaved, 1 planar, 2 RLE.
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        auto record = NativeRecord(W, H, 1, 3, 2, 3);
        record->FPlanarConfiguration = layout == 1 ? 1 : 0;
        record->FCompression = layout == 2 ? 1 : 0;
        std::vector<std::uint8_t> file(100, 0);
        for (std::size_t f = 0; f < 2; ++f) {
            std::vector<std::uint8_t> stored = frames[f];
            // Sample c of pixel i moves to c * n + i: all reds, then all greens, then all blues.
            if (layout == 1)
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t c = 0; c < 3; ++c) stored[c * n + i] = frames[f][3 * i + c];
            if (layout == 2) {
                // One fragment item; the tables point past the RLE header.
                TsgImageConverter codec;
                std::vector<std::uint8_t> rle(8 * n + 4096);
                const std::int32_t size = codec.RLEEncodeRGB(W, H, true, stored.data(), stored.size(), rle.data(),
                                                             rle.size());
                ASSERT_GT(size, 64);
                rle.resize(std::size_t(size) + std::size_t(size % 2));
                const std::size_t at = file.size();
                file.resize(at + 8);
                Put32(file, at, 0xE000FFFEu);
                Put32(file, at + 4, std::uint32_t(rle.size()));
                // The offset skips the 8 bytes of item tag and length and the 64-byte RLE header,
                // and the size leaves the header out too. The first item starts at 100, so its
                // frame offset is 172.
                record->FFrameOffsets[f] = std::uint32_t(at + 8 + 64);
                record->FFrameSizes[f] = std::uint32_t(rle.size() - 64);
                stored = rle;
            }
            file.insert(file.end(), stored.begin(), stored.end());
        }
        // The layout fields and frame tables must be final before this, since the Harness
        // constructor creates the buffer from the record. The file bytes are read only during Draw
        // and can follow.
        Harness h(std::move(record));
        h.file = std::move(file);
        ASSERT_TRUE(h.buffer->GetRefusal().empty()) << h.buffer->GetRefusal();
        // Allocating before the first Draw fixes the address to compare with, because Draw
        // allocates only when there is no buffer yet.
        ASSERT_GT(h.buffer->AllocateMainBuffer(), 0);
        const std::uint8_t* allocated = h.buffer->GetBuffer();
        for (std::int32_t f = 0; f < 2; ++f) {
            SCOPED_TRACE(f);
            h.port.FFrames.SetFrame(f);
            ASSERT_TRUE(h.Draw(TnaPixelFormat::BGR24));
            ASSERT_FALSE(h.buffer->IsBlank());
            EXPECT_EQ(h.buffer->GetBuffer(), allocated);
            for (std::size_t i = 0; i < n; ++i) {
                const std::int32_t x = std::int32_t(i % W), y = std::int32_t(i / W);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(h.At(x, y, 2 - c), frames[f][3 * i + std::size_t(c)]) << x << ", " << y;
            }
        }
    }
}

TEST(PixelsColour, WhatIsNotShown)
{
    // Palette colour and other interpretations get no buffer.
    for (std::int32_t photometric : {5, 6, 7, 8, 10, -1}) {
        auto record = NativeRecord(4, 4, 1, photometric, 1, 3);
        FakeShowPort port(record.get());
        EXPECT_EQ(TnaPixelsBuffer::Create(record.get(), &port, 0), nullptr) << photometric;
    }
    // 16-bit colour and native YBR_FULL_422 are refused.
    struct Case {
        std::int32_t photometric, bytes, compression;
    } refused[] = {{3, 2, 0}, {4, 2, 1}, {9, 1, 0}, {9, 1, 1}, {9, 1, 2}};
    for (const Case& c : refused) {
        // The log is one static list shared by the whole program, so it is emptied for each case;
        // otherwise an earlier refusal would satisfy the check below.
        Log().clear();
        SetDisplayLogHandler(Collect);
        Harness h(NativeRecord(4, 4, c.bytes, c.photometric, 1, 3));
        h.record->FCompression = c.compression;
        // The buffer made by Harness saw the record before its compression was set, so a new one
        // is created from the finished record.
        h.buffer = TnaPixelsBuffer::Create(h.record.get(), &h.port, 0);
        ASSERT_NE(h.buffer, nullptr);
        EXPECT_FALSE(h.buffer->GetRefusal().empty());
        EXPECT_EQ(h.buffer->AllocateMainBuffer(), 0);
        EXPECT_EQ(h.requests, 0);
        EXPECT_FALSE(Log().empty());
        SetDisplayLogHandler(nullptr);
    }
}
