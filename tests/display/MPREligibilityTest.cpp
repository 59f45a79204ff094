/*
 * Checks which lists of slice records are accepted for a reconstruction and which text refuses the
 * others. Each test builds a series of matching records, alters a field or a location, and
 * compares the whole answer of Check, where an empty string means accepted. Together the tests fix
 * the order of the checks: slice increments come first, then colour, then the field by field
 * comparison of the records.
 */
#include "display/mpr/TnaEnableMPR.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const char* const kIncrements = "MPR Error! Inconsistent Slice Increments!";

// A consistent series of `count` slices, 2.5 apart by location.
struct Series {
    std::vector<std::unique_ptr<TabDICOMFileInfo>> owned;
    // Points at the records held in owned. They live on the heap, so these pointers stay valid
    // while either vector grows.
    std::vector<const TabDICOMFileInfo*> list;

    // The records are alike except for their location, so a refusal comes from the locations, the
    // spacing or a later change. A spacing of 0 leaves the increments to be judged by the
    // locations.
    explicit Series(std::vector<float> locations, float spacing = 0.0f)
    {
        for (float location : locations) {
            auto r = std::make_unique<TabDICOMFileInfo>();
            r->FRows = 64;
            r->FColumns = 48;
            r->FPhotometric = 2;
            r->FBytesPerSample = 2;
            r->FHighBit = 11;
            r->FShutterShape = 0;
            r->FRowSpacing = 0.7f;
            r->FColumnSpacing = 0.7f;
            r->FSpacingUnit.Set("mm");
            r->FImageType.Set("ORIGINAL\\PRIMARY");
            r->FSliceLocation = location;
            r->FSpacingBetweenSlices = spacing;
            // The pointer is taken before the move below, which leaves r null.
            list.push_back(r.get());
            owned.push_back(std::move(r));
        }
    }
    TabDICOMFileInfo& operator[](std::size_t i) { return *owned[i]; }
    // The list is read anew on each call, so a test can change a record through operator[] and
    // check again.
    std::string Check() const { return TnaEnableMPR().Check(list); }
};

TEST(MPREligibility, Increments)
{
    EXPECT_EQ(Series({0, 2.5f, 5, 7.5f}, 2.5f).Check(), "");
    {
        Series s({0, 2.5f, 5, 7.5f}, 2.5f);
        s[2].FSpacingBetweenSlices = 2.4f;
        EXPECT_EQ(s.Check(), kIncrements);
    }
    // The last step is 2.51 against 2.5 and passes; in the next line it is 2.53 and fails. The
    // accepted deviation thus lies between 0.01 and 0.03.
    EXPECT_EQ(Series({0, 2.5f, 5.0f, 7.51f}).Check(), "");
    EXPECT_EQ(Series({0, 2.5f, 5.0f, 7.53f}).Check(), kIncrements);
    // Falling locations are fine as long as the steps match: -2.5 twice here, but -2.5 and then -5
    // in the next line.
    EXPECT_EQ(Series({10, 7.5f, 5}).Check(), "");
    EXPECT_EQ(Series({10, 7.5f, 2.5f}).Check(), kIncrements);
    {
        Series s({0, 2.5f, 5});
        // A spacing on the first record alone doesn't refuse the series, and the locations still
        // count: moving the last slice to 6 makes the steps 2.5 and 3.5.
        s[0].FSpacingBetweenSlices = 2.5f;
        EXPECT_EQ(s.Check(), "");
        s[2].FSliceLocation = 6.0f;
        EXPECT_EQ(s.Check(), kIncrements);
    }
    // One slice, with or without spacing, and none: refused before any second record.
    EXPECT_EQ(Series({0}).Check(), kIncrements);
    EXPECT_EQ(Series({0}, 2.5f).Check(), kIncrements);
    EXPECT_EQ(TnaEnableMPR().Check({}), kIncrements);
}

TEST(MPREligibility, ConsistencyTextsInOrder)
{
    struct Case {
        std::function<void(TabDICOMFileInfo&)> change;
        const char* text;
    };
    // Serves only as a non-null address that differs from the FSeries of the other records; no
    // series object exists there.
    TabSeriesContainerNode* otherSeries = reinterpret_cast<TabSeriesContainerNode*>(&otherSeries);
    const Case cases[] = {
        {[](TabDICOMFileInfo& r) { r.FRows = 65; }, "MPR Error! The heights of images are not equels!"},
        {[](TabDICOMFileInfo& r) { r.FColumns = 49; }, "MPR Error! The widths of images are not equels!"},
        {[](TabDICOMFileInfo& r) { r.FPhotometric = 1; }, "MPR Error! Photometric Interpretations are not equels!"},
        {[](TabDICOMFileInfo& r) { r.FBytesPerSample = 1; }, "MPR Error! Bytes per sample values are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FLUTEntries = 4096; }, "MPR Error! LUT table lengths are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FHighBit = 15; }, "MPR Error! High bit values are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FShutterShape = 1; }, "MPR Error! Image active area types are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FRescaleIntercept = -1024; },
         "MPR Error! Image Rescale Intercepts values are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FRescaleSlope = 2; }, "MPR Error! Image Rescale Slopes are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FSpacingUnit.Set("MM"); }, "MPR Error! Image unit names are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FRowSpacing = 0.8f; }, "MPR Error! Image vertical scales are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FColumnSpacing = 0.8f; }, "MPR Error! Image horizontal scales are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FContrastAgent.Set("IODINE"); }, "MPR Error! Image Window Agents are not equal!"},
        {[otherSeries](TabDICOMFileInfo& r) { r.FSeries = otherSeries; },
         "MPR Error! Image Owner Series are not equal!"},
        {[](TabDICOMFileInfo& r) { r.FImageType.Set("ORIGINAL\\primary"); }, "MPR Error! Image types are not equal!"},
    };
    // Each case gets a fresh series and alters only its third record, so one difference explains
    // the text. The unit and image type cases differ in letter case alone, which already counts as
    // unequal.
    for (const Case& c : cases) {
        Series s({0, 2.5f, 5});
        c.change(s[2]);
        EXPECT_EQ(s.Check(), c.text);
    }
    // The first difference in the order of the comparisons wins.
    Series s({0, 2.5f, 5});
    // The image type is changed first, yet the height is reported: the order of the comparisons
    // decides, not that of the changes.
    s[1].FImageType.Set("DERIVED");
    s[1].FRows = 10;
    EXPECT_EQ(s.Check(), "MPR Error! The heights of images are not equels!");
}

TEST(MPREligibility, ColourOnlyAfterIncrements)
{
    Series s({0, 2.5f, 5});
    // The first record is now colour and the second has another height, but the colour text wins.
    // Moving the last slice to 9 makes the steps 2.5 and 6.5, and the increment text then comes
    // before both.
    s[0].FPhotometric = 3;
    s[1].FRows = 1;
    EXPECT_EQ(s.Check(), "MPR Error! The series contains color images!");
    s[2].FSliceLocation = 9;
    EXPECT_EQ(s.Check(), kIncrements);
}

} // namespace
