// The frame request and its reply: compressed frames gathered over their
// fragment items, native frames copied and swapped, lookup tables, and frames
// that are refused or come out blank (logged), never a crash.

#include <gtest/gtest.h>

#include <random>

#include "PixelsBufferFixture.h"
#include "codecs/TsgImageConverter.h"
#include "display/pixels/TnaMonochromBuffer.h"

using namespace pixeltest;

namespace {

constexpr std::int32_t W = 20, H = 10;

std::vector<std::uint8_t> Samples16(unsigned seed, std::int32_t lo = 0, std::int32_t hi = 4095)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int32_t> d(lo, hi);
    std::vector<std::uint8_t> s(std::size_t(W * H * 2));
    for (std::size_t i = 0; i < s.size(); i += 2) Put16(s, i, d(random));
    return s;
}

std::vector<std::uint8_t> Samples8(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> s(std::size_t(W * H));
    for (auto& v : s) v = std::uint8_t(random());
    return s;
}

struct Stream {
    std::vector<std::uint8_t> bytes;
    std::int32_t compression;
};

Stream Encode(int kind, const std::vector<std::uint8_t>& samples, int bytesPerSample)
{
    TsgImageConverter c;
    std::vector<std::uint8_t> out(samples.size() * 4 + 4096);
    std::int32_t n = -1;
    std::int32_t compression = 0;
    if (kind == 1) {
        n = c.RLEEncodeMonochrome(W, H, bytesPerSample * 8, samples.data(), samples.size(), out.data(), out.size());
        compression = 1;
    } else if (kind == 2) {
        n = c.LosslessEncode(W, H, bytesPerSample * 8, samples.data(), samples.size(), out.data(), out.size(),
                             bytesPerSample);
        compression = 2;
    } else {
        std::vector<std::uint8_t> rgb;
        for (std::uint8_t v : samples) rgb.insert(rgb.end(), {v, v, v});
        n = c.LossyEncode(W, H, rgb.data(), rgb.size(), out.data(), out.size());
        compression = 3;
    }
    EXPECT_GT(n, 0);
    out.resize(std::size_t(std::max(n, 0)));
    return {out, compression};
}

// An encapsulated file: an empty offset table item, then each frame's stream
// cut into `pieces` fragment items. The record's tables follow the reader's
// rule: size = the fragments summed, offset = the first one's data (64 bytes
// more for RLE, whose header they leave out).
std::unique_ptr<Harness> Encapsulated(const std::vector<Stream>& frames, std::int32_t bytes, int pieces,
                                      std::int32_t pixelRepresentation = 0)
{
    auto record = NativeRecord(W, H, bytes, 2, std::int32_t(frames.size()));
    record->FCompression = frames[0].compression;
    std::vector<std::uint8_t> file(200, 0);
    auto item = [&](const std::uint8_t* data, std::size_t n) {
        std::size_t at = file.size();
        file.resize(at + 8 + n);
        Put32(file, at, 0xE000FFFEu);
        Put32(file, at + 4, std::uint32_t(n));
        if (n > 0) std::memcpy(file.data() + at + 8, data, n);
        return at + 8;
    };
    item(nullptr, 0);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::vector<std::uint8_t>& s = frames[f].bytes;
        std::size_t first = 0, start = 0;
        for (int p = 0; p < pieces; ++p) {
            std::size_t end = p == pieces - 1 ? s.size() : s.size() * std::size_t(p + 1) / std::size_t(pieces);
            std::size_t at = item(s.data() + start, end - start);
            if (p == 0) first = at;
            start = end;
        }
        const std::uint32_t rle = record->FCompression == 1 ? 64 : 0;
        record->FFrameOffsets[f] = std::uint32_t(first) + rle;
        record->FFrameSizes[f] = std::uint32_t(s.size()) - rle;
    }
    // The sequence delimiter.
    std::size_t at = file.size();
    file.resize(at + 8, 0);
    Put32(file, at, 0xE0DDFFFEu);
    auto h = std::make_unique<Harness>(std::move(record), pixelRepresentation);
    h->file = std::move(file);
    return h;
}

