// Frame tables of encapsulated and native Pixel Data in files built byte by
// byte, the choice between the header read and the whole read, and cut files.
#include <gtest/gtest.h>

#include "RecordFixtures.h"

namespace {

using namespace recordtest;
using namespace testbytes;

constexpr const char* kRle = "1.2.840.10008.1.2.5";
constexpr const char* kJpegLossless = "1.2.840.10008.1.2.4.70";
constexpr const char* kExplicit = "1.2.840.10008.1.2.1";

// A fragment of `length` bytes; `jpeg` puts FF D8 at its start.
Bytes Fragment(std::size_t length, bool jpeg = false, unsigned char fill = 0x11)
{
    // The default fill is not FF D8, so a fragment without `jpeg` cannot pass for the start of a
    // JPEG image.
    Bytes data(length, fill);
    if (jpeg && length >= 2) {
        data[0] = 0xFF;
        data[1] = 0xD8;
    }
    if (!jpeg && length >= 4) data[0] = 2;  // an RLE header's segment count
    return Item(data);
}

// Image elements in ascending tag order, as a data set needs. They describe 64 x 64 pixels of 16
// bits, so a native frame takes 8192 bytes. An empty `frames` leaves out Number of Frames
// altogether.
Bytes Header(const std::string& frames)
{
    Bytes data = Join({Explicit(0x0028, 0x0002, "US", U16(1)), Explicit(0x0028, 0x0004, "CS", Text("MONOCHROME2 "))});
    // DICOM values have even length, so an odd digit string gets a trailing space.
    if (!frames.empty()) data = Join({data, Explicit(0x0028, 0x0008, "IS", Text(frames.size() % 2 ? frames + " " : frames))});
    return Join({data, Explicit(0x0028, 0x0010, "US", U16(64)), Explicit(0x0028, 0x0011, "US", U16(64)),
                 Explicit(0x0028, 0x0100, "US", U16(16))});
}

struct Encapsulated {
    Bytes file;
    // File position of the Pixel Data value, which is the tag of the offset table item rather than
    // the first fragment.
    std::uint64_t valueOffset;  // P
};

Encapsulated Build(const char* syntax, const std::string& frames, const std::vector<std::uint32_t>& table,
                   const std::vector<Bytes>& fragments, const Bytes& after = {})
{
    // The offset table item is written even when `table` is empty; it is then just its 8-byte
    // header.
    Bytes bot;
    for (std::uint32_t v : table) bot = Join({bot, U32(v)});
    Bytes items = Item(bot);
    for (const Bytes& f : fragments) items = Join({items, f});
    items = Join({items, SequenceEnd()});
    const Bytes meta = Meta(syntax);
    const Bytes header = Header(frames);
    const Bytes pixel = Explicit(0x7FE0, 0x0010, "OB", items, kUndefined);
    Encapsulated e;
    e.file = Part10(meta, Join({header, pixel, after}));
    // 132 is the preamble with "DICM", and 12 the header of an OB element: tag, VR, two reserved
    // bytes and a 32-bit length. `after` lies behind the value and does not shift it.
    e.valueOffset = 132 + meta.size() + header.size() + 12;
    return e;
}

// With the default name, repeated calls on one directory write to the same path, which the loops
// over many variants rely on.
std::string Write(const TempDir& dir, const Bytes& bytes, const char* name = "f.dcm")
{
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

struct Expected {
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint64_t> offsets;  // from B = P + the offset table item's total size
};

// `b` is the position of the first fragment's tag: P + 8 for an empty table, plus 4 for each table
// entry. A failed assertion leaves this helper but not the calling test.
void ExpectFrames(const TanImageDicomFileInfo& r, std::uint64_t b, const Expected& x)
{
    ASSERT_EQ(r.FValid, 1) << r.FError;
    ASSERT_EQ(r.FFrameCount, static_cast<int>(x.sizes.size()));
    for (std::size_t i = 0; i < x.sizes.size(); ++i) {
        EXPECT_EQ(r.FFrameSizes[i], x.sizes[i]) << "frame " << i;
        EXPECT_EQ(r.FFrameOffsets[i], b + x.offsets[i]) << "frame " << i;
    }
}

TEST(EncapsulatedFrames, RleTwoFramesOfOneFragment)
{
    for (bool withTable : {false, true}) {
        SCOPED_TRACE(withTable);
        TempDir dir;
        // Table entries count from the first fragment's tag, so the second frame is at 5000 + 8 =
        // 5008.
        const std::vector<std::uint32_t> table = withTable ? std::vector<std::uint32_t>{0, 5008} : std::vector<std::uint32_t>{};
        auto e = Build(kRle, "2", table, {Fragment(5000), Fragment(5000)});
        auto r = Fill(Write(dir, e.file));
        EXPECT_FALSE(r->FReadWhole);
        EXPECT_EQ(r->FCompression, 1);
        // The 64-byte RLE header is not part of a frame: 5000 - 64 = 4936 bytes, starting at 8 +
        // 64 = 72. The second frame starts at 5008 + 72 = 5080.
        ExpectFrames(*r, e.valueOffset + 8 + 4 * table.size(), {{4936, 4936}, {72, 5080}});
    }
}

TEST(EncapsulatedFrames, FramesSplitOverFragments)
{
    TempDir dir;
    // Frame 0: fragments of 100 and 50 bytes; frame 1: 60 and 40.
    auto e = Build(kJpegLossless, "2", {0, 108 + 58},
                   {Fragment(100, true), Fragment(50), Fragment(60, true), Fragment(40)});
    auto r = Fill(Write(dir, e.file));
    EXPECT_EQ(r->FCompression, 2);
    // Sizes add up the fragment contents without the item headers between them, 100 + 50 = 150.
    // Offsets point at the first content byte: the second frame's item is at 108 + 58 = 166 and
    // its data 8 bytes later.
    ExpectFrames(*r, e.valueOffset + 16, {{150, 100}, {8, 108 + 58 + 8}});
}

TEST(EncapsulatedFrames, WithoutTableJpegStartsMarkTheFrames)
{
    TempDir dir;
    // The same fragments as with a table. Here the third one is known to start frame 1 by its
    // leading FF D8, and the result must be the same.
    auto e = Build(kJpegLossless, "2", {}, {Fragment(100, true), Fragment(50), Fragment(60, true), Fragment(40)});
    ExpectFrames(*Fill(Write(dir, e.file)), e.valueOffset + 8, {{150, 100}, {8, 108 + 58 + 8}});
}

TEST(EncapsulatedFrames, WithoutTableOneFrameTakesEveryFragment)
{
    TempDir dir;
    auto e = Build(kJpegLossless, "", {}, {Fragment(100, true), Fragment(50), Fragment(60)});
    // With no Number of Frames there is one frame, so all fragments join: 100 + 50 + 60 = 210.
    ExpectFrames(*Fill(Write(dir, e.file)), e.valueOffset + 8, {{210}, {8}});
}

TEST(EncapsulatedFrames, WithoutTableOrMarkersOneFragmentPerFrame)
{
    TempDir dir;
    auto e = Build(kRle, "2", {}, {Fragment(100), Fragment(80), Fragment(70)});
    // Three fragments for two frames: the last frame takes what is left, 80 + 70 - 64 = 86 bytes.
    // The RLE header is taken off once per frame, not per fragment.
    ExpectFrames(*Fill(Write(dir, e.file)), e.valueOffset + 8, {{36, 86}, {72, 108 + 72}});
}

TEST(EncapsulatedFrames, TableThatMissesTheFragmentsIsNotUsed)
{
    TempDir dir;
    // 30 points into the middle of the first fragment; the second one starts at 108. The table is
    // ignored for finding frames, but its 8 bytes of entries still shift the data, hence the + 16
    // below.
    auto e = Build(kRle, "2", {0, 30}, {Fragment(100), Fragment(80)});
    ExpectFrames(*Fill(Write(dir, e.file)), e.valueOffset + 16, {{36, 16}, {72, 108 + 72}});
}

TEST(EncapsulatedFrames, FrameCountClampedToTheFragments)
{
    TempDir dir;
    // Five frames are declared but only two fragments exist, so two frames are reported.
    auto e = Build(kRle, "5", {}, {Fragment(100), Fragment(80)});
    ExpectFrames(*Fill(Write(dir, e.file)), e.valueOffset + 8, {{36, 16}, {72, 108 + 72}});
}

TEST(EncapsulatedFrames, InvalidPixelData)
{
    const struct {
        const char* name;
        Encapsulated e;
    } cases[] = {
        {"no fragments", Build(kRle, "1", {}, {})},
        {"RLE fragment shorter than its header", Build(kRle, "2", {}, {Fragment(100), Fragment(62)})},
        {"JPEG without fragments", Build(kJpegLossless, "", {}, {})},
    };
    // An RLE fragment of 62 bytes cannot hold the 64-byte header. A rejected file must also come
    // with an error text.
    for (const auto& c : cases) {
        TempDir dir;
        auto r = Fill(Write(dir, c.e.file));
        EXPECT_EQ(r->FValid, 0) << c.name;
        EXPECT_FALSE(r->FError.empty()) << c.name;
    }
}

TEST(EncapsulatedFrames, ElementsAfterPixelData)
{
    const struct {
        const char* name;
        Bytes after;
        bool valid;
        bool whole;
    } cases[] = {
        {"trailing padding element", Explicit(0xFFFC, 0xFFFC, "OB", Bytes(16, 0x22)), true, false},
        {"zero bytes", Bytes(40, 0), true, false},
        {"an element out of tag order", Explicit(0x0028, 0x0010, "US", U16(7)), false, true},
        {"bytes that are no element", Bytes(5, 0x33), false, true},
        {"an element running past the end", Explicit(0xFFFC, 0xFFFC, "OB", Bytes(16, 0x22), 64), false, true},
    };
    // What follows Pixel Data decides which read is used: a well-formed element or zero bytes
    // leave the header read sufficient, while the other cases go on to the whole read and are
    // still found invalid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto e = Build(kRle, "1", {}, {Fragment(100)}, c.after);
        auto r = Fill(Write(dir, e.file));
        EXPECT_EQ(r->FReadWhole, c.whole);
        EXPECT_EQ(r->FValid, c.valid ? 1 : 0);
        if (c.valid) ExpectFrames(*r, e.valueOffset + 8, {{36}, {72}});
    }
}

TEST(NativeFrames, EmptyValueGivesOneEmptyFrame)
{
    TempDir dir;
    // The largest 32-bit signed frame count on an empty value: the count must not be believed when
    // sizing the frames. The value would start where the file ends, so the offset is the file
    // size.
    const Bytes file = Part10(Meta(kExplicit), Join({Header("2147483647"), Explicit(0x7FE0, 0x0010, "OW", {})}));
    auto r = Fill(Write(dir, file));
    ASSERT_EQ(r->FValid, 1) << r->FError;
    ASSERT_EQ(r->FFrameCount, 1);
    EXPECT_EQ(r->FFrameSizes[0], 0u);
    EXPECT_EQ(r->FFrameOffsets[0], file.size());
}

TEST(EncapsulatedFrames, HeaderBeyondTheWindowNeedsTheWholeRead)
{
    TempDir dir;
    const Bytes meta = Meta(kExplicit);
    // The 110000-byte private element pushes rows, columns and Pixel Data out of the part that the
    // header read covers.
    const Bytes data = Join({Explicit(0x0009, 0x0010, "LO", Text("PRIVATE ")), Explicit(0x0009, 0x1010, "OB", Bytes(110000, 1)),
                             Header("2"), Explicit(0x7FE0, 0x0010, "OB", Bytes(64, 3))});
    const Bytes file = Part10(meta, data);
    auto r = Fill(Write(dir, file));
    EXPECT_TRUE(r->FReadWhole);
    // Less than the one 64 x 64 frame of its two: one frame.
    ExpectFrames(*r, file.size() - 64, {{64}, {0}});
}

// Every cut of a small file gives the same record both ways (Fill compares)
// and never reads outside the file's bytes.
TEST(EncapsulatedFrames, EveryCutReadsTheSameBothWays)
{
    TempDir dir;
    const Bytes rle = Build(kRle, "2", {0, 108}, {Fragment(100), Fragment(80)}).file;
    const Bytes native = Part10(Meta(kExplicit), Join({Header("2"), Explicit(0x7FE0, 0x0010, "OW", Bytes(40, 5))}));
    for (const Bytes* whole : {&rle, &native}) {
        // `cut` is the length kept. Starting at 100 also covers files that end inside the
        // preamble, and the last round is the complete file.
        for (std::size_t cut = 100; cut <= whole->size(); ++cut) {
            SCOPED_TRACE(cut);
            const std::string path = Write(dir, Bytes(whole->begin(), whole->begin() + cut));
            auto r = Fill(path);
            // Shorter files may be valid or not; for them the test relies on the comparison within
            // Fill.
            if (cut == whole->size()) {
                EXPECT_EQ(r->FValid, 1) << r->FError;
            }
            // Stops at the first failing cut, which would otherwise be followed by a long run of
            // similar reports.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(EncapsulatedFrames, ChangedItemHeadersReadTheSameBothWays)
{
    TempDir dir;
    const Encapsulated e = Build(kJpegLossless, "2", {0, 108}, {Fragment(100, true), Fragment(80, true)});
    // Every byte of the item headers and the delimiter set to a few values.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < 8; ++i) {
        positions.push_back(e.valueOffset + i);                 // offset table item
        // 16 is the table item's 8-byte header plus its two entries. The second fragment follows
        // 108 bytes later, being 100 bytes of data and 8 of header.
        positions.push_back(e.valueOffset + 16 + i);            // first fragment
        positions.push_back(e.valueOffset + 16 + 108 + i);      // second fragment
        positions.push_back(e.file.size() - 8 + i);             // delimiter
    }
    for (std::size_t p : positions) {
        for (unsigned char v : {0x00, 0x01, 0x7F, 0xFF}) {
            // Starts from the intact file each time, so exactly one byte is set per round. In the
            // high byte of a length, 0x7F or 0xFF makes an item reach far past the end of the
            // file.
            Bytes changed = e.file;
            changed[p] = v;
            SCOPED_TRACE(testing::Message() << "byte " << p << " = " << int(v));
            // The result is not used, since validity depends on the byte changed; Fill itself
            // compares the two ways of reading.
            Fill(Write(dir, changed));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
