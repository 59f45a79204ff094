/*
 * Pins the byte layout of the StatInfo record file and how its reader treats damaged or oversized
 * data. A record is 696 fixed bytes, numbers lowest byte first, followed by a table of frame sizes
 * and one of frame offsets, 4 bytes an entry. DistinctRecord makes records and Encode turns them
 * into bytes, which the tests cut, patch or join before ReadAll takes them back. ReadAll returns
 * the records, while ReadAllError and UnreadBytes tell what was dropped or left. TabStatInfoReader
 * reads a run of records from pieces it asks for and has to agree with ReadAll.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "records/images/TabDICOMFileWriteRead.h"
#include "records/images/TabStatInfoReader.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not a failure, so callers check the size or
// the records read from it.
std::vector<unsigned char> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Owns a new folder for one test and removes it with its contents when the object goes, so paths
// made with operator/ must not be used after that.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "statinfo-test-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, which is why the pattern is a
        // writable string and FPath is taken from it only afterwards.
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        FPath = pattern;
    }
    ~TempFolder() { fs::remove_all(FPath); }
    fs::path operator/(const char* name) const { return FPath / name; }

private:
    fs::path FPath;
};

// A record whose every field holds a value of its own.
std::unique_ptr<TabDICOMFileInfo> DistinctRecord(int n)
{
    // `n` is the frame count and also decides the tables: -1 makes a record without tables, 0 one
    // with two empty tables.
    auto r = std::make_unique<TabDICOMFileInfo>();
    r->FFileName.Set("DIR\\SUB\\IM000001");
    r->FFrameCount = n;
    // Four different bytes, so a wrong byte order or a shifted field shows; the -2 in the next
    // field does the same for a lost sign.
    r->FRows = 0x01020304;
    r->FColumns = -2;
    r->FShutterShape = 2;
    r->FShutterX1 = 11;
    r->FShutterY1 = 12;
    r->FShutterX2 = 13;
    r->FShutterY2 = 14;
    for (int i = 0; i < 3; ++i) r->FImagePosition[i] = 1.5f + i;
    for (int i = 0; i < 6; ++i) r->FImageOrientation[i] = -0.25f * (i + 1);
    r->FImageType.Set("ORIGINAL\\PRIMARY\\AXIAL");
    r->FBitsStored = 12;
    r->FBytesPerSample = 2;
    r->FHighBit = 11;
    r->FModality = 39;
    r->FCompression = 3;
    r->FPlanarConfiguration = 1;
    r->FPhotometric = 10;
    r->FSamplesPerPixel = 3;
    r->FRescaleIntercept = -1024.0f;
    r->FRescaleSlope = 0.5f;
    r->FRowSpacing = 0.3f;
    r->FColumnSpacing = 0.7f;
    r->FSpacingUnit.Set("cm 2 /sec");
    r->FWindowCount = 5;
    for (int i = 0; i < 5; ++i) {
        r->FWindowWidth[i] = 100.125 * (i + 1);
        r->FWindowCenter[i] = -40.0625 * (i + 1);
    }
    r->FInstanceNumber.Set("-12345");
    r->FSliceLocation = -33.5f;
    r->FSliceThickness = 2.5f;
    r->FSpacingBetweenSlices = 3.25f;
    r->FFrameTime = 40;
    r->FRecommendedFrameTime = 33;
    r->FTime = {};
    r->FTime.Set("101112.123456");
    r->FContrastAgent.Set("IODINE");
    r->FLUTEntries = 65535;
    r->FLUTFirstValue = 32768;
    r->FLUTDataOffset = 0x7FFFFFFF;
    r->FIconDataOffset = 4444;
    // 0 has to pass here: a record of no frames still owns tables, and only a negative count means
    // there are none.
    if (n >= 0) r->AllocateFrameTables(n);
    for (int i = 0; i < n; ++i) {
        // Both bases have the top bit set, so the entries must be kept as unsigned, and they
        // differ, so swapped tables are noticed.
        r->FFrameSizes[i] = 0xA0000000u + i;
        r->FFrameOffsets[i] = 0xB0000000u + i;
    }
    return r;
}

// The expected bytes, put together from the file layout's table.
struct Golden {
    // Starts as zeros, so a byte that no call below sets is expected to be 0, the padding behind
    // each text included.
    std::vector<unsigned char> b = std::vector<unsigned char>(696, 0);
    void U32(std::size_t at, std::uint32_t v)
    {
        // Writes the lowest byte first on any machine: 0x01020304 becomes 04 03 02 01.
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    void F32(std::size_t at, float v)
    {
        std::uint32_t u;
        // Copies the bit pattern of the float; a cast would convert the value, turning 0.5f into
        // 0.
        std::memcpy(&u, &v, 4);
        U32(at, u);
    }
    void F64(std::size_t at, double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        // The low half goes first, so that the eight bytes together run from lowest to highest.
        U32(at, static_cast<std::uint32_t>(u));
        U32(at + 4, static_cast<std::uint32_t>(u >> 32));
    }
    // Copies no terminator; the zeros already in the buffer end the text.
    void Text(std::size_t at, const char* t) { std::memcpy(&b[at], t, std::strlen(t)); }
};

// Compares Encode with bytes laid out by hand. Moving, widening or reordering a field breaks files
// already written, and this is the test that names the byte.
TEST(StatInfoFile, GoldenRecordPinsEveryByte)
{
    auto r = DistinctRecord(2);
    Golden g;
    g.Text(0, "DIR\\SUB\\IM000001");
    g.U32(256, 2);
    g.U32(260, 0x01020304);
    g.U32(264, static_cast<std::uint32_t>(-2));
    g.U32(268, 2);
    g.U32(272, 11);
    g.U32(276, 12);
    g.U32(280, 13);
    g.U32(284, 14);
    // Three floats from 288 end at 300, where the six of the orientation start; those end at 324,
    // the start of the image type.
    for (int i = 0; i < 3; ++i) g.F32(288 + 4 * i, 1.5f + i);
    for (int i = 0; i < 6; ++i) g.F32(300 + 4 * i, -0.25f * (i + 1));
    g.Text(324, "ORIGINAL\\PRIMARY\\AXIAL");
    g.U32(424, 12);
    g.U32(428, 2);
    g.U32(432, 11);
    g.U32(436, 39);
    g.U32(440, 3);
    g.U32(444, 1);
    g.U32(448, 10);
    g.U32(452, 3);
    g.F32(456, -1024.0f);
    g.F32(460, 0.5f);
    g.F32(464, 0.3f);
    g.F32(468, 0.7f);
    g.Text(472, "cm 2 /sec");
    g.U32(484, 5);
    // All five widths come before the five centers, not in pairs: 488 + 5 x 8 = 528, and 528 + 40
    // = 568.
    for (int i = 0; i < 5; ++i) g.F64(488 + 8 * i, 100.125 * (i + 1));
    for (int i = 0; i < 5; ++i) g.F64(528 + 8 * i, -40.0625 * (i + 1));
    g.Text(568, "-12345");
    g.F32(584, -33.5f);
    g.F32(588, 2.5f);
    g.F32(592, 3.25f);
    g.U32(596, 40);
    g.U32(600, 33);
    g.Text(604, "101112.123456");
    // The time field is 19 bytes wide, so this text starts at the odd offset 604 + 19 = 623. Its
    // own 53 bytes end at 676, where the numbers go on.
    g.Text(623, "IODINE");
    g.U32(676, 65535);
    g.U32(680, 32768);
    g.U32(684, 0x7FFFFFFF);
    g.U32(688, 4444);
    // 692..695 stay 0.
    g.b.resize(696 + 16, 0);
    // The tables follow each other whole: sizes at 696 and 700, then offsets at 704 and 708. A
    // frame's size and offset are not side by side.
    g.U32(696, 0xA0000000u);
    g.U32(700, 0xA0000001u);
    g.U32(704, 0xB0000000u);
    g.U32(708, 0xB0000001u);

    const std::vector<unsigned char> bytes = TabDICOMFileWriteRead::Encode(*r);
    // Has to stop the test on a difference, since the loop below indexes both vectors by the size
    // of one.
    ASSERT_EQ(bytes.size(), g.b.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], g.b[i]) << "byte " << i;

    TabDICOMFileWriteRead reader;
    // Reads the bytes made by hand, not those of Encode, so that one mistake made alike in writer
    // and reader cannot cancel out.
    TabDICOMFileInfoList back = reader.ReadAll(g.b.data(), g.b.size());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(TabDICOMFileWriteRead::Encode(*back[0]), g.b);
    EXPECT_EQ(TabDICOMFileWriteRead::GetRecordSize(), 696u);
}

// Follows records through a real file. The three differ in length (704, 712 and 696 bytes), so a
// wrong step after one record spoils the next.
TEST(StatInfoFile, ThreeRecordsAppendedAndReadBack)
{
    TempFolder dir;
    const fs::path file = dir / "StatInfo.dat";
    std::unique_ptr<TabDICOMFileInfo> records[] = {DistinctRecord(1), DistinctRecord(2), DistinctRecord(-1)};
    records[1]->FFileName.Set("second");
    // The result is not the number of bytes: a record with tables gives 698 for one frame and for
    // two, one without tables gives 696.
    EXPECT_EQ(TabDICOMFileWriteRead::AppendRecord(file.string(), *records[0]), 698);
    EXPECT_EQ(TabDICOMFileWriteRead::AppendRecord(file.string(), *records[1]), 698);
    EXPECT_EQ(TabDICOMFileWriteRead::AppendRecord(file.string(), *records[2]), 696);
    const std::vector<unsigned char> bytes = ReadBytes(file);
    // Each frame adds 8 bytes, 4 for its size and 4 for its offset: 696 + 8 = 704 and 696 + 16 =
    // 712.
    EXPECT_EQ(bytes.size(), 704u + 712u + 696u);
    TabDICOMFileWriteRead reader;
    TabDICOMFileInfoList back = reader.ReadAll(bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TabDICOMFileWriteRead::Encode(*back[i]), TabDICOMFileWriteRead::Encode(*records[i])) << i;
        // The series and the findings have no place in the record's bytes, so they come back
        // empty.
        EXPECT_EQ(back[i]->FSeries, nullptr);
        EXPECT_TRUE(back[i]->FFindings.empty());
    }
    EXPECT_EQ(back[1]->FFileName.View(), "second");
    EXPECT_FALSE(back[2]->HasFrameTables());
    // Nothing stays attached after ReadAll.
    EXPECT_EQ(reader.ReadRecord(), nullptr);
}

// A record of 0 frames is as long as one without tables, so only the count at byte 256 tells them
// apart when read.
TEST(StatInfoFile, ZeroFramesReadBackWithTwoEmptyTables)
{
    auto r = DistinctRecord(0);
    const auto bytes = TabDICOMFileWriteRead::Encode(*r);
    EXPECT_EQ(bytes.size(), 696u);
    TabDICOMFileWriteRead reader;
    auto back = reader.ReadAll(bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->FFrameCount, 0);
    EXPECT_NE(back[0]->FFrameSizes, nullptr);
    EXPECT_NE(back[0]->FFrameOffsets, nullptr);
}

// The lengths are one less than the fields: 255 of 256, 18 of 19 and 52 of 53, the last byte being
// left for the terminator.
TEST(StatInfoFile, LongestTextsSurvive)
{
    auto r = DistinctRecord(-1);
    const std::string name(255, 'n');
    r->FFileName.Set(name);
    r->FTime.Set("123456789012345678");
    r->FContrastAgent.Set(std::string(52, 'c'));
    const auto bytes = TabDICOMFileWriteRead::Encode(*r);
    TabDICOMFileWriteRead reader;
    auto back = reader.ReadAll(bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->FFileName.View(), name);
    EXPECT_EQ(back[0]->FTime.View(), "123456789012345678");
    EXPECT_EQ(back[0]->FContrastAgent.View(), std::string(52, 'c'));
}

TEST(StatInfoFile, ReservedBytesAreIgnoredAndTextsWithoutTerminatorAreCut)
{
    auto r = DistinctRecord(1);
    auto bytes = TabDICOMFileWriteRead::Encode(*r);
    // 0xEEEE in the high half is not the mark of Bits Allocated, so these bytes must change
    // nothing in the record.
    for (int i = 692; i < 696; ++i) bytes[i] = 0xEE;
    // Every text field filled to its end, no terminator.
    const struct {
        // Offset and width of the text fields. A width too large would overwrite the number behind
        // the text, such as the frame count at 256 behind the file name.
        std::size_t at, width;
    } texts[] = {{0, 256}, {324, 100}, {472, 12}, {568, 16}, {604, 19}, {623, 53}};
    for (auto t : texts) std::memset(&bytes[t.at], 'x', t.width);
    TabDICOMFileWriteRead reader;
    auto back = reader.ReadAll(bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 1u);
    // One character less than the field holds: the last byte gives way to the terminator, so 256
    // x's come back as 255.
    EXPECT_EQ(back[0]->FFileName.View(), std::string(255, 'x'));
    EXPECT_EQ(back[0]->FImageType.View(), std::string(99, 'x'));
    EXPECT_EQ(back[0]->FSpacingUnit.View(), std::string(11, 'x'));
    EXPECT_EQ(back[0]->FInstanceNumber.View(), std::string(15, 'x'));
    EXPECT_EQ(back[0]->FTime.View(), std::string(18, 'x'));
    EXPECT_EQ(back[0]->FContrastAgent.View(), std::string(52, 'x'));
    // The tables are still found, since filling the texts left the frame count untouched.
    EXPECT_EQ(back[0]->FFrameSizes[0], 0xA0000000u);
    EXPECT_EQ(back[0]->FFrameOffsets[0], 0xB0000000u);
    EXPECT_EQ(back[0]->FIconDataOffset, 4444);
}

// Bytes 692 to 695 hold the record's Bits Allocated marked "BA" (0x4241) in
// their high half, 0 for a record that does not know it. Read back, they
// give it only so marked and agreeing with the bytes per sample: what older
// writers leave there (0, or any value) gives nothing, and the record keeps
// its bytes per sample alone.
TEST(StatInfoFile, BitsAllocatedAreKeptMarkedAndTakenOnlyWhereTheyAgreeWithTheBytes)
{
    // The bytes per sample are the bits divided by 8, rounded down: 12 bits go with 1 byte, 20
    // with 2 and a single bit with 0.
    const struct {
        std::int32_t bitsAllocated;  // the record's (0: not known)
        std::int32_t bytesPerSample;
        std::uint32_t written;  // bytes 692..695
    } written[] = {
        {0, 2, 0u}, {1, 0, 0x42410001u}, {8, 1, 0x42410008u}, {12, 1, 0x4241000Cu},
        {16, 2, 0x42410010u}, {20, 2, 0x42410014u}, {32, 4, 0x42410020u},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(w.bitsAllocated);
        auto r = DistinctRecord(1);
        r->FBitsAllocated = w.bitsAllocated;
        r->FBytesPerSample = w.bytesPerSample;
        const auto bytes = TabDICOMFileWriteRead::Encode(*r);
        // Puts the four bytes together lowest first. The casts come before the shifts so that a
        // high byte is not shifted into the sign of an int.
        const std::uint32_t at = std::uint32_t(bytes[692]) | std::uint32_t(bytes[693]) << 8 |
                                 std::uint32_t(bytes[694]) << 16 | std::uint32_t(bytes[695]) << 24;
        EXPECT_EQ(at, w.written);
        TabDICOMFileWriteRead reader;
        auto back = reader.ReadAll(bytes.data(), bytes.size());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->FBitsAllocated, w.bitsAllocated);
        EXPECT_EQ(back[0]->FBytesPerSample, w.bytesPerSample);
    }
    // Values as a file may hold them. 0x4241000C is 12 bits: with 1 byte per sample 12 / 8 = 1
    // agrees and 12 is taken, with 2 it does not and 0 results. 0x4142000C has the two bytes of
    // the mark exchanged and gives nothing, nor does 12 without a mark.
    const struct {
        std::uint32_t stored;  // bytes 692..695 as found
        std::int32_t bytesPerSample;
        std::int32_t bitsAllocated;  // read back
    } found[] = {
        {0u, 1, 0},           {0xEEEEEEEEu, 1, 0}, {0x0000000Cu, 1, 0}, {0x4241000Cu, 1, 12},
        {0x4241000Cu, 2, 0},  {0x42410000u, 0, 0}, {0x42410007u, 0, 7}, {0x4241FFFFu, 1, 0},
        {0x4142000Cu, 1, 0},  {0x42410017u, 2, 23},
    };
    for (const auto& f : found) {
        SCOPED_TRACE(f.stored);
        auto r = DistinctRecord(1);
        r->FBytesPerSample = f.bytesPerSample;
        auto bytes = TabDICOMFileWriteRead::Encode(*r);
        // Patched in after Encode, because most of these combinations cannot be had by encoding a
        // record.
        for (int k = 0; k < 4; ++k) bytes[std::size_t(692 + k)] = static_cast<unsigned char>(f.stored >> (8 * k));
        TabDICOMFileWriteRead reader;
        auto back = reader.ReadAll(bytes.data(), bytes.size());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->FBitsAllocated, f.bitsAllocated);
        EXPECT_EQ(back[0]->FBytesPerSample, f.bytesPerSample);
        // Whatever the four bytes hold, the tables still start right behind them at 696.
        EXPECT_EQ(back[0]->FFrameSizes[0], 0xA0000000u);
    }
}

TEST(StatInfoFile, EmptyMemoryGivesNoRecords)
{
    TabDICOMFileWriteRead reader;
    // No memory at all and a valid address of length 0 both count as an empty file.
    EXPECT_TRUE(reader.ReadAll(nullptr, 0).empty());
    unsigned char one = 0;
    EXPECT_TRUE(reader.ReadAll(&one, 0).empty());
}

TEST(StatInfoFile, EveryCutKeepsTheWholeRecordsBeforeIt)
{
    std::vector<unsigned char> bytes = TabDICOMFileWriteRead::Encode(*DistinctRecord(3));
    // 696 + 3 x 8 = 720 bytes; the second record adds 712, so the whole is 1432.
    const std::size_t first = bytes.size();
    const auto second = TabDICOMFileWriteRead::Encode(*DistinctRecord(2));
    bytes.insert(bytes.end(), second.begin(), second.end());
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        // A copy of exactly `cut` bytes, so that AddressSanitizer sees any read past it.
        std::vector<unsigned char> part(bytes.begin(), bytes.begin() + cut);
        TabDICOMFileWriteRead reader;
        // An empty vector may hand out any pointer from data(), so null is passed explicitly for
        // the cut at 0.
        auto back = reader.ReadAll(part.empty() ? nullptr : part.data(), part.size());
        // Cuts 0 to 719 give no record, 720 to 1431 the first, and only 1432 gives both. A record
        // cut anywhere, in its fixed part or its tables, is dropped whole.
        const std::size_t expected = cut == bytes.size() ? 2 : cut >= first ? 1 : 0;
        ASSERT_EQ(back.size(), expected) << "cut at " << cut;
    }
}

TEST(StatInfoFile, HostileFrameCountsStopTheReading)
{
    // 2^30 frames need 2^33 bytes of tables, which is 0 in 32 bits, so a size worked out too
    // narrowly would seem to fit. 3 is a small count that just fails: 24 bytes needed, 20 there.
    for (std::int32_t n : {std::int32_t{1} << 30, INT_MIN, INT_MAX, 3}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> bytes = TabDICOMFileWriteRead::Encode(*DistinctRecord(1));
        std::vector<unsigned char> second = TabDICOMFileWriteRead::Encode(*DistinctRecord(-1));
        // Writes the count over the -1 at byte 256 without adding tables, so the record claims
        // data that is not there.
        for (int i = 0; i < 4; ++i) second[256 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(n) >> (8 * i));
        bytes.insert(bytes.end(), second.begin(), second.end());
        bytes.resize(bytes.size() + 20, 0x55);  // a little data behind
        TabDICOMFileWriteRead reader;
        auto back = reader.ReadAll(bytes.data(), bytes.size());
        if (n == INT_MIN) {
            // A negative count is a record without tables; the 20 bytes after it are too few for another.
            ASSERT_EQ(back.size(), 2u);
            EXPECT_FALSE(back[1]->HasFrameTables());
        } else {
            // The record before the bad one is kept; reading does not go on behind it, as the
            // start of the next record is not known.
            ASSERT_EQ(back.size(), 1u);
        }
    }
}

// A record of more frames than an image may have (1,048,576), its tables
// whole in the file, is taken without them, its frame count -1, and the
// records after it are read in their places; the reading says which record
// and the bound. A record of the bound itself is read whole.
TEST(StatInfoFile, RecordAboveTheFrameLimitIsTakenWithoutItsTables)
{
    // The first count is one above the bound, the second the bound itself, so an off-by-one in the
    // comparison fails one of the two turns.
    for (const std::int32_t n : {1048577, 1048576}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> bytes = TabDICOMFileWriteRead::Encode(*DistinctRecord(1));
        const std::size_t at = bytes.size();
        auto many = DistinctRecord(n);
        // Numbers the offsets so that the last entry, checked below, proves the table was read to
        // its end.
        for (std::int32_t i = 0; i < n; ++i) many->FFrameOffsets[i] = std::uint32_t(i);
        const auto second = TabDICOMFileWriteRead::Encode(*many);
        bytes.insert(bytes.end(), second.begin(), second.end());
        const auto third = TabDICOMFileWriteRead::Encode(*DistinctRecord(2));
        bytes.insert(bytes.end(), third.begin(), third.end());
        TabDICOMFileWriteRead reader;
        const auto back = reader.ReadAll(bytes.data(), bytes.size());
        ASSERT_EQ(back.size(), 3u);
        // Tables stepped over count as read, so nothing is reported as left although the frames
        // were not taken.
        EXPECT_EQ(reader.UnreadBytes(), 0u);
        EXPECT_EQ(back[2]->FFrameCount, 2);
        EXPECT_TRUE(back[2]->HasFrameTables());
        EXPECT_EQ(back[1]->FRows, 0x01020304);
        if (n > 1048576) {
            EXPECT_EQ(back[1]->FFrameCount, -1);
            EXPECT_FALSE(back[1]->HasFrameTables());
            // The message counts records from 1 and bytes from the start of the file; here `at` is
            // 704, the length of the one-frame record before it. A message therefore does not mean
            // that records are missing from the list.
            EXPECT_EQ(reader.ReadAllError(), "Record 2 at byte " + std::to_string(at) +
                                                 " is taken without its frames: image of 1048577 frames above the "
                                                 "limit of 1048576 frames.");
        } else {
            EXPECT_EQ(back[1]->FFrameCount, n);
            ASSERT_TRUE(back[1]->HasFrameTables());
            EXPECT_EQ(back[1]->FFrameOffsets[n - 1], std::uint32_t(n - 1));
            EXPECT_EQ(reader.ReadAllError(), "");
        }
    }
}

TEST(StatInfoFile, AppendCreatesAndKeepsCallOrder)
{
    TempFolder dir;
    const fs::path file = dir / "new.dat";
    auto a = DistinctRecord(-1);
    auto b = DistinctRecord(-1);
    a->FFileName.Set("A");
    b->FFileName.Set("B");
    ASSERT_EQ(TabDICOMFileWriteRead::AppendRecord(file.string(), *a), 696);
    ASSERT_EQ(TabDICOMFileWriteRead::AppendRecord(file.string(), *b), 696);
    const auto bytes = ReadBytes(file);
    TabDICOMFileWriteRead reader;
    auto back = reader.ReadAll(bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->FFileName.View(), "A");
    EXPECT_EQ(back[1]->FFileName.View(), "B");
    // Appending creates a file but not its folder, and reports the failure as 0.
    EXPECT_EQ(TabDICOMFileWriteRead::AppendRecord((dir / "missing/x.dat").string(), *a), 0);
}

TEST(StatInfoFile, ShortWriteIsCutBackToTheRecordStart)
{
    TempFolder dir;
    const fs::path file = dir / "short.dat";
    auto first = DistinctRecord(-1);
    ASSERT_EQ(TabDICOMFileWriteRead::AppendRecord(file.string(), *first), 696);
    // A child process limited to 1000-byte files: the 696 + 8 x 100 bytes of
    // the second record cannot be written in full.
    const pid_t pid = ::fork();
    // The limit is set in a child because it holds for a whole process, and a lowered hard limit
    // cannot in general be raised again for the tests that follow.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal ends the process. Ignored, the write over the limit fails with an
        // error instead, which is the path AppendRecord has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 696 + 800 = 1496 bytes are wanted, but only 1000 - 696 = 304 fit behind the first
        // record.
        auto big = DistinctRecord(100);
        ::_exit(TabDICOMFileWriteRead::AppendRecord(file.string(), *big) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status, so this has to hold before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "append reported success";
    // Back to the length of the first record: part of a record left behind would make everything
    // appended later unreadable.
    EXPECT_EQ(fs::file_size(file), 696u);
}

TEST(StatInfoFile, TemporaryNamesAreDistinctInAPrivateFolder)
{
    const std::string a = TabDICOMFileWriteRead::TemporaryFileName();
    const std::string b = TabDICOMFileWriteRead::TemporaryFileName();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.ends_with("_StatInfo.dat"));
    // Two calls share one folder and differ in the file name. The folder must give no permission
    // to group or others.
    const fs::path folder = fs::path(a).parent_path();
    EXPECT_EQ(folder, fs::path(b).parent_path());
    EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

}  // namespace

// Reading stops at a record that cannot be read and says how many bytes it
// left unread.
TEST(StatInfoFile, ReadAllSaysHowManyBytesItLeftUnread)
{
    std::vector<unsigned char> bytes;
    // 696 + 8 and 696 bytes, 1400 together, which is the offset named in the expected message.
    for (int n : {1, -1}) {
        const auto record = TabDICOMFileWriteRead::Encode(*DistinctRecord(n));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    const std::size_t whole = bytes.size();
    struct Case {
        std::size_t extra;
        std::size_t records;
        const char* error;
    };
    for (const Case& c : {Case{0, 2, ""}, Case{100, 2, "Record 3 at byte 1400 cannot be read: 100 byte(s) left unread."},
                          Case{696, 3, ""}}) {
        SCOPED_TRACE(c.extra);
        std::vector<unsigned char> data(bytes);
        const auto third = TabDICOMFileWriteRead::Encode(*DistinctRecord(-1));
        // Adds only the first `extra` bytes of a valid record: none, a part of its fixed bytes, or
        // all 696.
        data.insert(data.end(), third.begin(), third.begin() + static_cast<std::ptrdiff_t>(c.extra));
        TabDICOMFileWriteRead reader;
        EXPECT_EQ(reader.ReadAll(data.data(), data.size()).size(), c.records);
        EXPECT_EQ(reader.ReadAllError(), c.error);
        // When the third record is read nothing is left; otherwise the count is just the piece
        // behind the last whole record.
        EXPECT_EQ(reader.UnreadBytes(), c.records == 2 ? c.extra : 0u);
    }
    EXPECT_EQ(whole, 1400u);
}

// The frames of all the records of one file are bounded as one file set's
// (8,388,608): a file of another writer, or of an older version, that holds
// more has the records that would pass the bound taken without their tables
// (frame count -1), each named once, and the records after them in their
// places; the records within it are whole. Counted in file order over the
// records within the bound of one image.
TEST(StatInfoFile, TheFramesOfAWholeFileAreBoundedAsOneFileSets)
{
    constexpr std::int32_t kMost = 1048576;
    struct Case {
        const char* what;
        std::vector<std::int32_t> frames;  // each record's frame count
        std::vector<int> without;          // the records taken without their frames (from 1)
    };
    // In the second case the first eight records hold 8388605 frames; 2 and 1 more reach 8388608,
    // which is still allowed, and the last 1 is refused. In the third case the record above the
    // image bound is not counted, so the other eight fill the file's bound exactly.
    const Case cases[] = {
        {"eight of the most frames", {kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost, 2, -1}, {9}},
        {"seven and a little", {kMost, kMost, kMost, kMost, kMost, kMost, kMost - 3, kMost, 2, 1, 1}, {11}},
        {"nine, one above the bound of one image", {kMost, kMost, kMost + 1, kMost, kMost, kMost, kMost, kMost, kMost},
         {3}},
        {"ten", {kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost, kMost, 0}, {9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes;
        std::vector<std::size_t> at;
        for (const std::int32_t n : c.frames) {
            at.push_back(bytes.size());
            // The fixed part with the count, then zeros for the tables.
            std::vector<unsigned char> encoded = TabDICOMFileWriteRead::Encode(*DistinctRecord(-1));
            // Patching the count of an encoded record avoids building tables of a million entries
            // for each one.
            for (int i = 0; i < 4; ++i) encoded[256 + i] = static_cast<unsigned char>(std::uint32_t(n) >> (8 * i));
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            if (n > 0) bytes.resize(bytes.size() + 8 * std::size_t(n), 0);
        }
        TabDICOMFileWriteRead reader;
        const auto back = reader.ReadAll(bytes.data(), bytes.size());
        ASSERT_EQ(back.size(), c.frames.size());
        EXPECT_EQ(reader.UnreadBytes(), 0u);
        std::string said;
        std::int64_t held = 0;
        for (std::size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const std::int32_t n = c.frames[i];
            // `without` counts records from 1, like the messages, while `i` counts from 0.
            const bool without = std::find(c.without.begin(), c.without.end(), int(i + 1)) != c.without.end();
            EXPECT_EQ(back[i]->FRows, 0x01020304);
            if (without) {
                EXPECT_EQ(back[i]->FFrameCount, -1);
                EXPECT_FALSE(back[i]->HasFrameTables());
                // Builds the expected message in file order, one sentence per refused record with
                // a blank between. A record above the image bound gets that reason, even where the
                // file's bound would matter too.
                said += std::string(said.empty() ? "" : " ") + "Record " + std::to_string(i + 1) + " at byte " +
                        std::to_string(at[i]) + " is taken without its frames: image of " + std::to_string(n) +
                        (n > kMost ? " frames above the limit of 1048576 frames."
                                   : " frames past the limit of 8388608 frames of one file set (its other images "
                                     "hold " + std::to_string(held) + ").");
                continue;
            }
            EXPECT_EQ(back[i]->FFrameCount, n);
            EXPECT_EQ(back[i]->HasFrameTables(), n >= 0);
            // Only frames that were kept are added, so a refused record does not use up room for a
            // later one.
            if (n > 0) held += n;
        }
        EXPECT_EQ(reader.ReadAllError(), said);
    }
}

// A run of records is read as the whole file reads it, from pieces of the
// file asked for one after another: the records before the run for their
// fixed part alone (the tables of a record of the most frames before it are
// stepped over unread), none after it. Each cut of the file ends the run at
// the last whole record before the cut, as the whole read does.
TEST(StatInfoFile, ARunIsReadFromPiecesWithoutTheTablesBeforeIt)
{
    std::vector<unsigned char> bytes;
    // The big record stands first so that a run starting behind it shows whether its tables are
    // skipped; the others mix tables, empty tables and none.
    for (const std::int32_t n : {1048576, 3, -1, 2, 0, 5}) {
        const auto record = TabDICOMFileWriteRead::Encode(*DistinctRecord(n));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    TabDICOMFileWriteRead whole;
    const auto all = whole.ReadAll(bytes.data(), bytes.size());
    ASSERT_EQ(all.size(), 6u);
    // Reads the run [first, first + count) of the first `size` bytes; the
    // bytes handed over go into `handed`.
    const auto readRun = [](const std::vector<unsigned char>& bytes, std::uint64_t first, std::uint64_t count,
                            std::size_t size, std::uint64_t& handed) {
        // The reader does no file access itself: Next names a piece, Take receives its bytes,
        // TakeRecords hands over what became complete, until Done.
        TabStatInfoReader reader(first, count);
        handed = 0;
        TabDICOMFileInfoList run;
        // The bound on the pieces turns a reader that never finishes into a failed test instead of
        // a hanging one.
        for (int pieces = 0; !reader.Done(); ++pieces) {
            if (pieces > 100) {
                ADD_FAILURE() << "the reading does not end";
                break;
            }
            const TabStatInfoReader::Piece piece = reader.Next();
            // The offset is cut to the file size first, so `size - from` cannot wrap below zero; a
            // piece beyond the end is handed over empty.
            const std::size_t from = std::min<std::size_t>(piece.offset, size);
            const std::size_t length = std::min<std::size_t>(piece.size, size - from);
            // A copy of exactly the piece, so that AddressSanitizer sees any read past it.
            const std::vector<unsigned char> copy(bytes.begin() + from, bytes.begin() + from + length);
            handed += length;
            reader.Take(copy.data(), copy.size());
            for (auto& record : reader.TakeRecords()) run.push_back(std::move(record));
        }
        return run;
    };
    // Records are counted from 0 here. A run may ask for more than there is: from 5, nine give one
    // record, and from 6 there is none.
    const struct {
        std::uint64_t first, count;
        std::size_t records;
    } runs[] = {{1, 3, 3}, {3, 3, 3}, {0, 1, 1}, {5, 9, 1}, {6, 1, 0}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.first);
        std::uint64_t handed = 0;
        const auto run = readRun(bytes, r.first, r.count, bytes.size(), handed);
        ASSERT_EQ(run.size(), r.records);
        for (std::size_t i = 0; i < run.size(); ++i)
            EXPECT_EQ(TabDICOMFileWriteRead::Encode(*run[i]), TabDICOMFileWriteRead::Encode(*all[r.first + i]));
        // The 8 MiB of tables of the first record are read only for a run
        // that holds it.
        if (r.first > 0) EXPECT_LT(handed, std::uint64_t(2) << 20);
    }
    // Cuts about the end of the tables stepped over.
    const std::size_t bigRecord = TabDICOMFileWriteRead::kRecordSize + 8 * 1048576;
    // The second record takes 696 + 3 x 8 = 720 bytes, so 719 bytes behind the big one are still
    // one too few and 720 complete it.
    for (const std::size_t cut : {bigRecord - 1, bigRecord, bigRecord + 1, bigRecord + 719, bigRecord + 720}) {
        TabDICOMFileWriteRead reader;
        const std::size_t expected = reader.ReadAll(bytes.data(), cut).size();
        std::uint64_t handed = 0;
        const auto run = readRun(bytes, 1, 9, cut, handed);
        // The run starts at the second record, so the whole read has one record more as soon as
        // the first is complete.
        ASSERT_EQ(run.size() + (cut >= bigRecord ? 1 : 0), expected) << "cut at " << cut;
        EXPECT_EQ(expected, cut < bigRecord ? 0u : cut < bigRecord + 720 ? 1u : 2u) << "cut at " << cut;
    }
    std::vector<unsigned char> small;
    // The same comparison with a first record of 1496 bytes, small enough to try each possible cut
    // of the file.
    for (const std::int32_t n : {100, 3, -1, 2, 0, 5}) {
        const auto record = TabDICOMFileWriteRead::Encode(*DistinctRecord(n));
        small.insert(small.end(), record.begin(), record.end());
    }
    const std::size_t firstRecord = TabDICOMFileWriteRead::kRecordSize + 8 * 100;
    for (std::size_t cut = 0; cut <= small.size(); ++cut) {
        std::vector<unsigned char> part(small.begin(), small.begin() + cut);
        TabDICOMFileWriteRead reader;
        const std::size_t expected = reader.ReadAll(part.empty() ? nullptr : part.data(), part.size()).size();
        std::uint64_t handed = 0;
        const auto run = readRun(small, 1, 9, cut, handed);
        ASSERT_EQ(run.size() + (cut >= firstRecord ? 1 : 0), expected) << "cut at " << cut;
    }
}