// The prepared main buffer of an unturned, unmirrored frame: its rows in reverse.
std::vector<std::uint8_t> BottomUp(const std::vector<std::uint8_t>& samples, std::size_t rowBytes)
{
    std::vector<std::uint8_t> out;
    for (std::size_t r = samples.size() / rowBytes; r-- > 0;)
        out.insert(out.end(), samples.begin() + std::ptrdiff_t(r * rowBytes),
                   samples.begin() + std::ptrdiff_t((r + 1) * rowBytes));
    return out;
}

struct LogScope {
    LogScope()
    {
        Log().clear();
        SetDisplayLogHandler(Collect);
    }
    ~LogScope() { SetDisplayLogHandler(nullptr); }
};

}  // namespace

TEST(PixelsReply, FragmentedFramesAreGathered)
{
    struct Case {
        int kind, bytes, pieces;
    } cases[] = {{1, 2, 1}, {1, 2, 3}, {1, 1, 4}, {2, 2, 1}, {2, 2, 5}, {2, 1, 2}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> s0 = c.bytes == 2 ? Samples16(1) : Samples8(1);
        std::vector<std::uint8_t> s1 = c.bytes == 2 ? Samples16(2) : Samples8(2);
        auto h = Encapsulated({Encode(c.kind, s0, c.bytes), Encode(c.kind, s1, c.bytes)}, c.bytes, c.pieces);
        for (int frame : {0, 1}) {
            h->port.FFrames.SetFrame(frame);
            EXPECT_TRUE(h->Draw());
            ASSERT_FALSE(h->buffer->IsBlank()) << c.kind << " " << c.pieces;
            const std::vector<std::uint8_t> expected = BottomUp(frame ? s1 : s0, std::size_t(W * c.bytes));
            ASSERT_EQ(std::int64_t(expected.size()), h->buffer->GetFrameSize());
            EXPECT_EQ(std::memcmp(h->buffer->GetBuffer(), expected.data(), expected.size()), 0)
                << "kind " << c.kind << " pieces " << c.pieces << " frame " << frame;
            // The request starts at the first fragment's item header.
            const std::uint64_t header = c.kind == 1 ? 64 : 0;
            EXPECT_EQ(h->lastOffset, h->record->FFrameOffsets[std::size_t(frame)] - header - 8);
            EXPECT_EQ(h->lastPath, "folder/image.dcm");
            EXPECT_EQ(h->lastDestination, h->buffer.get());
        }
    }
}

TEST(PixelsReply, BaselineJpegDecodesAsGrey)
{
    std::vector<std::uint8_t> s = Samples8(5);
    auto h = Encapsulated({Encode(3, s, 1)}, 1, 2);
    h->Draw();
    ASSERT_FALSE(h->buffer->IsBlank());
    // Lossy: close to the samples, not equal.
    const std::vector<std::uint8_t> expected = BottomUp(s, W);
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(int(h->buffer->GetBuffer()[i]) - int(expected[i])));
    EXPECT_LT(worst, 128);
    // A grey stream for a colour image is refused by the decoder's check.
    auto colour = Encapsulated({Encode(3, s, 1)}, 1, 1);
    colour->record->FPhotometric = 3;
    colour->record->FSamplesPerPixel = 3;
    colour->buffer = TnaPixelsBuffer::Create(colour->record.get(), &colour->port, 0);
    colour->buffer->OnLoadFrame = [&](const std::string&, std::uint64_t o, std::uint64_t l, TnaPixelsBuffer*,
                                      TabSeriesContainerNode*) {
        colour->lastOffset = o;
        colour->lastLength = l;
    };
    LogScope log;
    colour->Draw(TnaPixelFormat::BGR24);
    EXPECT_TRUE(colour->buffer->IsBlank());
    ASSERT_FALSE(Log().empty());
    EXPECT_NE(Log()[0].find("components"), std::string::npos) << Log()[0];
}

