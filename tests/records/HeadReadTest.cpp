// The record read from a file's head (the judging read of a file said
// changed): it reads as the whole read does, stopped at the Pixel Data, with
// its checks. Crafted files of a declared frame count the file cannot hold,
// an Extended Offset Table before the Pixel Data, heads of very many
// elements, files that are no DICOM and elements past the end of the file;
// the first read's step-over of the same heads.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstring>

#include "RecordFixtures.h"
#include "codecs/TsgRLEEngine.h"
#include "records/images/TabImageFields.h"
#include "records/images/TabPixelByteOrder.h"
#include "records/images/TabPixelLayout.h"

namespace {

using namespace recordtest;
using namespace testbytes;

constexpr const char* kExplicit = "1.2.840.10008.1.2.1";

Bytes Even(const std::string& text) { return Text(text.size() % 2 ? text + " " : text); }

// A native 2 x 2 image of 16 bits; `frames` declared, a Pixel Data element
// that says `declared` bytes and holds `held`, `before` elements in front of
// the image's own.
Bytes Native(const std::string& frames, std::uint32_t declared, std::size_t held, const Bytes& before = {})
{
    Bytes data = Join({Explicit(0x0008, 0x0060, "CS", Even("CT")), Explicit(0x0028, 0x0002, "US", U16(1)),
                       Explicit(0x0028, 0x0004, "CS", Even("MONOCHROME2"))});
    if (!frames.empty()) data = Join({data, Explicit(0x0028, 0x0008, "IS", Even(frames))});
    data = Join({data, Explicit(0x0028, 0x0010, "US", U16(2)), Explicit(0x0028, 0x0011, "US", U16(2)),
                 Explicit(0x0028, 0x0100, "US", U16(16)), Explicit(0x0028, 0x0101, "US", U16(16)),
                 Explicit(0x0028, 0x0102, "US", U16(15))});
    // Private elements sort before the image's group 0028 only when in group
    // 0009: `before` holds such.
    return Part10(Meta(kExplicit),
                  Join({before, data, Explicit(0x7FE0, 0x0010, "OW", Bytes(held, 0x21), declared)}));
}

// The Pixel Data header's two reserved bytes set (a whole read does not
// read them).
Bytes WithReservedBytes(Bytes file)
{
    const unsigned char tag[] = {0xE0, 0x7F, 0x10, 0x00};
    const auto at = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag));
    EXPECT_NE(at, file.end());
    at[6] = 0x00;
    at[7] = 0x41;
    return file;
}

// A JPEG image of 2 x 2 whose one fragment has an odd length (as some
// writers leave it; a whole read takes it).
Bytes OddFragment()
{
    const Bytes data = Join({Explicit(0x0028, 0x0002, "US", U16(1)), Explicit(0x0028, 0x0004, "CS", Even("MONOCHROME2")),
                             Explicit(0x0028, 0x0010, "US", U16(2)), Explicit(0x0028, 0x0011, "US", U16(2)),
                             Explicit(0x0028, 0x0100, "US", U16(8)), Explicit(0x0028, 0x0101, "US", U16(8)),
                             Explicit(0x0028, 0x0102, "US", U16(7)),
                             Explicit(0x7FE0, 0x0010, "OB",
                                      Join({Item({}), Item(Bytes{0xFF, 0xD8, 0xFF, 0xD9, 0x00}), SequenceEnd()}),
                                      kUndefined)});
    return Part10(Meta("1.2.840.10008.1.2.4.50"), data);
}

// `count` empty private elements of group 0009.
Bytes EmptyElements(std::size_t count)
{
    Bytes out;
    out.reserve(count * 8 + 20);
    out = Join({Explicit(0x0009, 0x0010, "LO", Even("MAKER"))});
    // The same tag again: not out of order.
    const Bytes e = Explicit(0x0009, 0x1000, "LO", {});
    for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), e.begin(), e.end());
    return out;
}

// The same elements inside one item of a sequence of undefined length.
Bytes NestedEmptyElements(std::size_t count)
{
    Bytes inner;
    inner.reserve(count * 8);
    const Bytes e = Explicit(0x0009, 0x1000, "LO", {});
    for (std::size_t i = 0; i < count; ++i) inner.insert(inner.end(), e.begin(), e.end());
    return Join({Explicit(0x0009, 0x0010, "LO", Even("MAKER")),
                 Explicit(0x0009, 0x1001, "SQ", Join({Item(inner, true), SequenceEnd()}), kUndefined)});
}

struct Case;
std::vector<Case> MakeCases();

struct Case {
    const char* name;
    Bytes bytes;
    // Bytes given to the reader: all of them (0) or the first so many.
    std::size_t given;
    // Whether the reader is told the file's size.
    bool sizeKnown;
    int valid;
    bool cut;
    const char* error;  // a part of FError ("" when valid)
    std::int32_t frames = 0;  // FFrameCount when valid
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = MakeCases();
    return cases;
}

