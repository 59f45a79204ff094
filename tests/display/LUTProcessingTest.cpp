// Lookup table and frame index.

#include <gtest/gtest.h>

#include <cstring>

#include "display/view/TnaLUTProcessing.h"
#include "display/pixels/TnaMultiFrame.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

// Callers keep the returned pointer alive next to the table, which is handed only record.get().
// The default offset is above 0 so that a count of 0 stands for a full table instead of none.
std::unique_ptr<TabDICOMFileInfo> LutRecord(std::int32_t entries, std::int32_t first, std::int32_t offset = 1000)
{
    auto record = std::make_unique<TabDICOMFileInfo>();
    record->FPhotometric = 2;
    record->FLUTEntries = entries;
    record->FLUTFirstValue = first;
    record->FLUTDataOffset = offset;
    return record;
}

// Writes entry i as i * 3 + 0x0100 straight into the table's memory, so it has to run before
// SetLoaded. Entry 1 is 0x0103, stored as 03 01 little-endian or 01 03 big-endian; read in the
// wrong order it would give 0x0301, which the tests would notice.
void Fill(TnaLUTProcessing& lut, bool bigEndian)
{
    std::uint8_t* bytes = lut.GetTable();
    for (std::int32_t i = 0; i < lut.GetEntryCount(); ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i * 3 + 0x0100);
        bytes[2 * i] = bigEndian ? std::uint8_t(value >> 8) : std::uint8_t(value);
        bytes[2 * i + 1] = bigEndian ? std::uint8_t(value) : std::uint8_t(value >> 8);
    }
}

}  // namespace

TEST(TnaLUTProcessing, EmptyTableBeforeTheRead)
{
    auto record = LutRecord(4096, 0);
    TnaLUTProcessing lut(record.get(), 0);
    EXPECT_EQ(lut.GetDataSize(), 8192);
    EXPECT_EQ(lut.GetEntryCount(), 4096);
    EXPECT_EQ(lut.GetLastIndex(), 4095);
    EXPECT_EQ(lut.GetFirstValue(), 0);
    EXPECT_EQ(lut.GetLastValue(), 0);
    EXPECT_EQ(lut.GetDataOffset(), 1000);
    EXPECT_FALSE(lut.IsLoaded());
    // ASSERT ends the test at the first nonzero byte instead of reporting up to 8192 failures.
    for (std::int32_t i = 0; i < 8192; ++i) ASSERT_EQ(lut.GetTable()[i], 0);
}

TEST(TnaLUTProcessing, ZeroEntriesWithDataMean65536)
{
    // A count of 0 means 65536 entries only when the data offset is above 0. With offset 0 or -1
    // the same count gives an empty table, whose last index is then -1.
    struct Case {
        std::int32_t entries, offset, expected;
    } cases[] = {{0, 1000, 65536}, {0, 0, 0}, {0, -1, 0}, {1, 1000, 1}, {65535, 1000, 65535}};
    for (const Case& c : cases) {
        auto record = LutRecord(c.entries, 0, c.offset);
        TnaLUTProcessing lut(record.get(), 0);
        EXPECT_EQ(lut.GetEntryCount(), c.expected) << c.entries << " " << c.offset;
        EXPECT_EQ(lut.GetDataSize(), 2 * c.expected);
        EXPECT_EQ(lut.GetLastIndex(), c.expected - 1);
        EXPECT_EQ(lut.Map(12345), 0);  // zero until loaded; no table, no read
    }
    // A full table is indexable over the whole unsigned range.
    auto record = LutRecord(0, 0);
    TnaLUTProcessing lut(record.get(), 0);
    std::uint8_t* bytes = lut.GetTable();
    // Entry 65535 fills bytes 131070 and 131071, the last two of the table. Low byte first, 0x34
    // 0x12 reads as 0x1234, and sample 70000 is clamped to this entry.
    bytes[2 * 65535] = 0x34;
    bytes[2 * 65535 + 1] = 0x12;
    lut.SetLoaded();
    EXPECT_EQ(lut.GetLastValue(), 0x1234);
    EXPECT_EQ(lut.Map(65535), 0x1234);
    EXPECT_EQ(lut.Map(70000), 0x1234);
}

TEST(TnaLUTProcessing, FirstMappedValueSignRule)
{
    // For representation 1 a stored value from 0x8000 up counts as negative: 0xFC00 is 64512, and
    // 64512 - 65536 = -1024. 0x7FFF and 0x8000 pin both sides of that limit; representation 0
    // keeps the stored value.
    struct Case {
        std::int32_t stored, pixelRepresentation, expected;
    } cases[] = {{0xFC00, 1, -1024}, {0xFC00, 0, 0xFC00}, {0x7FFF, 1, 0x7FFF}, {0x8000, 1, -32768},
                 {100, 1, 100},      {100, 0, 100}};
    for (const Case& c : cases) {
        auto record = LutRecord(16, c.stored);
        EXPECT_EQ(TnaLUTProcessing(record.get(), c.pixelRepresentation).GetFirstMappedValue(), c.expected)
            << c.stored << " " << c.pixelRepresentation;
    }
    // Without a second argument the constructor takes the sign from the record's own
    // FPixelRepresentation.
    TsgDICOMFileInfoWithPixelRepresentation signedRecord;
    signedRecord.FLUTEntries = 16;
    signedRecord.FLUTFirstValue = 0xFC00;
    signedRecord.FLUTDataOffset = 10;
    signedRecord.FPixelRepresentation = 1;
    EXPECT_EQ(TnaLUTProcessing(&signedRecord).GetFirstMappedValue(), -1024);
}