// Every cut of a compressed reply, and changed bytes, give a frame or a
// blank one with a message; never a crash (run under AddressSanitizer).
TEST(PixelsReply, CutAndCorruptCompressedReplies)
{
    for (int kind : {1, 2, 3}) {
        const int bytes = kind == 3 ? 1 : 2;
        std::vector<std::uint8_t> s = bytes == 2 ? Samples16(9) : Samples8(9);
        auto h = Encapsulated({Encode(kind, s, bytes)}, bytes, 2);
        h->Draw();
        ASSERT_FALSE(h->buffer->IsBlank());
        const std::vector<std::uint8_t> reply = h->Reply();
        LogScope log;
        for (std::size_t cut = 0; cut < reply.size(); cut += std::max<std::size_t>(1, reply.size() / 97)) {
            h->buffer->ReleaseMainBuffer();
            h->buffer->AllocateMainBuffer();
            ASSERT_FALSE(h->buffer->ShowRect(0, 0, W, H));
            Log().clear();
            h->buffer->CopyReply(reply.data(), cut);
            h->buffer->OnFrameLoaded();
            if (cut == 0) {
                // Nothing read: its reader says so (once for its source), not
                // the buffer once per reply.
                EXPECT_TRUE(h->buffer->IsReplyEmpty());
                EXPECT_TRUE(Log().empty()) << Log().front();
            } else if (h->buffer->IsBlank()) {
                EXPECT_FALSE(Log().empty());
            }
        }
        std::mt19937 random(kind);
        for (int trial = 0; trial < 60; ++trial) {
            std::vector<std::uint8_t> bad = reply;
            for (int k = 0; k < 3; ++k) bad[8 + random() % (bad.size() - 8)] = std::uint8_t(random());
            h->buffer->ReleaseMainBuffer();
            h->buffer->AllocateMainBuffer();
            ASSERT_FALSE(h->buffer->ShowRect(0, 0, W, H));
            h->buffer->CopyReply(bad.data(), bad.size());
            h->buffer->OnFrameLoaded();
        }
    }
}

TEST(PixelsReply, NativeRepliesShortLongAndBigEndian)
{
    std::vector<std::uint8_t> s = Samples16(4);
    auto make = [&](bool bigEndian) {
        auto h = std::make_unique<Harness>(NativeRecord(W, H, 2, 2));
        h->record->FBigEndianPixels = bigEndian;
        h->file.assign(100, 0);
        for (std::size_t i = 0; i < s.size(); i += 2) {
            h->file.push_back(bigEndian ? s[i + 1] : s[i]);
            h->file.push_back(bigEndian ? s[i] : s[i + 1]);
        }
        h->file.resize(h->file.size() + 999, 0xAB);  // more bytes follow the frame
        return h;
    };
    for (bool bigEndian : {false, true}) {
        auto h = make(bigEndian);
        h->lastLength = 0;
        h->Draw();
        EXPECT_EQ(h->lastLength, s.size());
        const std::vector<std::uint8_t> expected = BottomUp(s, W * 2);
        EXPECT_EQ(std::memcmp(h->buffer->GetBuffer(), expected.data(), expected.size()), 0) << bigEndian;
        // A reply longer than asked is cut to the request.
        std::vector<std::uint8_t> longer(h->file.begin() + 100, h->file.end());
        h->buffer->ReleaseMainBuffer();
        h->buffer->AllocateMainBuffer();
        h->buffer->ShowRect(0, 0, W, H);
        h->buffer->CopyReply(longer.data(), longer.size());
        h->buffer->OnFrameLoaded();
        EXPECT_EQ(std::memcmp(h->buffer->GetBuffer(), expected.data(), expected.size()), 0) << bigEndian;
    }
    // A short reply leaves the frame blank, logged.
    auto h = make(false);
    LogScope log;
    h->buffer->AllocateMainBuffer();
    h->buffer->ShowRect(0, 0, W, H);
    std::vector<std::uint8_t> reply(h->file.begin() + 100, h->file.begin() + 100 + 17);
    h->buffer->CopyReply(reply.data(), reply.size());
    h->buffer->OnFrameLoaded();
    EXPECT_TRUE(h->buffer->IsBlank());
    EXPECT_FALSE(Log().empty());
    EXPECT_FALSE(h->buffer->GetPixelValue(0, 0).has_value());
    // An empty reply likewise.
    h->buffer->CopyReply(nullptr, 0);
    h->buffer->OnFrameLoaded();
    EXPECT_TRUE(h->buffer->IsBlank());
}

