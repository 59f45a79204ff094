/*
 * Checks the image record held in memory: its starting values, its fixed-width text fields and its
 * copies. A clone has to own separate frame tables and findings, while the series pointer is
 * carried over unchanged. Encode is used to compare an original with its clone in one step, and
 * the tables and findings are then checked one by one.
 */
#include <gtest/gtest.h>

#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabDICOMFileWriteRead.h"

namespace {

std::unique_ptr<TsgLUMEDAInfo> Finding(const char* key, int x, int y, int size, const char* text)
{
    auto f = std::make_unique<TsgLUMEDAInfo>();
    f->FKey = key;
    f->FX = x;
    f->FY = y;
    f->FSize = size;
    f->FText = text;
    return f;
}

TEST(Record, FreshRecordHoldsTheDefaults)
{
    TabDICOMFileInfo r;
    EXPECT_TRUE(r.FFileName.Empty());
    EXPECT_TRUE(r.FImageType.Empty());
    EXPECT_TRUE(r.FSpacingUnit.Empty());
    EXPECT_TRUE(r.FInstanceNumber.Empty());
    EXPECT_TRUE(r.FTime.Empty());
    EXPECT_TRUE(r.FContrastAgent.Empty());
    // These fields start at -1, whereas the compression, window and LUT fields below start at 0,
    // so a check for an untouched field has to know which group it belongs to.
    for (int v : {r.FFrameCount, r.FRows, r.FColumns, r.FShutterShape, r.FShutterX1, r.FShutterY1, r.FShutterX2,
                  r.FShutterY2, r.FBitsStored, r.FBytesPerSample, r.FHighBit, r.FModality, r.FPlanarConfiguration,
                  r.FPhotometric, r.FSamplesPerPixel, r.FFrameTime, r.FRecommendedFrameTime, r.FIconDataOffset})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(r.FCompression, 0);
    EXPECT_EQ(r.FRescaleIntercept, 0.0f);
    EXPECT_EQ(r.FRescaleSlope, 1.0f);
    EXPECT_EQ(r.FRowSpacing, 0.0f);
    EXPECT_EQ(r.FColumnSpacing, 0.0f);
    EXPECT_EQ(r.FSliceThickness, -1.0f);
    EXPECT_EQ(r.FWindowCount, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.FWindowWidth[i], 0.0);
        EXPECT_EQ(r.FWindowCenter[i], 0.0);
    }
    EXPECT_EQ(r.FLUTEntries, 0);
    EXPECT_EQ(r.FLUTFirstValue, 0);
    EXPECT_EQ(r.FLUTDataOffset, 0);
    EXPECT_FALSE(r.HasFrameTables());
    EXPECT_EQ(r.FFrameOffsets, nullptr);
    EXPECT_EQ(r.FSeries, nullptr);
    EXPECT_TRUE(r.FFindings.empty());
}

// The field is 12 bytes wide and keeps 11 characters, so the 16 characters here are cut after A
// and the last byte stays the terminator.
TEST(Record, TextFieldsKeepWidthMinusOne)
{
    TabDICOMFileInfo r;
    r.FSpacingUnit.Set("0123456789ABCDEF");
    EXPECT_EQ(r.FSpacingUnit.View(), "0123456789A");
    EXPECT_EQ(r.FSpacingUnit.data[11], '\0');
    // The view is 9 characters long with a NUL at index 2; the text ends there and the rest is
    // dropped.
    r.FSpacingUnit.Set(std::string_view("ab\0cdefgh", 9));
    EXPECT_EQ(r.FSpacingUnit.View(), "ab");
    r.FSpacingUnit.Set("mm");
    // Setting a shorter text must clear the whole remainder, or characters of the earlier value
    // would stay behind the terminator.
    for (std::size_t i = 2; i < 12; ++i) EXPECT_EQ(r.FSpacingUnit.data[i], '\0') << i;
}

class CloneByCount : public ::testing::TestWithParam<int> {};