TEST(TnaLUTProcessing, MappingClampsToTheTable)
{
    auto record = LutRecord(4096, 0xFC00);  // -1024 for signed images
    TnaLUTProcessing lut(record.get(), 1);
    Fill(lut, false);
    lut.SetLoaded();
    // The index is the sample minus the first mapped value, held within 0 to 4095. Sample 0 gives
    // 0 + 1024 = 1024, 3071 just reaches 4095, 3072 would be 4096 and is clamped, and -5000 falls
    // below the table and takes entry 0.
    struct Case {
        std::int32_t sample, index;
    } cases[] = {{0, 1024}, {3071, 4095}, {3072, 4095}, {-1024, 0}, {-5000, 0}, {100000, 4095}};
    for (const Case& c : cases) EXPECT_EQ(lut.Map(c.sample), std::uint16_t(c.index * 3 + 0x0100)) << c.sample;
    EXPECT_EQ(lut.GetFirstValue(), 0x0100);
    EXPECT_EQ(lut.GetLastValue(), std::uint16_t(4095 * 3 + 0x0100));
}

TEST(TnaLUTProcessing, ByteOrderOfTheArrivingTable)
{
    // FBigEndianPixels counts only when FByteOrderKnown is set. The third case sets the flag
    // without it, and the table is still read as little-endian.
    struct Case {
        bool known, bigEndianFile, writeBigEndian;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        auto record = LutRecord(256, 0);
        record->FByteOrderKnown = c.known;
        record->FBigEndianPixels = c.bigEndianFile;
        TnaLUTProcessing lut(record.get(), 0);
        Fill(lut, c.writeBigEndian);
        lut.SetLoaded();
        EXPECT_TRUE(lut.IsLoaded());
        for (std::int32_t i = 0; i < 256; ++i) ASSERT_EQ(lut.Map(i), std::uint16_t(i * 3 + 0x0100)) << i;
        // A repeat that swapped the bytes again would turn entry 1 into 0x0301.
        lut.SetLoaded();  // a second call changes nothing
        EXPECT_EQ(lut.Map(1), 0x0103);
    }
}

TEST(TnaMultiFrame, FrameClampsAndTables)
{
    TabDICOMFileInfo record;
    record.FFrameCount = 5;
    // The tables need their space before the loop below writes to them.
    record.AllocateFrameTables(5);
    for (int i = 0; i < 5; ++i) {
        record.FFrameOffsets[i] = 1000u + 100u * i;
        record.FFrameSizes[i] = 50u + i;
    }
    TnaMultiFrame frames(&record);
    EXPECT_EQ(frames.GetFrame(), 0);
    EXPECT_EQ(frames.GetFrameCount(), 5);
    // Frames count from 0, so the last of 5 is 4: setting 7 selects frame 4, with offset 1400 and
    // size 54. The INT32 extremes check that the clamp itself doesn't overflow.
    struct Case {
        std::int32_t set, frame;
    } cases[] = {{-3, 0}, {7, 4}, {2, 2}, {5, 4}, {0, 0}, {INT32_MIN, 0}, {INT32_MAX, 4}};
    for (const Case& c : cases) {
        frames.SetFrame(c.set);
        EXPECT_EQ(frames.GetFrame(), c.frame) << c.set;
        EXPECT_EQ(frames.GetFrameOffset(), 1000u + 100u * c.frame);
        EXPECT_EQ(frames.GetFrameSize(), 50u + c.frame);
    }
}

TEST(TnaMultiFrame, RecordWithoutFramesHasNone)
{
    for (std::int32_t count : {0, -1}) {
        TabDICOMFileInfo record;
        record.FFrameCount = count;
        // A count of 0 is tried with tables allocated for no frames, -1 with none allocated; both
        // keep frame 0 and give empty optionals.
        if (count == 0) record.AllocateFrameTables(0);
        TnaMultiFrame frames(&record);
        for (std::int32_t set : {-1, 0, 1, 3}) {
            frames.SetFrame(set);
            EXPECT_EQ(frames.GetFrame(), 0);
            EXPECT_FALSE(frames.GetFrameOffset().has_value());
            EXPECT_FALSE(frames.GetFrameSize().has_value());
        }
    }
    // A frame count without tables answers none as well.
    TabDICOMFileInfo record;
    record.FFrameCount = 3;
    TnaMultiFrame frames(&record);
    frames.SetFrame(1);
    // The clamp goes by FFrameCount alone, so frame 1 of 3 is accepted although it has no offset
    // to give.
    EXPECT_EQ(frames.GetFrame(), 1);
    EXPECT_FALSE(frames.GetFrameOffset().has_value());
    // A null record is accepted and behaves like one without frames.
    TnaMultiFrame none(nullptr);
    none.SetFrame(2);
    EXPECT_EQ(none.GetFrame(), 0);
    EXPECT_FALSE(none.GetFrameSize().has_value());
}