// 8-bit samples in an OW value of a big-endian file lie in the file with each
// byte pair swapped. Frames of an odd size start and end inside a word, so
// every frame's partner bytes must still be found; the value's first byte
// decides the pairing.
TEST(PixelsReply, SwappedBytePairsOfEightBitFrames)
{
    struct Case {
        std::int32_t columns, rows, frames;
        std::uint32_t start;
    } cases[] = {
        {4, 2, 3, 100},  // even frame size
        {3, 3, 3, 100},  // odd frame size: frame 1 starts inside a word, frame 2 ends in the pad byte
        {5, 1, 3, 101},  // odd value offset of a damaged file: pairs counted from the value
    };
    for (const Case& c : cases) {
        const std::uint32_t frameBytes = std::uint32_t(c.columns * c.rows);
        std::vector<std::uint8_t> samples(std::size_t(frameBytes) * c.frames);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(17 + 3 * i);
        // The value padded to whole words, then stored pair by pair swapped.
        std::vector<std::uint8_t> value = samples;
        if (value.size() % 2) value.push_back(0);
        for (std::size_t i = 0; i < value.size(); i += 2) std::swap(value[i], value[i + 1]);
        for (std::int32_t f = 0; f < c.frames; ++f) {
            auto h = std::make_unique<Harness>(NativeRecord(c.columns, c.rows, 1, 2, c.frames, 1, c.start));
            h->record->FBigEndianPixels = true;
            h->record->FSwappedBytePairs = true;
            h->file.assign(c.start, 0xEE);
            h->file.insert(h->file.end(), value.begin(), value.end());
            h->port.FFrames.SetFrame(f);
            h->Draw();
            ASSERT_FALSE(h->buffer->IsBlank()) << c.columns << "x" << c.rows << " frame " << f;
            const std::vector<std::uint8_t> frame(samples.begin() + std::ptrdiff_t(f * frameBytes),
                                                  samples.begin() + std::ptrdiff_t((f + 1) * frameBytes));
            const std::vector<std::uint8_t> expected = BottomUp(frame, c.columns);
            EXPECT_EQ(std::memcmp(h->buffer->GetBuffer(), expected.data(), expected.size()), 0)
                << c.columns << "x" << c.rows << " frame " << f;
        }
    }
    // A file cut inside the last frame's final word leaves that frame blank,
    // logged, never a read past the reply.
    auto h = std::make_unique<Harness>(NativeRecord(3, 3, 1, 2, 2, 1, 100));
    h->record->FBigEndianPixels = true;
    h->record->FSwappedBytePairs = true;
    h->file.assign(100 + 17, 0x11);
    h->port.FFrames.SetFrame(1);
    LogScope log;
    h->Draw();
    EXPECT_TRUE(h->buffer->IsBlank());
    EXPECT_FALSE(Log().empty());
}

TEST(PixelsReply, InconsistentRecordsAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(TabDICOMFileInfo&)> change;
    } cases[] = {
        {"no rows", [](TabDICOMFileInfo& r) { r.FRows = 0; }},
        {"rows absent", [](TabDICOMFileInfo& r) { r.FRows = -1; }},
        {"too many columns", [](TabDICOMFileInfo& r) { r.FColumns = 70000; }},
        {"above the size limit",
         [](TabDICOMFileInfo& r) {
             r.FRows = 65535;
             r.FColumns = 65535;
             r.FFrameSizes[0] = 0xFFFFFFFFu;
         }},
        {"no frames", [](TabDICOMFileInfo& r) { r.FFrameCount = 0; }},
        {"no frame tables", [](TabDICOMFileInfo& r) { r.FreeFrameTables(); }},
        {"short native frame", [](TabDICOMFileInfo& r) { r.FFrameSizes[0] = 10; }},
        {"bits allocated absent", [](TabDICOMFileInfo& r) { r.FBytesPerSample = -1; }},
        {"32-bit samples", [](TabDICOMFileInfo& r) { r.FBytesPerSample = 4; }},
        {"unknown compression", [](TabDICOMFileInfo& r) { r.FCompression = 7; }},
        {"16-bit baseline", [](TabDICOMFileInfo& r) { r.FCompression = 3; }},
    };
    for (const Case& c : cases) {
        LogScope log;
        auto record = NativeRecord(W, H, 2, 2);
        c.change(*record);
        Harness h(std::move(record));
        ASSERT_NE(h.buffer, nullptr) << c.what;
        EXPECT_FALSE(h.buffer->GetRefusal().empty()) << c.what;
        EXPECT_EQ(h.buffer->AllocateMainBuffer(), 0) << c.what;
        EXPECT_EQ(h.buffer->GetBuffer(), nullptr) << c.what;
        EXPECT_TRUE(h.buffer->ShowRect(0, 0, W, H)) << c.what;
        EXPECT_EQ(h.requests, 0) << c.what;
        EXPECT_FALSE(Log().empty()) << c.what;
        EXPECT_FALSE(h.buffer->GetPixelValue(0, 0).has_value()) << c.what;
    }
}

