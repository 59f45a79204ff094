/*
 * Drives a measurement list directly with presses, steps and releases, and checks its order,
 * selection, labels, scales and the canvas bytes left after deletion. The same stub view and
 * picture then carry the rings built from parsed findings, which are checked by looking for green
 * pixels. Each test builds a record, a view and a canvas together; the list or ring set gets the
 * first two on construction and the canvas separately, before anything is drawn. At zoom 1 without
 * a turn, canvas and stored coordinates coincide, so expected points can be read off the mouse
 * positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "OverlayImage.h"
#include "display/overlays/TiaLUMEDA.h"
#include "display/overlays/TnaMeasurement.h"
#include "display/overlays/iMeasurementView.h"
#include "display/pixels/iPixelsGeometry.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

class PlainView : public iMeasurementView, public iPixelsGeometry {
public:
    PlainView(int columns, int rows) : columns(columns), rows(rows) {}
    int columns, rows;
    bool left = false, flipColumns = false;
    const iPixelsGeometry* GetMeasurementGeometry() const override { return this; }
    float GetMeasurementAspect() const override { return 1.0f; }
    std::optional<std::int32_t> GetMeasurementPixelValue(std::int32_t x, std::int32_t y) const override
    {
        if (x < 0 || y < 0 || x >= columns || y >= rows) return std::nullopt;
        // The value is the column itself, so a probe's label tells which stored column was read;
        // outside the image there is no value.
        return x;
    }
    TnaRect GetRect() const override { return {0, 0, GetWidth(), GetHeight()}; }
    float GetZoom() const override { return 1.0f; }
    // A quarter turn swaps the shown width and height, while the bounds check on pixel values
    // keeps using the stored columns and rows.
    std::int32_t GetWidth() const override { return left ? rows : columns; }
    std::int32_t GetHeight() const override { return left ? columns : rows; }
    bool IsRotatedLeft() const override { return left; }
    bool IsRotatedRight() const override { return false; }
    bool IsColumnsFlipped() const override { return flipColumns; }
    bool IsRowsFlipped() const override { return false; }
};

struct Image {
    TabDICOMFileInfo info;
    PlainView view{300, 300};
    platform::PlatformImage canvas = PatternImage(300, 300);
    // The default 2 lets the pixel value kind create a measurement; the value 16 is passed where
    // it must refuse.
    Image(int photometric = 2)
    {
        info.FColumns = 300;
        info.FRows = 300;
        info.FPhotometric = photometric;
    }
};

// Whether column x holds a green pixel in rows from .. to.
bool GreenIn(const platform::PlatformImage& image, int x, int from, int to)
{
    for (int y = from; y <= to; ++y)
        if (PixelAt(image, x, y) == 0x00FF00u) return true;
    return false;
}

}  // namespace

TEST(MeasurementList, ScalesAndUnitFromTheRecord)
{
    Image a;
    a.info.FRowSpacing = 0.5f;
    a.info.FColumnSpacing = 0.7f;
    a.info.FSpacingUnit.Set("mm");
    TnaMeasurement withSpacing(&a.info, &a.view);
    EXPECT_EQ(withSpacing.GetVerticalScale(), 0.5f);
    EXPECT_EQ(withSpacing.GetHorizontalScale(), 0.7f);
    EXPECT_EQ(withSpacing.GetUnitName(), "mm");
    Image b;
    // A negative row spacing makes the record's spacing unusable: both scales fall back to 1.0 and
    // the unit to pixels.
    b.info.FRowSpacing = -1.0f;
    TnaMeasurement without(&b.info, &b.view);
    EXPECT_EQ(without.GetVerticalScale(), 1.0f);
    EXPECT_EQ(without.GetHorizontalScale(), 1.0f);
    EXPECT_EQ(without.GetUnitName(), "pix");
    // Kinds 0 and 7 are out of range and fall back to 1.
    for (int k : {0, 7}) {
        without.SetKind(k);
        EXPECT_EQ(without.GetKind(), 1);
    }
}

TEST(MeasurementList, CreateReselectDeleteAndErase)
{
    Image im;
    const auto before = Bytes(im.canvas);
    TnaMeasurement list(&im.info, &im.view);
    list.SetCanvas(&im.canvas);
    const TnaPoint presses[] = {{50, 50}, {100, 150}, {200, 80}};
    for (TnaPoint p : presses) {
        list.MouseDown(p.X, p.Y);
        // Moves are steps, not positions: the first press at (50, 50) with the step (-30, 5) puts
        // the dragged point 0 at (20, 55), while point 1 stays at the press.
        list.MouseMove(-30, 5);
        list.MouseUp();
    }
    ASSERT_EQ(list.GetCount(), 3);
    const TnaShapeMeasurement* a = list.GetItem(0);
    const TnaShapeMeasurement* b = list.GetItem(1);
    const TnaShapeMeasurement* c = list.GetItem(2);
    EXPECT_EQ(list.GetSelected(), c);
    EXPECT_EQ(a->GetPoint(0), (TnaPoint{20, 55}));  // under the pointer
    // A press on a handle of A: B, C, A.
    const TnaPoint grab = a->GetShape().GetPoint(1);
    // The press misses the handle by (2, -3) and must still take hold of it. The point then jumps
    // to the pointer: 50 + 2 + 4 = 56 and 50 - 3 + 4 = 51, where adding only the step would give
    // (54, 54).
    list.MouseDown(grab.X + 2, grab.Y - 3);
    EXPECT_EQ(list.GetItem(0), b);
    EXPECT_EQ(list.GetItem(1), c);
    EXPECT_EQ(list.GetItem(2), a);
    EXPECT_EQ(list.GetSelected(), a);
    list.MouseMove(4, 4);
    list.MouseUp();
    EXPECT_EQ(a->GetPoint(1), (TnaPoint{56, 51}));  // under the pointer, not moved by the step alone
    // Deletion works from the end of the list, where the reselection has put A, so A goes although
    // it was created first.
    list.DeleteLast();
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetSelected(), c);
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelected(), nullptr);
    EXPECT_EQ(Bytes(im.canvas), before);
}

TEST(MeasurementList, PixelValueOnlyOnGreyImages)
{
    Image rgb(16);
    TnaMeasurement list(&rgb.info, &rgb.view);
    list.SetCanvas(&rgb.canvas);
    list.SetKind(3);
    list.MouseDown(40, 40);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSelected(), nullptr);
    Image grey;
    TnaMeasurement greyList(&grey.info, &grey.view);
    greyList.SetCanvas(&grey.canvas);
    greyList.SetKind(3);
    greyList.MouseDown(40, 40);
    ASSERT_EQ(greyList.GetCount(), 1);
    // The column under the press is 40; the label keeps the space after the value although no unit
    // follows.
    EXPECT_EQ(greyList.GetItem(0)->GetLabel().GetText(), "40 ");
    greyList.MouseMove(5, 0);
    EXPECT_EQ(greyList.GetItem(0)->GetLabel().GetText(), "45 ");
}

TEST(MeasurementList, CalibrationAndScales)
{
    Image im;
    TnaMeasurement list(&im.info, &im.view);
    list.SetCanvas(&im.canvas);
    list.SetKind(4);
    list.MouseDown(150, 150);
    list.MouseUp();
    list.SetKind(1);
    // The press is far from the ellipse around (150, 150), so it creates a line, which becomes the
    // selected one that Calibrate measures.
    list.MouseDown(20, 20);
    list.MouseUp();
    auto* line = const_cast<TnaShapeMeasurement*>(list.GetSelected());
    // 199.6 stored pixels: divided by the real length, not the truncated one.
    line->SetPoint(0, {10, 10});
    line->SetPoint(1, {10 + 196, 10 + 36});
    const double length = std::hypot(196.0, 36.0);
    ASSERT_NEAR(length, 199.28, 0.01);
    // The ends are 196 columns and 36 rows apart, which is 199.28 pixels, so one pixel becomes 100
    // / 199.28 = 0.5018 mm; a length cut to 199 would give 0.5025.
    list.Calibrate(100.0, "mm");
    EXPECT_FLOAT_EQ(list.GetVerticalScale(), float(100.0 / length));
    EXPECT_FLOAT_EQ(list.GetHorizontalScale(), float(100.0 / length));
    EXPECT_EQ(list.GetUnitName(), "mm");
    EXPECT_EQ(line->GetValueText(), "100.00");
    EXPECT_EQ(line->GetLabel().GetText(), "100.00 mm");
    // The ellipse was created before the calibration and is not selected, yet its label must take
    // the new unit too.
    const auto& ellipse = static_cast<const TiaShapeLabelEllipse&>(list.GetItem(0)->GetLabel());
    EXPECT_NE(ellipse.GetLower().GetText().find("mm"), std::string::npos);

    // Shorter than one pixel: nothing changes.
    line->SetPoint(1, {10, 10});
    list.Calibrate(5.0, "cm");
    EXPECT_FLOAT_EQ(list.GetVerticalScale(), float(100.0 / length));
    EXPECT_EQ(list.GetUnitName(), "mm");

    // Each axis is checked on its own: the negative vertical scale becomes 1.0 and the valid 0.3
    // stays.
    list.SetScale(-2.0f, 0.3f, "cm");
    EXPECT_EQ(list.GetVerticalScale(), 1.0f);
    EXPECT_EQ(list.GetHorizontalScale(), 0.3f);

    // An angle selected: both scales 1.0 and the new unit.
    list.SetKind(2);
    list.MouseDown(250, 40);
    list.MouseUp();
    // An angle offers no length to divide by, so the 10.0 has no effect and the 0.3 set before is
    // reset as well.
    list.Calibrate(10.0, "cm");
    EXPECT_EQ(list.GetVerticalScale(), 1.0f);
    EXPECT_EQ(list.GetHorizontalScale(), 1.0f);
    EXPECT_EQ(list.GetUnitName(), "cm");
}

TEST(PartnerMarkers, GreenRingsAroundTheFindings)
{
    Image im;
    // The first number is the row and the second the column: "100 200 20" is a finding at x 200, y
    // 100 with size 20.
    const char text[] = "key 100 200 20 first\r\nkey 30 40 1 second\r\n";
    const TsgLUMEDAInfoList findings = TsgLUMEDAInfo::ParseText(text, std::strlen(text));
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0]->FX, 200);
    TiaLUMEDA markers(&im.info, &im.view, findings);
    ASSERT_EQ(markers.GetCount(), 2);
    const TnaShapeMeasurement* ring = markers.GetItem(0);
    // The half width is size / 2 + 5 in whole numbers: 20 gives 15, hence 185 to 215 across, and
    // size 1 gives 0 + 5, hence 35 for the second finding.
    EXPECT_EQ(ring->GetPoint(0), (TnaPoint{185, 85}));
    EXPECT_EQ(ring->GetPoint(3), (TnaPoint{215, 115}));
    EXPECT_EQ(markers.GetItem(1)->GetPoint(0), (TnaPoint{35, 25}));
    EXPECT_EQ(ring->GetShape().GetColor(), 0x00FF00u);
    EXPECT_EQ(ring->GetShape().GetPenWidth(), 2);

    markers.SetCanvas(&im.canvas);
    markers.Draw();
    // A ring of diameter 30 around (200, 100).
    EXPECT_TRUE(GreenIn(im.canvas, 200, 83, 87));
    EXPECT_TRUE(GreenIn(im.canvas, 200, 112, 116));
    EXPECT_FALSE(GreenIn(im.canvas, 200, 89, 110));
    EXPECT_FALSE(ring->IsLabelShown());

    // After a turn the ring follows.
    Image turned;
    turned.view.left = true;
    TiaLUMEDA again(&turned.info, &turned.view, findings);
    again.SetCanvas(&turned.canvas);
    again.Draw();
    // Stored (200, 100) shows at canvas (100, 299 - 200).
    EXPECT_TRUE(GreenIn(turned.canvas, 100, 99 - 17, 99 - 13));
    EXPECT_FALSE(GreenIn(turned.canvas, 100, 99 - 10, 99 + 10));
    // This is where the ring would show if the turn were ignored.
    EXPECT_FALSE(GreenIn(turned.canvas, 200, 80, 120));

    // One unreadable number rejects the whole text, so the valid first line yields no ring either.
    const char bad[] = "key 100 200 20 first\r\nkey x 40 1 second\r\n";
    TiaLUMEDA none(&im.info, &im.view, TsgLUMEDAInfo::ParseText(bad, std::strlen(bad)));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(PartnerMarkers, HugeFindingsDrawWithoutOverflow)
{
    Image im;
    TsgLUMEDAInfoList findings;
    findings.push_back(std::make_unique<TsgLUMEDAInfo>());
    // Half the size plus 5 is 1073741828, so adding it to this x, or subtracting it from the y
    // below, leaves the 32-bit range. Only completing the draw is checked, not any pixel.
    findings.back()->FX = 2147483647;
    findings.back()->FY = -2147483647;
    findings.back()->FSize = 2147483647;
    TiaLUMEDA markers(&im.info, &im.view, findings);
    markers.SetCanvas(&im.canvas);
    markers.Draw();
    SUCCEED();
}