std::vector<Case> MakeCases()
{
    Bytes notDicom(4000, 'x');
    Bytes hugeElement = Native("1", 8, 8, Explicit(0x0009, 0x1002, "OB", Bytes(16, 1), 0xFFFFFFF0u));
    Bytes longElement = Native("1", 8, 8, Explicit(0x0009, 0x1002, "OB", Bytes(3000, 1)));
    return {
        // a. A declared frame count sets no memory; the value is checked
        // against the file.
        {"FramesPastTheFile", Native("100000000", 0xFFFFFFFEu, 8), 0, true, 0, false, "runs past the end of the file"},
        {"MostFramesPastTheFile", Native("2147483647", 0xFFFFFFFEu, 8), 0, true, 0, false,
         "runs past the end of the file"},
        // (one 2 x 2 frame of 16 bits: 8 bytes)
        {"MostFramesOfFewBytes", Native("2147483647", 8, 8), 0, true, 1, false, "", 1},
        {"ManyFramesOfFewBytes", Native("100000000", 8, 8), 0, true, 1, false, "", 1},
        {"FramesOfAValueBeyondTheHead", Native("100000000", 0xFFFFFFFEu, 8), 600, false, 1, false, "", 100000000},
        // c. A head of too many elements is refused at once, with the reason.
        {"ManyEmptyElements", Native("1", 8, 8, EmptyElements(300000)), 0, true, 0, false, "too many to judge"},
        {"ManyEmptyElementsInAnItem", Native("1", 8, 8, NestedEmptyElements(300000)), 0, true, 0, false,
         "too many to judge"},
        {"ManyEmptyElementsOfAHead", Native("1", 8, 8, EmptyElements(400000)), 2500000, false, 0, false,
         "too many to judge"},
        // d. Each refusal names its cause; only a cut head asks for more bytes.
        {"NotDicom", notDicom, 0, true, 0, false, "doesn't correspond with DICOM"},
        {"NotDicomHead", notDicom, 1000, false, 0, false, "doesn't correspond with DICOM"},
        {"ElementPastTheFile", hugeElement, 0, true, 0, false, "runs past the end of the file"},
        {"ElementPastTheLongestHead", hugeElement, 0, false, 0, false, "longer than the 64 MiB"},
        {"ElementPastTheHead", longElement, 1000, false, 0, true, "goes on past the 1000 bytes"},
        {"ElementPastTheHeadOfAKnownFile", longElement, 1000, true, 0, true, "goes on past the 1000 bytes"},
        {"NoPixelData", Part10(Meta(kExplicit), Explicit(0x0008, 0x0060, "CS", Even("CT"))), 0, true, 0, false,
         "no Pixel Data"},
        {"WholeFile", Native("3", 24, 24), 0, true, 1, false, "", 3},
        {"FragmentOfAnOddLength", OddFragment(), 0, true, 1, false, "", 1},
        {"ReservedBytesOfThePixelDataSet", WithReservedBytes(Native("3", 24, 24)), 0, true, 1, false, "", 3},
        // An implicit VR Pixel Data header takes 8 bytes, not 12.
        {"ImplicitPixelDataAtTheEnd",
         Part10(Meta("1.2.840.10008.1.2"), Join({Implicit(0x0028, 0x0010, U16(1)), Implicit(0x0028, 0x0011, U16(1)),
                                                 Implicit(0x0028, 0x0100, U16(16)), Implicit(0x7FE0, 0x0010, U16(7))})),
         0, true, 1, false, "", 1},
    };
}

TEST(HeadRead, JudgesAsTheWholeReadWithItsChecks)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::size_t given = c.given ? std::min(c.given, c.bytes.size()) : c.bytes.size();
        TanImageDicomFileInfo::Head head;
        head.fileSize = c.sizeKnown ? c.bytes.size() : 0;
        TanImageDicomFileInfo r(head, c.bytes.data(), given, "f.dcm");
        EXPECT_EQ(r.FValid, c.valid) << r.FError;
        EXPECT_EQ(r.FHeadCut, c.cut) << r.FError;
        if (c.valid) {
            EXPECT_EQ(r.FFrameCount, c.frames);
        }
        if (c.valid && c.sizeKnown && !c.given) {
            // dcmdump reads the valid files made here.
            TempDir dir;
            ASSERT_TRUE(WriteBytes(dir.File("v.dcm"), c.bytes));
            std::string dump;
            EXPECT_EQ(RunCommand("dcmdump -q " + Quote(dir.File("v.dcm")), &dump), 0) << dump;
            EXPECT_NE(dump.find("(7fe0,0010)"), std::string::npos) << dump;
        }
        if (!c.valid) {
            EXPECT_NE(r.FError.find(c.error), std::string::npos) << r.FError;
            // A refusal keeps nothing of what it read.
            EXPECT_FALSE(r.GetPixelData().found);
        }
        // A head record holds no frame tables: its memory is not set by what
        // the file declares.
        EXPECT_FALSE(r.HasFrameTables());
        // The whole read of a whole file gives the same verdict (it has no
        // bound on the elements).
        if (c.sizeKnown && given == c.bytes.size() && std::string(c.error).find("too many") == std::string::npos) {
            const TanImageDicomFileInfo whole(c.bytes.data(), c.bytes.size(), "f.dcm");
            EXPECT_EQ(whole.FValid, r.FValid) << whole.FError;
            if (whole.FValid) {
                EXPECT_EQ(whole.FFrameCount, r.FFrameCount);
                // A record's first read steps over the same head and finds
                // it the record's (a file nobody changed is drawn).
                const TabHeadImage stepped = ReadHeadImage(c.bytes.data(), c.bytes.size());
                if (stepped.status == TabHeadImage::Status::Read) {
                    EXPECT_TRUE(HeadImageHolds(whole, -1, stepped, c.bytes.data(), c.bytes.size()));
                }
            }
        }
    }
}

// A native 2 x 2 image of `allocated` bits allocated and `stored` stored
// (packed when not whole bytes).
Bytes OfSampleSize(int allocated, int stored)
{
    const Bytes data = Join({Explicit(0x0028, 0x0002, "US", U16(1)), Explicit(0x0028, 0x0004, "CS", Even("MONOCHROME2")),
                             Explicit(0x0028, 0x0010, "US", U16(2)), Explicit(0x0028, 0x0011, "US", U16(2)),
                             Explicit(0x0028, 0x0100, "US", U16(std::uint16_t(allocated))),
                             Explicit(0x0028, 0x0101, "US", U16(std::uint16_t(stored))),
                             Explicit(0x0028, 0x0102, "US", U16(std::uint16_t(stored - 1)))});
    const std::size_t bytes = (4 * std::size_t(allocated) + 15) / 16 * 2;
    return Part10(Meta(kExplicit), Join({data, Explicit(0x7FE0, 0x0010, "OW", Bytes(bytes, 0x21))}));
}