TEST(PixelsReply, UnusualButShownRecords)
{
    // Bits Stored absent, slope 0: shown.
    auto record = NativeRecord(W, H, 2, 1);
    record->FBitsStored = -1;
    record->FRescaleSlope = 0.0f;
    Harness h(std::move(record));
    h.file.assign(100, 0);
    std::vector<std::uint8_t> s = Samples16(3);
    h.file.insert(h.file.end(), s.begin(), s.end());
    h.Draw();
    EXPECT_FALSE(h.buffer->IsBlank());
    EXPECT_EQ(*h.buffer->GetPixelValue(0, 0), s[0] | (s[1] << 8));
    // Without a main buffer no frame is requested: the picture stays blank.
    {
        LogScope log;
        Harness n(NativeRecord(W, H, 2, 2));
        EXPECT_TRUE(n.buffer->ShowRect(0, 0, W, H));
        EXPECT_EQ(n.requests, 0);
        EXPECT_TRUE(n.buffer->IsBlank());
        EXPECT_FALSE(Log().empty());
        EXPECT_EQ(n.buffer->ReleaseMainBuffer(), 0);
        EXPECT_EQ(n.buffer->AllocateMainBuffer(), W * H * 2);
        EXPECT_EQ(n.buffer->AllocateMainBuffer(), 0);
        EXPECT_FALSE(n.buffer->ShowRect(0, 0, W, H));
        EXPECT_EQ(n.requests, 1);
        EXPECT_EQ(n.buffer->ReleaseMainBuffer(), W * H * 2);
        EXPECT_EQ(n.buffer->GetState(), 0);
    }
    // An RLE frame whose offset leaves no room for its header is refused at load.
    auto rle = NativeRecord(W, H, 2, 2);
    rle->FCompression = 1;
    rle->FFrameOffsets[0] = 40;
    Harness r(std::move(rle));
    LogScope log;
    r.buffer->AllocateMainBuffer();
    EXPECT_TRUE(r.buffer->ShowRect(0, 0, W, H));
    EXPECT_EQ(r.requests, 0);
    EXPECT_FALSE(r.buffer->GetRefusal().empty());
}