TEST_P(CloneByCount, TablesOnlyWithFrames)
{
    const int n = GetParam();
    TabDICOMFileInfo r;
    r.FFrameCount = n;
    // A count of 0 still goes through the allocation, while -1, the starting value, skips it. In
    // both cases the clone must come out without tables.
    if (n >= 0) r.AllocateFrameTables(n);
    for (int i = 0; i < n; ++i) {
        r.FFrameSizes[i] = 100 + i;
        r.FFrameOffsets[i] = 1000 + i;
    }
    r.FFileName.Set("IM1");
    r.FWindowCount = 1;
    r.FWindowWidth[4] = 7;  // copied whatever the count says
    auto c = r.Clone();
    EXPECT_EQ(TabDICOMFileWriteRead::Encode(*c), TabDICOMFileWriteRead::Encode(r));
    if (n > 0) {
        ASSERT_TRUE(c->HasFrameTables());
        EXPECT_NE(c->FFrameSizes.get(), r.FFrameSizes.get());
        EXPECT_NE(c->FFrameOffsets.get(), r.FFrameOffsets.get());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(c->FFrameSizes[i], 100u + i);
            EXPECT_EQ(c->FFrameOffsets[i], 1000u + i);
        }
    } else {
        EXPECT_FALSE(c->HasFrameTables());
        EXPECT_EQ(c->FFrameOffsets, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, CloneByCount, ::testing::Values(-1, 0, 1, 3));

TEST(Record, CloneOwnsCopiesOfTheFindings)
{
    auto source = std::make_unique<TabDICOMFileInfo>();
    source->FFindings.push_back(Finding("A", 1, 2, 3, "a"));
    source->FFindings.push_back(Finding("B", 4, 5, 6, "b"));
    // An invented address that nobody may follow. It is only compared, and freeing the source
    // below also shows that a record does not own or touch its series.
    auto series = reinterpret_cast<TabSeriesContainerNode*>(0x1000);
    source->FSeries = series;
    auto copy = source->Clone();
    ASSERT_EQ(copy->FFindings.size(), 2u);
    EXPECT_NE(copy->FFindings[0].get(), source->FFindings[0].get());
    EXPECT_EQ(copy->FSeries, series);
    // The source is freed before the copies are read, so findings shared between the two records
    // would be dangling here.
    source.reset();
    EXPECT_EQ(copy->FFindings[0]->FKey, "A");
    EXPECT_EQ(copy->FFindings[1]->FKey, "B");
    EXPECT_EQ(copy->FFindings[1]->FX, 4);
    EXPECT_EQ(copy->FFindings[1]->FY, 5);
    EXPECT_EQ(copy->FFindings[1]->FSize, 6);
    EXPECT_EQ(copy->FFindings[1]->FText, "b");
}

TEST(Record, PixelRepresentationRecord)
{
    TsgDICOMFileInfoWithPixelRepresentation empty;
    EXPECT_EQ(empty.FPixelRepresentation, 0);
    EXPECT_EQ(empty.FFrameCount, -1);
    EXPECT_EQ(empty.FRescaleSlope, 1.0f);

    TabDICOMFileInfo r;
    r.FFrameCount = 2;
    r.AllocateFrameTables(2);
    r.FFrameOffsets[1] = 77;
    r.FFindings.push_back(Finding("K", 1, 2, 3, "t"));
    // Building from a plain record makes deep copies too, so the offsets match while the arrays
    // differ.
    TsgDICOMFileInfoWithPixelRepresentation w(&r);
    EXPECT_EQ(w.FFrameOffsets[1], 77u);
    EXPECT_NE(w.FFrameOffsets.get(), r.FFrameOffsets.get());
    ASSERT_EQ(w.FFindings.size(), 1u);
    w.FPixelRepresentation = 1;
    // The clone has to keep the added field; a copy of the base part alone would lose the 1.
    auto c = w.Clone();
    EXPECT_EQ(c->FPixelRepresentation, 1);
    EXPECT_EQ(c->FFrameOffsets[1], 77u);
    EXPECT_EQ(c->FFindings.size(), 1u);
}

}  // namespace