// A record made from a file knows its Bits Allocated, and so does the head
// that a first read steps over. A record that keeps only their whole bytes
// (one of an older "StatInfo.dat") holds with the head of its unchanged file
// whatever they are (12 bits look like 8 to it), and the head tells them;
// one that knows them holds only with a head of the same.
TEST(HeadRead, BitsAllocatedAreReadByBothAndComparedWhereTheRecordKnowsThem)
{
    const struct {
        int allocated, stored;
    } sizes[] = {{8, 8}, {12, 8}, {12, 12}, {16, 12}, {20, 16}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.allocated) + " of " + std::to_string(size.stored));
        const Bytes file = OfSampleSize(size.allocated, size.stored);
        const TanImageDicomFileInfo whole(file.data(), file.size(), "f.dcm");
        ASSERT_EQ(whole.FValid, 1) << whole.FError;
        EXPECT_EQ(whole.FBitsAllocated, size.allocated);
        EXPECT_EQ(whole.FBytesPerSample, size.allocated / 8);
        const TabHeadImage head = ReadHeadImage(file.data(), file.size());
        ASSERT_EQ(head.status, TabHeadImage::Status::Read);
        EXPECT_EQ(head.fields.bitsAllocated, size.allocated);
        EXPECT_EQ(head.fields.bytesPerSample, size.allocated / 8);
        auto record = whole.Clone();
        ASSERT_TRUE(record->HasFrameTables());
        EXPECT_TRUE(HeadImageHolds(*record, -1, head, file.data(), file.size()));
        // Only the whole bytes kept.
        record->FBitsAllocated = 0;
        EXPECT_TRUE(HeadImageHolds(*record, -1, head, file.data(), file.size()));
        EXPECT_EQ(CompareFieldsRead(*record, head), "");
        // Another size of the same bytes, known.
        record->FBitsAllocated = size.allocated + 1;
        EXPECT_FALSE(HeadImageHolds(*record, -1, head, file.data(), file.size()));
        EXPECT_EQ(CompareFieldsRead(*record, head), "bits allocated " + std::to_string(size.allocated) + " (was " +
                                                        std::to_string(record->FBitsAllocated) + ")");
    }
}

// The RLE sample of two frames with an Extended Offset Table before its Pixel
// Data (and its Basic Offset Table emptied, as the standard asks), made by
// byte surgery.
Bytes WithExtendedOffsetTable(const Bytes& file, std::vector<std::uint32_t>& frameItems)
{
    const unsigned char pixelData[] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto at = std::search(file.begin(), file.end(), std::begin(pixelData), std::end(pixelData));
    EXPECT_NE(at, file.end());
    const std::size_t p = std::size_t(at - file.begin());
    const std::size_t table = p + 12;
    std::uint32_t tableLength = 0;
    std::memcpy(&tableLength, file.data() + table + 4, 4);
    const std::size_t items = table + 8 + tableLength;
    // The fragment items and their lengths, up to the delimiter.
    Bytes offsets, lengths;
    std::size_t q = items;
    frameItems.clear();
    for (;;) {
        std::uint32_t tag = 0, length = 0;
        std::memcpy(&tag, file.data() + q, 4);
        std::memcpy(&length, file.data() + q + 4, 4);
        if (tag != 0xE000FFFEu) break;
        frameItems.push_back(std::uint32_t(q - items));
        const std::uint64_t offset = q - items;
        const std::uint64_t value = length;
        for (int b = 0; b < 8; ++b) offsets.push_back(static_cast<unsigned char>(offset >> (8 * b)));
        for (int b = 0; b < 8; ++b) lengths.push_back(static_cast<unsigned char>(value >> (8 * b)));
        q += 8 + length;
    }
    Bytes out(file.begin(), file.begin() + std::ptrdiff_t(p));
    out = Join({out, Explicit(0x7FE0, 0x0001, "OV", offsets), Explicit(0x7FE0, 0x0002, "OV", lengths),
                Bytes(file.begin() + std::ptrdiff_t(p), file.begin() + std::ptrdiff_t(table)), Item(Bytes{}),
                Bytes(file.begin() + std::ptrdiff_t(items), file.end())});
    return out;
}

// The frame the record places, decoded as the viewer decodes it.
Bytes DecodedFrame(const Bytes& file, const TabDICOMFileInfo& r, int frame)
{
    const std::size_t from = r.FFrameOffsets[frame] - 64, size = r.FFrameSizes[frame] + 64;
    EXPECT_LE(from + size, file.size());
    Bytes out(std::size_t(r.FRows) * std::size_t(r.FColumns) * std::size_t(r.FSamplesPerPixel) *
              std::size_t(r.FBytesPerSample));
    const bool ok = TsgRLEEngine().Decode(r.FColumns, r.FRows, r.FSamplesPerPixel, r.FBytesPerSample,
                                          file.data() + from, size, out.data(), out.size());
    EXPECT_TRUE(ok);
    return out;
}

