/*
 * Pins the hundredths an angle measurement prints, on three sets of points where the conversion
 * constant decides the last digit. One stub serves as both view and pixel geometry, at zoom 1 with
 * no turn or mirror, so the stored points reach the angle unaltered by any view setting.
 */
#include <gtest/gtest.h>

#include "display/overlays/TnaShapeMeasurement.h"
#include "display/overlays/iMeasurementView.h"
#include "display/pixels/iPixelsGeometry.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

class WholeFrame : public iMeasurementView, public iPixelsGeometry {
public:
    const iPixelsGeometry* GetMeasurementGeometry() const override { return this; }
    float GetMeasurementAspect() const override { return 1.0f; }
    std::optional<std::int32_t> GetMeasurementPixelValue(std::int32_t, std::int32_t) const override { return 0; }
    TnaRect GetRect() const override { return {0, 0, 64, 64}; }
    float GetZoom() const override { return 1.0f; }
    std::int32_t GetWidth() const override { return 64; }
    std::int32_t GetHeight() const override { return 64; }
    bool IsRotatedLeft() const override { return false; }
    bool IsRotatedRight() const override { return false; }
    bool IsColumnsFlipped() const override { return false; }
    bool IsRowsFlipped() const override { return false; }
};

}  // namespace

// Angles are the arc in radians times 57.2957: where that constant and 180/pi
// round to different hundredths, the text follows 57.2957.
TEST(MeasurementAngle, DegreesAreTheArcTimes572957)
{
    struct Case {
        TnaPoint first, vertex, last;
        const char* text;  // 180/pi would give the next hundredth up
    };
    // In the first row the arms are (1, 0) and (-1, 2): 2.034444 x 57.2957 = 116.5649 prints as
    // 116.56, whereas 180/pi gives 116.5651 and 116.57.
    const Case cases[] = {
        {{11, 10}, {10, 10}, {9, 12}, "116.56"},   // arc 2.034444
        {{11, 10}, {10, 10}, {7, 11}, "161.56"},   // arc 2.819842
        {{21, 10}, {20, 10}, {9, 12}, "169.69"},   // arc 2.961739
    };
    TabDICOMFileInfo info;
    info.FColumns = info.FRows = 64;
    WholeFrame view;
    for (const Case& c : cases) {
        TnaAngleMeasurement angle(&info, &view, 100, 100);
        // All three points are overwritten, with the vertex in slot 1, so the constructor's 100,
        // 100 does not decide the angle.
        angle.SetPoint(0, c.first);
        angle.SetPoint(1, c.vertex);
        angle.SetPoint(2, c.last);
        EXPECT_EQ(angle.GetValueText(), c.text);
    }
}