TEST(PixelsReply, LookupTables)
{
    // An 8-bit image whose table gives more than 8 bits widens to 16-bit samples.
    auto record = NativeRecord(W, H, 1, 2);
    record->FLUTEntries = 256;
    record->FLUTFirstValue = 0;
    record->FLUTDataOffset = 10;
    Harness h(std::move(record));
    TnaLUTProcessing lut(h.record.get(), 0);
    for (int i = 0; i < 256; ++i) {
        lut.GetTable()[2 * i] = std::uint8_t((i * 16) & 0xFF);
        lut.GetTable()[2 * i + 1] = std::uint8_t((i * 16) >> 8);
    }
    lut.SetLoaded();
    h.file.assign(100, 0);
    std::vector<std::uint8_t> s = Samples8(8);
    h.file.insert(h.file.end(), s.begin(), s.end());
    // The frame arrives before the table: stored values.
    h.Draw();
    EXPECT_EQ(h.buffer->GetBytesPerPixel(), 1);
    EXPECT_EQ(*h.buffer->GetPixelValue(3, 2), s[2 * W + 3]);
    // The late table keeps the buffer; the frame is fetched again and mapped.
    h.port.FLUT = &lut;
    h.port.FWindowLevel->Attach(h.record.get(), &h.port.FView, &lut);
    h.buffer->OnLookupTableAttached();
    EXPECT_TRUE(h.Draw());
    EXPECT_EQ(h.requests, 2);
    EXPECT_EQ(h.buffer->GetBytesPerPixel(), 2);
    EXPECT_EQ(h.buffer->GetFrameSize(), W * H * 2);
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) ASSERT_EQ(*h.buffer->GetPixelValue(x, y), s[std::size_t(y * W + x)] * 16);

    // Signed samples and a signed first mapped value; 0 entries stand for 65536.
    struct Case {
        std::int32_t entries, first;
        std::int32_t sample, expected;
    } cases[] = {
        {4, 0xFFFE, -2, 100}, {4, 0xFFFE, -3, 100}, {4, 0xFFFE, 1, 103}, {4, 0xFFFE, 2, 103},
        {0, 0x8000, -25536, 7232 + 7}, {0, 0, 30000, 30007}, {0, 0, -5, 7},
    };
    for (const Case& c : cases) {
        auto r = NativeRecord(4, 1, 2, 2);
        r->FLUTEntries = c.entries;
        r->FLUTFirstValue = c.first;
        r->FLUTDataOffset = 10;
        Harness g(std::move(r), 1);
        TnaLUTProcessing table(g.record.get(), 1);
        for (std::int32_t i = 0; i < table.GetEntryCount(); ++i) {
            const std::int32_t value = c.entries ? 100 + i : (i + 7) & 0xFFFF;
            table.GetTable()[2 * i] = std::uint8_t(value);
            table.GetTable()[2 * i + 1] = std::uint8_t(value >> 8);
        }
        table.SetLoaded();
        g.port.FLUT = &table;
        g.file.assign(108, 0);
        Put16(g.file, 100, c.sample);
        g.Draw();
        EXPECT_EQ(*g.buffer->GetPixelValue(0, 0), c.expected) << c.entries << " " << c.sample;
    }
}

// A source slice of a reconstruction: decoded and mapped by its own sign rule
// (a signed sample -1 looks up the entry of -1, not of 65535), rows left in
// file order unless asked, state 1, nothing rendered.
TEST(PixelsReply, PreprocessOfSourceSlices)
{
    for (bool noRowFlip : {true, false}) {
        auto record = NativeRecord(4, 2, 2, 2);
        record->FLUTEntries = 0;  // 65536 entries
        record->FLUTFirstValue = 0;
        record->FLUTDataOffset = 10;
        Harness h(std::move(record), 1);
        TnaLUTProcessing lut(h.record.get(), 1);
        for (std::int32_t i = 0; i < 65536; ++i) {
            const std::int32_t value = i ^ 0x5555;
            lut.GetTable()[2 * i] = std::uint8_t(value);
            lut.GetTable()[2 * i + 1] = std::uint8_t(value >> 8);
        }
        lut.SetLoaded();
        h.port.FLUT = &lut;
        h.file.assign(116, 0);
        Put16(h.file, 100, -1);      // first row
        Put16(h.file, 108, 1234);    // second row
        h.buffer->AllocateMainBuffer();
        ASSERT_FALSE(h.buffer->ShowRect(0, 0, 4, 2));
        std::vector<std::uint8_t> reply = h.Reply();
        h.buffer->CopyReply(reply.data(), reply.size());
        ASSERT_TRUE(h.buffer->MarkFrameLoaded());
        auto* mono = dynamic_cast<TnaMonochromBuffer*>(h.buffer.get());
        ASSERT_NE(mono, nullptr);
        mono->Preprocess(noRowFlip);
        EXPECT_EQ(h.buffer->GetState(), noRowFlip ? 1 : 2);
        const auto* main = reinterpret_cast<const std::uint16_t*>(h.buffer->GetBuffer());
        const std::size_t first = noRowFlip ? 0 : 4, second = noRowFlip ? 4 : 0;
        EXPECT_EQ(main[first], lut.Map(-1));
        EXPECT_NE(main[first], 65535 ^ 0x5555);
        EXPECT_EQ(main[second], lut.Map(1234));
    }
}