TEST(HeadRead, ExtendedOffsetTableReadsAsTheWholeRead)
{
    const auto sample = ReadBytes(SampleFile("files/pydicom__test_files_SC_rgb_rle_2frame.dcm"));
    ASSERT_TRUE(sample);
    std::vector<std::uint32_t> frameItems;
    const Bytes file = WithExtendedOffsetTable(*sample, frameItems);
    ASSERT_EQ(frameItems.size(), 2u);
    TempDir dir;
    const std::string path = dir.File("eot.dcm");
    ASSERT_TRUE(WriteBytes(path, file));
    // dcmdump reads the file made, Extended Offset Table and all.
    std::string dump;
    ASSERT_EQ(RunCommand("dcmdump " + Quote(path), &dump), 0);
    EXPECT_NE(dump.find("(7fe0,0001)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ExtendedOffsetTableLengths"), std::string::npos);

    const TanImageDicomFileInfo whole(path, std::string(), TanImageDicomFileInfo::ReadMode::Whole);
    ASSERT_EQ(whole.FValid, 1) << whole.FError;
    for (const std::size_t given : {file.size(), std::size_t(file.size() - 1)}) {
        SCOPED_TRACE(given);
        TanImageDicomFileInfo::Head head;
        head.fileSize = file.size();
        const TanImageDicomFileInfo now(head, file.data(), given, path);
        ASSERT_EQ(now.FValid, 1) << now.FError;
        // The record of the sample as it was, judged by the head of the file
        // as it now is, places its frames as the whole read of the new file.
        const TanImageDicomFileInfo before(sample->data(), sample->size(), "before.dcm");
        ASSERT_EQ(before.FValid, 1) << before.FError;
        ASSERT_EQ(TakeLayout(before, before.FPixelRepresentationRead, now), "");
        ASSERT_EQ(before.FFrameCount, whole.FFrameCount);
        for (int i = 0; i < whole.FFrameCount; ++i) {
            EXPECT_EQ(before.FFrameOffsets[i], whole.FFrameOffsets[i]) << i;
            EXPECT_EQ(before.FFrameSizes[i], whole.FFrameSizes[i]) << i;
        }
        // And they draw the pixels pydicom decodes from the new file.
        std::string oracle;
        ASSERT_EQ(RunCommand(std::string(Python()) +
                                 " -c 'import sys, pydicom; a = pydicom.dcmread(sys.argv[1]).pixel_array; "
                                 "sys.stdout.write(a.tobytes().hex())' " +
                                 Quote(path),
                             &oracle),
                  0);
        std::string drawn;
        static constexpr char kHex[] = "0123456789abcdef";
        for (int i = 0; i < before.FFrameCount; ++i)
            for (unsigned char b : DecodedFrame(file, before, i)) {
                drawn.push_back(kHex[b >> 4]);
                drawn.push_back(kHex[b & 15]);
            }
        EXPECT_EQ(drawn.size(), oracle.size());
        EXPECT_TRUE(drawn == oracle);
    }
}


