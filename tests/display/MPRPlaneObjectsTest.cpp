/*
 * Builds stacks of DICOM slice records in memory and checks what the axial, coronal and sagittal
 * planes derive from them: the plane record, the index range, the spacing between slices and the
 * effect of a new slice count. A test first makes a Stack and then hands the address of its list
 * to the planes, so the stack is declared first and outlives them. The records carry no pixels, so
 * nothing is drawn here.
 */
#include "display/mpr/TnaAvailableDicomObjectMPR.h"
#include "display/view/TnaDicomProcessingBasis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Stack {
    std::vector<std::unique_ptr<TabDICOMFileInfo>> owned;
    std::vector<const TabDICOMFileInfo*> list;

    Stack(std::int32_t count, float spacing, float firstLocation, float step)
    {
        for (std::int32_t k = 0; k < count; ++k) {
            auto r = std::make_unique<TabDICOMFileInfo>();
            r->FFileName.Set("/data/slice.dcm");
            r->FFrameCount = 1;
            r->FRows = 512;
            r->FColumns = 512;
            r->FRowSpacing = 0.7f;
            r->FColumnSpacing = 0.7f;
            r->FSpacingBetweenSlices = spacing;
            // Location and spacing are set apart: first 10 and step -2.5 give 10, 7.5, 5 and so
            // on, whatever `spacing` says.
            r->FSliceLocation = firstLocation + step * static_cast<float>(k);
            r->FImageType.Set("ORIGINAL");
            // A plane record must not inherit these two values or the file name; the first test
            // expects 0, 0 and an empty name.
            r->FLUTEntries = 4096;
            r->FCompression = 3;
            r->FImageOrientation[0] = 1;
            r->FImageOrientation[4] = 1;
            r->AllocateFrameTables(1);
            // The raw pointer is taken before the move, which leaves `r` null.
            list.push_back(r.get());
            owned.push_back(std::move(r));
        }
    }
};

TEST(MPRPlaneObjects, PlaneRecordsAndRanges)
{
    Stack s(40, 2.5f, 0.0f, 2.5f);
    TnaAvailableDicomObjectMPRTop top(&s.list, 1);
    TnaAvailableDicomObjectMPRFront front(&s.list, 1);
    TnaAvailableDicomObjectMPRSide side(&s.list, 1);

    // In the coronal and sagittal planes the 40 slices become the rows and the slice spacing
    // becomes the row spacing, while the index runs over 512 image lines.
    const struct {
        TnaAvailableDicomObjectMPR* plane;
        std::int32_t rows, columns;
        float rowSpacing, columnSpacing;
        std::int32_t lastIndex;
        float orientation[6];
    } cases[] = {
        {&top, 512, 512, 0.7f, 0.7f, 39, {1, 0, 0, 0, 1, 0}},
        {&front, 40, 512, 2.5f, 0.7f, 511, {1, 0, 0, 0, 0, -1}},
        {&side, 40, 512, 2.5f, 0.7f, 511, {0, -1, 0, 0, 0, -1}},
    };
    for (const auto& c : cases) {
        const TsgDICOMFileInfoWithPixelRepresentation& r = *c.plane->GetFileInfo();
        EXPECT_EQ(r.FRows, c.rows);
        EXPECT_EQ(r.FColumns, c.columns);
        EXPECT_FLOAT_EQ(r.FRowSpacing, c.rowSpacing);
        EXPECT_FLOAT_EQ(r.FColumnSpacing, c.columnSpacing);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(r.FImageOrientation[i], c.orientation[i]);
        EXPECT_EQ(c.plane->GetProcessing()->GetLastIndex(), c.lastIndex);
        EXPECT_EQ(c.plane->GetProcessing()->GetIndex(), 0);
        EXPECT_EQ(r.FPixelRepresentation, 1);
        EXPECT_STREQ(r.FImageType.c_str(), "MPR");
        EXPECT_STREQ(r.FFileName.c_str(), "");
        EXPECT_EQ(r.FCompression, 0);
        EXPECT_EQ(r.FLUTEntries, 0);
        EXPECT_EQ(r.FLUTDataOffset, -1);
        EXPECT_FLOAT_EQ(r.FSliceThickness, -1.0f);
        EXPECT_FALSE(r.HasFrameTables());
        EXPECT_EQ(r.FShutterShape, 0);
        // The shutter limit is 511 in the 40-row planes too, so it does not follow the plane's own
        // rows.
        EXPECT_EQ(r.FShutterX2, 511);
        EXPECT_EQ(r.FShutterY2, 511);
    }
}

TEST(MPRPlaneObjects, SliceSpacing)
{
    // A given spacing of 2.5 wins over the locations, which lie 9 apart.
    EXPECT_FLOAT_EQ(TnaAvailableDicomObjectMPR::SliceSpacing(Stack(40, 2.5f, 0, 9).list), 2.5f);
    // With spacing 0 the locations decide: 7.5 - 10 is -2.5, and the sign is dropped.
    EXPECT_FLOAT_EQ(TnaAvailableDicomObjectMPR::SliceSpacing(Stack(40, 0, 10.0f, -2.5f).list), 2.5f);
    // A single slice without spacing reads no second record.
    EXPECT_FLOAT_EQ(TnaAvailableDicomObjectMPR::SliceSpacing(Stack(1, 0, 10.0f, -2.5f).list), 0.0f);
    Stack descending(40, 0, 10.0f, -2.5f);
    TnaAvailableDicomObjectMPRFront front(&descending.list, 0);
    EXPECT_FLOAT_EQ(front.GetFileInfo()->FRowSpacing, 2.5f);
}

TEST(MPRPlaneObjects, SetSliceCount)
{
    Stack s(40, 2.5f, 0.0f, 2.5f);
    TnaAvailableDicomObjectMPRTop top(&s.list, 0);
    TnaAvailableDicomObjectMPRFront front(&s.list, 0);
    TnaAvailableDicomObjectMPRSide side(&s.list, 0);
    // The axial rows are image rows, not slices, so they stay at 512.
    top.SetSliceCount(20);
    front.SetSliceCount(20);
    side.SetSliceCount(20);
    EXPECT_EQ(top.GetShowPortMPR()->GetDicomProcessing()->GetSourceHeight(), 512);
    EXPECT_EQ(front.GetShowPortMPR()->GetDicomProcessing()->GetSourceHeight(), 20);
    EXPECT_EQ(side.GetShowPortMPR()->GetDicomProcessing()->GetSourceHeight(), 20);
    EXPECT_EQ(top.GetFileInfo()->FRows, 512);
    EXPECT_EQ(front.GetFileInfo()->FRows, 20);
    EXPECT_EQ(side.GetFileInfo()->FRows, 20);
    // The window then keeps within the list.
    front.GetProcessing()->SetFirstSlice(35);
    // A window of 20 in 40 slices can start at 40 - 20 = 20 at the latest, so 35 is cut.
    EXPECT_EQ(front.GetProcessing()->GetFirstSlice(), 20);
}

} // namespace
