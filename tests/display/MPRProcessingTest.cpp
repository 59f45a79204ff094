/*
 * Checks the index arithmetic of the three plane processings without canvases or pixels. A
 * processing reads its slices from the stack's list and writes the resulting position into the
 * plane record it was given, so a test sets an index and then reads that record. The first slice
 * of the window is clamped against the list and, in the coronal plane, the record's row count.
 */
#include "display/mpr/TnaMPRProcessing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Stack {
    std::vector<std::unique_ptr<TabDICOMFileInfo>> owned;
    std::vector<const TabDICOMFileInfo*> list;
    // Several processings may share this record. The position in it belongs to the latest
    // SetIndex, so it is checked before another plane moves it.
    TabDICOMFileInfo plane;

    Stack(std::int32_t count, std::int32_t rows, std::int32_t columns)
    {
        for (std::int32_t k = 0; k < count; ++k) {
            auto r = std::make_unique<TabDICOMFileInfo>();
            r->FRows = rows;
            r->FColumns = columns;
            r->FRowSpacing = 0.5f;
            r->FColumnSpacing = 0.25f;
            r->FImagePosition[0] = -100.0f;
            r->FImagePosition[1] = -120.0f;
            r->FImagePosition[2] = 30.0f + 2.5f * static_cast<float>(k);
            list.push_back(r.get());
            owned.push_back(std::move(r));
        }
        // The row count of the plane record serves as the window size when the first slice is
        // clamped.
        plane.FRows = rows;
    }
};

TEST(MPRProcessing, FreshSlabSettings)
{
    TsgMPRSingleAlgorithmContainer a;
    EXPECT_EQ(a.FUniform, 1);
    EXPECT_EQ(a.FAverage, 1);
    EXPECT_EQ(a.FDepth, 1);
    EXPECT_EQ(a.FStep, 1);
    EXPECT_EQ(a.FChanged, 1);
}

TEST(MPRProcessing, IndexRangesAndClamps)
{
    Stack s(40, 512, 300);
    TnaMPRProcessingTop top(0, &s.list, &s.plane);
    TnaMPRProcessingFront front(1, &s.list, &s.plane);
    TnaMPRProcessingSide side(2, &s.list, &s.plane);
    EXPECT_EQ(top.GetLastIndex(), 39);
    EXPECT_EQ(front.GetLastIndex(), 511);
    EXPECT_EQ(side.GetLastIndex(), 299);
    // A fresh processing starts in the middle, rounded down: 39 / 2 = 19, 511 / 2 = 255 and 299 /
    // 2 = 149.
    EXPECT_EQ(top.GetIndex(), 19);
    EXPECT_EQ(front.GetIndex(), 255);
    EXPECT_EQ(side.GetIndex(), 149);
    EXPECT_EQ(top.GetFirstSlice(), 0);
    ASSERT_NE(top.GetAlgorithm(), nullptr);

    const struct { std::int32_t in, out; } cases[] = {{-5, 0}, {600, 511}, {511, 511}, {7, 7}};
    for (auto c : cases) {
        front.SetIndex(c.in);
        EXPECT_EQ(front.GetIndex(), c.out) << c.in;
    }
}

TEST(MPRProcessing, PlanePositions)
{
    Stack s(40, 512, 300);
    TnaMPRProcessingTop top(0, &s.list, &s.plane);
    top.SetIndex(7);
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[0], -100.0f);
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[1], -120.0f);
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[2], 30.0f + 2.5f * 7);

    TnaMPRProcessingFront front(1, &s.list, &s.plane);
    front.SetIndex(0);
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[0], -100.0f);
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[1], 136.0f);  // 512 x 0.5 - 120
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[2], 30.0f);

    TnaMPRProcessingSide side(2, &s.list, &s.plane);
    side.SetIndex(100);
    // Columns count from the far side: (300 - 100) x 0.25 - 100 = -50.
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[0], (300 - 100) * 0.25f - 100.0f);
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[1], 136.0f);
    EXPECT_FLOAT_EQ(s.plane.FImagePosition[2], 30.0f);
}

TEST(MPRProcessing, FirstSliceKeepsTheWindowInTheList)
{
    Stack s(40, 16, 16);
    s.plane.FRows = 10;  // a coronal plane of a 10-slice window
    TnaMPRProcessingFront front(1, &s.list, &s.plane);
    // A 10-slice window in 40 slices starts at 30 at the latest, so 31, 40 and 99 all end there.
    const struct { std::int32_t in, out; } cases[] = {{-3, 0}, {0, 0}, {30, 30}, {31, 30}, {40, 30}, {99, 30}};
    for (auto c : cases) {
        front.SetFirstSlice(c.in);
        EXPECT_EQ(front.GetFirstSlice(), c.out) << c.in;
    }
    s.plane.FRows = 60;  // a window larger than the list starts at 0
    front.SetFirstSlice(5);
    EXPECT_EQ(front.GetFirstSlice(), 0);
    TnaMPRProcessingTop top(0, &s.list, &s.plane);
    top.SetFirstSlice(45);
    // The 60 rows play no part in the axial plane: 45 is cut to the last slice, 40 - 1 = 39.
    EXPECT_EQ(top.GetFirstSlice(), 39);
}

} // namespace