// A Pixel Data element laid out otherwise than its transfer syntax says: of
// a defined length under a compressed syntax (a stream some writers store
// so), or of items under a native one. The whole read lays the value out by
// its length (native frames, or the items), and a judgement of the same
// bytes, or of them moved further on, takes them so rather than refusing the
// file.
TEST(HeadRead, PixelDataLaidOutOtherwiseThanItsSyntaxSaysIsJudgedAsTheWholeReadLaysItOut)
{
    const struct {
        const char* syntax;
        const char* frames;
        bool items;
    } cases[] = {{"1.2.840.10008.1.2.5", "1", false},    {"1.2.840.10008.1.2.5", "2", false},
                 {"1.2.840.10008.1.2.4.50", "1", false}, {"1.2.840.10008.1.2.4.70", "2", false},
                 {kExplicit, "1", true},                 {kExplicit, "2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.syntax) + " x " + c.frames + (c.items ? " in items" : ""));
        const Bytes items = std::string(c.frames) == "1"
                                ? Join({Item({}), Item(Bytes(8, 0x21)), SequenceEnd()})
                                : Join({Item({}), Item(Bytes(4, 0x21)), Item(Bytes(4, 0x22)), SequenceEnd()});
        const Bytes value = c.items ? items : Bytes(8, 0x21);
        const auto made = [&](const Bytes& before) {
            const Bytes data = Join({before, Explicit(0x0028, 0x0002, "US", U16(1)),
                                     Explicit(0x0028, 0x0004, "CS", Even("MONOCHROME2")),
                                     Explicit(0x0028, 0x0008, "IS", Even(c.frames)), Explicit(0x0028, 0x0010, "US", U16(2)),
                                     Explicit(0x0028, 0x0011, "US", U16(2)), Explicit(0x0028, 0x0100, "US", U16(8)),
                                     Explicit(0x0028, 0x0101, "US", U16(8)), Explicit(0x0028, 0x0102, "US", U16(7)),
                                     Explicit(0x7FE0, 0x0010, "OB", value,
                                              c.items ? std::optional<std::uint32_t>(kUndefined) : std::nullopt)});
            return Part10(Meta(c.syntax), data);
        };
        const Bytes file = made({});
        const TanImageDicomFileInfo record(file.data(), file.size(), "file.dcm");
        ASSERT_EQ(record.FValid, 1) << record.FError;
        ASSERT_EQ(record.FCompression != 0, !c.items);
        for (const Bytes& before : {Bytes{}, Explicit(0x0009, 0x0010, "LO", Even("MAKER"))}) {
            const Bytes now = made(before);
            TanImageDicomFileInfo::Head head;
            head.fileSize = now.size();
            const TanImageDicomFileInfo read(head, now.data(), now.size(), "file.dcm");
            ASSERT_EQ(read.FValid, 1) << read.FError;
            const TanImageDicomFileInfo judged(file.data(), file.size(), "file.dcm");
            ASSERT_EQ(TakeLayout(judged, judged.FPixelRepresentationRead, read), "");
            const TanImageDicomFileInfo whole(now.data(), now.size(), "file.dcm");
            ASSERT_EQ(whole.FFrameCount, judged.FFrameCount);
            for (int i = 0; i < whole.FFrameCount; ++i) {
                EXPECT_EQ(judged.FFrameOffsets[i], whole.FFrameOffsets[i]) << i;
                EXPECT_EQ(judged.FFrameSizes[i], whole.FFrameSizes[i]) << i;
            }
        }
    }
}

// The first read's step-over takes what a whole read of the same bytes
// takes: a number of VR SS is none to a whole read (it takes unsigned
// shorts), a text ends at its last character that is no blank or control
// character, a name given twice is the first one, and any part of a head, cut
// anywhere before its Pixel Data, agrees with the record in every field it
// reaches. A refusal of an unchanged file would follow from any difference.
TEST(HeadRead, StepOverTakesNumbersAndNamesAsTheWholeRead)
{
    // A control character ends the Photometric Interpretation (a whole
    // read drops it).
    const Bytes image = Join({Explicit(0x0028, 0x0002, "US", U16(1)), Explicit(0x0028, 0x0004, "CS", Text("MONOCHROME2\x19")),
                              Explicit(0x0028, 0x0010, "US", U16(2)), Explicit(0x0028, 0x0011, "US", U16(2)),
                              Explicit(0x0028, 0x0100, "US", U16(16)), Explicit(0x0028, 0x0101, "US", U16(16)),
                              Explicit(0x0028, 0x0102, "SS", U16(15)), Explicit(0x0028, 0x0103, "US", U16(1)),
                              Explicit(0x7FE0, 0x0010, "OW", Bytes(8, 0x21))});
    const Bytes names = Join({Explicit(0x0010, 0x0020, "LO", Even("FIRST")), Explicit(0x0010, 0x0020, "LO", Even("SECOND")),
                              Explicit(0x0020, 0x000D, "UI", Even("1.2.3")), Explicit(0x0020, 0x000D, "UI", Even("1.2.4"))});
    const Bytes file = Part10(Meta(kExplicit), Join({names, image}));
    const TanImageDicomFileInfo whole(file.data(), file.size(), "f.dcm");
    ASSERT_EQ(whole.FValid, 1) << whole.FError;
    EXPECT_EQ(whole.FHighBit, 0);
    const TanImageDicomFileInfo headRecord(TanImageDicomFileInfo::Head{file.size()}, file.data(), file.size(), "f.dcm");
    ASSERT_EQ(headRecord.FValid, 1) << headRecord.FError;
    const TabHeadImage stepped = ReadHeadImage(file.data(), file.size());
    ASSERT_EQ(stepped.status, TabHeadImage::Status::Read);
    EXPECT_EQ(stepped.fields.highBit, whole.FHighBit);
    EXPECT_EQ(stepped.pixelRepresentationRead, 1);
    EXPECT_EQ(stepped.patientId, headRecord.FIdentity.patientId);
    EXPECT_EQ(stepped.study, headRecord.FIdentity.study);
    EXPECT_TRUE(HeadImageHolds(whole, -1, stepped, file.data(), file.size()));
    for (std::size_t cut = 0; cut <= stepped.valueAt; ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_EQ(CompareFieldsRead(whole, ReadHeadImage(file.data(), cut)), "");
    }
    // A field that differs is named, from as far as the head reaches.
    Bytes other = file;
    const unsigned char rows[] = {0x28, 0x00, 0x10, 0x00, 'U', 'S', 0x02, 0x00};
    const auto at = std::search(other.begin(), other.end(), std::begin(rows), std::end(rows));
    ASSERT_NE(at, other.end());
    at[8] = 4;
    const std::size_t reach = std::size_t(at - other.begin()) + 12;
    EXPECT_EQ(CompareFieldsRead(whole, ReadHeadImage(other.data(), reach)), "rows 4 (was 2)");
}

// Elements of group 0028 that a whole read takes, as real writers leave
// them: an empty value, a Number of Frames with leading zeros or a plus, a
// text of another text VR, a number of VR UN or SS (no number to a whole
// read), the Pixel Representation in implicit VR. The step-over, the whole
// read stopped at the Pixel Data, takes each as the whole read does: the head
// holds for the whole read's record (a file nobody changed is drawn). Cut
// anywhere before its Pixel Data, the walk goes on from where it says with the
// file's further bytes and ends as the whole walk does (a head past the first
// read's bound is read on past it).
TEST(HeadRead, StepOverTakesWhatTheWholeReadTakesAndGoesOnWhereItWasCut)
{
    const auto image = [](const Bytes& planar, const Bytes& frames, const Bytes& rows, const Bytes& photometric) {
        return Join({Explicit(0x0010, 0x0020, "LO", Even("P1")), Explicit(0x0028, 0x0002, "US", U16(1)), photometric,
                     planar, frames, rows, Explicit(0x0028, 0x0011, "US", U16(2)),
                     Explicit(0x0028, 0x0100, "US", U16(16)), Explicit(0x0028, 0x0101, "US", U16(16)),
                     Explicit(0x0028, 0x0102, "US", U16(15)), Explicit(0x0028, 0x0103, "US", U16(1)),
                     Explicit(0x0029, 0x0010, "LO", Even("PAD")), Explicit(0x0029, 0x1010, "OB", Bytes(300, 0x5A)),
                     Explicit(0x7FE0, 0x0010, "OW", Bytes(16, 0x21))});
    };
    const Bytes mono2 = Explicit(0x0028, 0x0004, "CS", Even("MONOCHROME2"));
    const Bytes rows = Explicit(0x0028, 0x0010, "US", U16(2));
    const Bytes two = Explicit(0x0028, 0x0008, "IS", Even("2"));
    // A private sequence of undefined length before the image's group: items
    // of undefined and of defined length, a sequence nested in one, elements
    // of the image's own tags (an icon's) inside, an explicit UN sequence
    // whose items are in implicit VR.
    const Bytes icon = Join({Explicit(0x0028, 0x0010, "US", U16(9)), Explicit(0x0028, 0x0008, "IS", Even("7")),
                             Explicit(0x7FE0, 0x0010, "OB", Bytes(40, 0x33))});
    const Bytes iconImplicit = Join({Implicit(0x0028, 0x0010, U16(9)), Implicit(0x0028, 0x0008, Even("7")),
                                     Implicit(0x7FE0, 0x0010, Bytes(40, 0x33))});
    const Bytes nested = Explicit(0x0009, 0x1002, "SQ", Join({Item(icon, true), SequenceEnd()}), kUndefined);
    const Bytes sequence = Join(
        {Explicit(0x0009, 0x0010, "LO", Even("MAKER")),
         Explicit(0x0009, 0x1001, "SQ",
                  Join({Item(Join({Explicit(0x0009, 0x1010, "OB", Bytes(120, 0x5A)), nested}), true),
                        Item(Join({Explicit(0x0009, 0x1010, "OB", Bytes(90, 0x5B)), icon})),
                        Item(Explicit(0x0009, 0x1010, "OB", Bytes(70, 0x5C)), true), SequenceEnd()}),
                  kUndefined),
         Explicit(0x0009, 0x1003, "UN",
                  Join({Item(Join({Implicit(0x0009, 0x1010, Bytes(60, 0x5D)), Implicit(0x0028, 0x0010, U16(5))}), true),
                        SequenceEnd()}),
                  kUndefined)});
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"an empty Planar Configuration", Part10(Meta(kExplicit), image(Explicit(0x0028, 0x0006, "US", {}), two, rows, mono2))},
        {"frames with leading zeros",
         Part10(Meta(kExplicit), image({}, Explicit(0x0028, 0x0008, "IS", Text("0000000002")), rows, mono2))},
        {"frames with a plus", Part10(Meta(kExplicit), image({}, Explicit(0x0028, 0x0008, "IS", Even("+2")), rows, mono2))},
        {"an empty Number of Frames", Part10(Meta(kExplicit), image({}, Explicit(0x0028, 0x0008, "IS", {}), rows, mono2))},
        {"a photometric interpretation of VR LO",
         Part10(Meta(kExplicit), image({}, two, rows, Explicit(0x0028, 0x0004, "LO", Even("MONOCHROME2"))))},
        {"rows of VR UN", Part10(Meta(kExplicit), image({}, two, Explicit(0x0028, 0x0010, "UN", U16(2)), mono2))},
        {"an empty Rows", Part10(Meta(kExplicit), image({}, two, Explicit(0x0028, 0x0010, "US", {}), mono2))},
        {"implicit VR with an empty Planar Configuration",
         Part10(Meta("1.2.840.10008.1.2"),
                Join({Implicit(0x0010, 0x0020, Even("P1")), Implicit(0x0028, 0x0002, U16(1)),
                      Implicit(0x0028, 0x0004, Even("MONOCHROME2")), Implicit(0x0028, 0x0006, {}),
                      Implicit(0x0028, 0x0008, Text("0000000002")), Implicit(0x0028, 0x0010, U16(2)),
                      Implicit(0x0028, 0x0011, U16(2)), Implicit(0x0028, 0x0100, U16(16)),
                      Implicit(0x0028, 0x0101, U16(16)), Implicit(0x0028, 0x0102, U16(15)),
                      Implicit(0x0028, 0x0103, U16(1)), Implicit(0x0029, 0x1010, Bytes(300, 0x5A)),
                      Implicit(0x7FE0, 0x0010, Bytes(16, 0x21))}))},
        {"frames of VR US", Part10(Meta(kExplicit), image({}, Explicit(0x0028, 0x0008, "US", U16(2)), rows, mono2))},
        {"frames of VR UN", Part10(Meta(kExplicit), image({}, Explicit(0x0028, 0x0008, "UN", Even("2")), rows, mono2))},
        {"a sequence of undefined length before the image",
         Part10(Meta(kExplicit), Join({sequence, image({}, two, rows, mono2)}))},
        {"a sequence of undefined length in implicit VR before the image",
         Part10(Meta("1.2.840.10008.1.2"),
                Join({Implicit(0x0009, 0x1001,
                               Join({Item(Join({Implicit(0x0009, 0x1010, Bytes(120, 0x5A)),
                                                Implicit(0x0009, 0x1002, Join({Item(iconImplicit, true), SequenceEnd()}),
                                                         kUndefined)}),
                                          true),
                                     Item(Implicit(0x0028, 0x0010, U16(9))), SequenceEnd()}),
                               kUndefined),
                      Implicit(0x0010, 0x0020, Even("P1")), Implicit(0x0028, 0x0002, U16(1)),
                      Implicit(0x0028, 0x0004, Even("MONOCHROME2")), Implicit(0x0028, 0x0008, Even("2")),
                      Implicit(0x0028, 0x0010, U16(2)), Implicit(0x0028, 0x0011, U16(2)),
                      Implicit(0x0028, 0x0100, U16(16)), Implicit(0x0028, 0x0101, U16(16)),
                      Implicit(0x0028, 0x0102, U16(15)), Implicit(0x0028, 0x0103, U16(1)),
                      Implicit(0x0029, 0x1010, Bytes(300, 0x5A)), Implicit(0x7FE0, 0x0010, Bytes(16, 0x21))}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& file = c.file;
        const TanImageDicomFileInfo whole(file.data(), file.size(), "f.dcm");
        ASSERT_EQ(whole.FValid, 1) << whole.FError;
        const TabHeadImage stepped = ReadHeadImage(file.data(), file.size());
        ASSERT_EQ(stepped.status, TabHeadImage::Status::Read);
        EXPECT_TRUE(HeadImageHolds(whole, -1, stepped, file.data(), file.size()));
        EXPECT_EQ(stepped.pixelRepresentationRead, whole.FPixelRepresentationRead);
        std::size_t resumed = 0;
        for (std::size_t cut = 0; cut < stepped.valueAt; ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            TabHeadImage part = ReadHeadImage(file.data(), cut);
            // Before "DICM" nothing tells that the bytes are a DICOM file.
            if (cut < 132) continue;
            ASSERT_EQ(part.status, TabHeadImage::Status::Cut);
            EXPECT_EQ(CompareFieldsRead(whole, part), "");
            if (part.resumeAt == 0) continue;
            ++resumed;
            ASSERT_LE(part.resumeAt, file.size());
            const std::uint64_t from = part.resumeAt;
            ContinueHeadImage(part, file.data() + from, file.size() - from);
            ASSERT_EQ(part.status, TabHeadImage::Status::Read);
            EXPECT_EQ(part.valueAt, stepped.valueAt);
            EXPECT_EQ(part.pixelRepresentationRead, stepped.pixelRepresentationRead);
            EXPECT_EQ(part.patientId, "P1");
            // Checked with the bytes from the Pixel Data header's length
            // before where the walk went on (its header may start there).
            const std::uint64_t back = from - std::min<std::uint64_t>(from, kPixelDataHeaderBytes);
            EXPECT_TRUE(HeadImageHolds(whole, -1, part, file.data() + back, file.size() - back, back));
            // Read on in parts shorter than the longest value, as reads past
            // the first read's bound go: each goes on past the one before,
            // and the walk ends as the whole walk does.
            constexpr std::size_t kPart = 64;
            TabHeadImage stepwise = ReadHeadImage(file.data(), cut);
            while (stepwise.status == TabHeadImage::Status::Cut && stepwise.resumeAt != 0) {
                const std::uint64_t at = stepwise.resumeAt;
                ASSERT_LE(at, file.size());
                ContinueHeadImage(stepwise, file.data() + at, std::min<std::size_t>(kPart, file.size() - at));
                if (stepwise.status == TabHeadImage::Status::Cut && stepwise.resumeAt != 0)
                    ASSERT_GT(stepwise.resumeAt, at);
            }
            ASSERT_EQ(stepwise.status, TabHeadImage::Status::Read);
            EXPECT_EQ(stepwise.valueAt, stepped.valueAt);
            EXPECT_EQ(CompareImageFields(stepped.fields, stepwise.fields), "");
            EXPECT_EQ(stepwise.patientId, "P1");
        }
        // Cut inside the private element, the walk goes on past its value.
        EXPECT_GT(resumed, 300u);
    }
}

// Private sequences of undefined length nested `levels` deep, each holding
// an item of undefined length that holds the next (in explicit VR, or
// implicit), with `innermost` inside the last item; closed, or left open
// (the file ends inside them).
Bytes Nest(std::size_t levels, bool explicitVR, bool closed, const Bytes& innermost = {})
{
    const Bytes open = explicitVR ? Join({U16(0x0009), U16(0x1001), Text("SQ"), U16(0), U32(kUndefined)})
                                  : Join({U16(0x0009), U16(0x1001), U32(kUndefined)});
    const Bytes item = Join({U16(0xFFFE), U16(0xE000), U32(kUndefined)});
    const Bytes close = Join({ItemEnd(), SequenceEnd()});
    Bytes out;
    out.reserve(levels * (open.size() + item.size() + (closed ? close.size() : 0)) + innermost.size());
    for (std::size_t k = 0; k < levels; ++k) {
        out.insert(out.end(), open.begin(), open.end());
        out.insert(out.end(), item.begin(), item.end());
    }
    out.insert(out.end(), innermost.begin(), innermost.end());
    if (closed)
        for (std::size_t k = 0; k < levels; ++k) out.insert(out.end(), close.begin(), close.end());
    return out;
}

// The processor time this thread has taken, in seconds.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Heads nested in sequences of undefined length, as deep as the data set's
// reader reads (64 items in explicit VR, 64 sequences in implicit VR, counted
// anew inside an explicit UN sequence, whose items are implicit) and deeper,
// closed before the image or never closed (the file ends inside them, 1 Ki
// to 100 Ki levels deep). The step-over ends as the whole read does: a head
// it reads holds for the whole read's record; one the whole read refuses is
// unusual, naming the nesting, never cut (no further bytes could make it
// read), whole or read on in parts, and from any cut of it that it goes on
// from. Each header is stepped over once: the walks of each head take well
// under a second of processor time, where a walk that measured each level to
// the end of the bytes took minutes at 100 Ki levels.
TEST(HeadRead, NestedHeadsEndAsTheWholeReadEndsAtOnce)
{
    const Bytes image = Join({Explicit(0x0028, 0x0002, "US", U16(1)), Explicit(0x0028, 0x0004, "CS", Even("MONOCHROME2")),
                              Explicit(0x0028, 0x0010, "US", U16(2)), Explicit(0x0028, 0x0011, "US", U16(2)),
                              Explicit(0x0028, 0x0100, "US", U16(16)), Explicit(0x0028, 0x0101, "US", U16(16)),
                              Explicit(0x0028, 0x0102, "US", U16(15)), Explicit(0x7FE0, 0x0010, "OW", Bytes(8, 0x21))});
    const Bytes imageImplicit =
        Join({Implicit(0x0028, 0x0002, U16(1)), Implicit(0x0028, 0x0004, Even("MONOCHROME2")),
              Implicit(0x0028, 0x0010, U16(2)), Implicit(0x0028, 0x0011, U16(2)), Implicit(0x0028, 0x0100, U16(16)),
              Implicit(0x0028, 0x0101, U16(16)), Implicit(0x0028, 0x0102, U16(15)), Implicit(0x7FE0, 0x0010, Bytes(8, 0x21))});
    const Bytes modality = Explicit(0x0008, 0x0060, "CS", Even("CT"));
    const auto explicitFile = [&](const Bytes& nest, bool closed) {
        return Part10(Meta(kExplicit), Join({modality, nest, closed ? image : Bytes{}}));
    };
    const auto implicitFile = [&](const Bytes& nest, bool closed) {
        return Part10(Meta("1.2.840.10008.1.2"),
                      Join({Implicit(0x0008, 0x0060, Even("CT")), nest, closed ? imageImplicit : Bytes{}}));
    };
    // An explicit UN sequence of undefined length in the innermost of
    // `outer` explicit items, holding an item with `inner` implicit levels.
    const auto throughUN = [&](std::size_t outer, std::size_t inner) {
        const Bytes un = Explicit(0x0009, 0x1003, "UN", Join({Item(Nest(inner, false, true), true), SequenceEnd()}),
                                  kUndefined);
        return explicitFile(Nest(outer, true, true, un), true);
    };
    const struct {
        const char* what;
        Bytes file;
        bool read;  // the whole read reads it
        const char* why;  // a part of the walk's cause otherwise
        bool timed;  // deep: its walks' processor time is bounded
    } cases[] = {
        {"64 explicit levels, closed", explicitFile(Nest(64, true, true), true), true, "", false},
        {"65 explicit levels, closed", explicitFile(Nest(65, true, true), true), false, "items nested too deeply", false},
        // The explicit reader counts items: an empty sequence in the 64th item is read.
        {"an empty sequence in the 64th explicit item",
         explicitFile(Nest(64, true, true, Explicit(0x0009, 0x1002, "SQ", SequenceEnd(), kUndefined)), true), true, "", false},
        {"64 implicit levels, closed", implicitFile(Nest(64, false, true), true), true, "", false},
        {"65 implicit levels, closed", implicitFile(Nest(65, false, true), true), false, "sequences nested too deeply", false},
        {"64 implicit levels in a UN sequence in the 63rd explicit item", throughUN(63, 64), true, "", false},
        {"65 implicit levels in a UN sequence", throughUN(63, 65), false, "sequences nested too deeply", false},
        {"a UN sequence in the 64th explicit item", throughUN(64, 1), false, "items nested too deeply", false},
        {"1 Ki explicit levels, closed", explicitFile(Nest(1024, true, true), true), false, "items nested too deeply",
         true},
        {"1 Ki explicit levels, never closed", explicitFile(Nest(1024, true, false), false), false,
         "items nested too deeply", true},
        {"10 Ki explicit levels, never closed", explicitFile(Nest(10240, true, false), false), false,
         "items nested too deeply", true},
        {"100 Ki explicit levels, never closed", explicitFile(Nest(102400, true, false), false), false,
         "items nested too deeply", true},
        {"100 Ki implicit levels, never closed", implicitFile(Nest(102400, false, false), false), false,
         "sequences nested too deeply", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& file = c.file;
        const TanImageDicomFileInfo whole(file.data(), file.size(), "f.dcm");
        ASSERT_EQ(whole.FValid, c.read ? 1 : 0) << whole.FError;
        const double started = ThreadSeconds();
        const TabHeadImage stepped = ReadHeadImage(file.data(), file.size());
        // Read on in parts, as reads past the first read's bound go: each
        // goes on past the one before, and the walk ends as the whole walk.
        for (const std::size_t part : {std::size_t(64), std::size_t(4096)}) {
            SCOPED_TRACE("parts of " + std::to_string(part) + " bytes");
            // (The first read holds the meta group.)
            TabHeadImage stepwise = ReadHeadImage(file.data(), std::min<std::size_t>(512, file.size()));
            while (stepwise.status == TabHeadImage::Status::Cut && stepwise.resumeAt != 0) {
                const std::uint64_t at = stepwise.resumeAt;
                ASSERT_LE(at, file.size());
                ContinueHeadImage(stepwise, file.data() + at, std::min<std::size_t>(part, file.size() - at));
                if (stepwise.status == TabHeadImage::Status::Cut && stepwise.resumeAt != 0) {
                    ASSERT_GT(stepwise.resumeAt, at);
                }
            }
            EXPECT_EQ(stepwise.status, stepped.status);
            EXPECT_EQ(stepwise.why, stepped.why);
            EXPECT_EQ(stepwise.valueAt, stepped.valueAt);
        }
        const double seconds = ThreadSeconds() - started;
        if (c.timed) {
            EXPECT_LT(seconds, 1.0);
        }
        if (c.read) {
            ASSERT_EQ(stepped.status, TabHeadImage::Status::Read) << stepped.why;
            EXPECT_TRUE(HeadImageHolds(whole, -1, stepped, file.data(), file.size()));
        } else {
            EXPECT_EQ(stepped.status, TabHeadImage::Status::Unusual);
            EXPECT_NE(stepped.why.find(c.why), std::string::npos) << stepped.why;
            EXPECT_NE(stepped.why.find("deeper than 64 levels"), std::string::npos) << stepped.why;
        }
        if (c.timed) continue;
        // Cut anywhere, the walk goes on from where it says and ends as the
        // whole walk does.
        for (std::size_t cut = 132; cut < std::min<std::size_t>(file.size(), stepped.valueAt ? stepped.valueAt : file.size());
             ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            TabHeadImage part = ReadHeadImage(file.data(), cut);
            if (part.status != TabHeadImage::Status::Cut) {
                // Refused within the bytes before the cut, as the whole walk.
                ASSERT_FALSE(c.read);
                EXPECT_EQ(part.status, TabHeadImage::Status::Unusual);
                EXPECT_EQ(part.why, stepped.why);
                continue;
            }
            if (part.resumeAt == 0) continue;
            ASSERT_LE(part.resumeAt, file.size());
            const std::uint64_t from = part.resumeAt;
            ContinueHeadImage(part, file.data() + from, file.size() - from);
            ASSERT_EQ(part.status, stepped.status);
            EXPECT_EQ(part.why, stepped.why);
            EXPECT_EQ(part.valueAt, stepped.valueAt);
        }
    }
}

}  // namespace
