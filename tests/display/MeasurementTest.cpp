/*
 * Exercises the measurement overlays against a made-up image: the texts they report, the pixel
 * statistics inside an ellipse, how points are placed and dragged, and how shapes and labels are
 * drawn and erased. Scene supplies the image record and a FakeView that serves as both view and
 * pixel geometry, and Make puts a measurement's points at known places. Measurements read both
 * through pointers, so a test can alter the view or the record between calls and the next result
 * follows. Stored points are image coordinates. Canvas coordinates exist in the shape after
 * Redraw.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>

#include "OverlayImage.h"
#include "display/overlays/TnaShapeMeasurement.h"
#include "display/overlays/iMeasurementView.h"
#include "display/pixels/iPixelsGeometry.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

// The whole frame shown at zoom 1, unless a test turns or mirrors it.
class FakeView : public iMeasurementView, public iPixelsGeometry {
public:
    // The size is that of the stored frame. Turning the view changes what GetWidth and GetHeight
    // answer, not these fields.
    FakeView(int columns, int rows) : columns(columns), rows(rows) {}
    int columns, rows;
    float zoom = 1.0f, aspect = 1.0f;
    bool left = false, right = false, flipColumns = false, flipRows = false;
    // Stands in for the pixel data. Tests replace it to get gradients, constants or missing
    // values, and it runs only for coordinates inside the frame.
    std::function<std::optional<std::int32_t>(int, int)> value = [](int, int) { return std::optional<std::int32_t>(0); };

    const iPixelsGeometry* GetMeasurementGeometry() const override { return this; }
    float GetMeasurementAspect() const override { return aspect; }
    std::optional<std::int32_t> GetMeasurementPixelValue(std::int32_t x, std::int32_t y) const override
    {
        // No value outside the frame, which is what makes the probe at column -3 show an empty
        // text.
        if (x < 0 || y < 0 || x >= columns || y >= rows) return std::nullopt;
        return value(x, y);
    }
    TnaRect GetRect() const override { return {0, 0, GetWidth(), GetHeight()}; }
    float GetZoom() const override { return zoom; }
    // A quarter turn swaps the sides: a 300 by 200 frame is shown 200 wide and 300 high.
    std::int32_t GetWidth() const override { return left || right ? rows : columns; }
    std::int32_t GetHeight() const override { return left || right ? columns : rows; }
    bool IsRotatedLeft() const override { return left; }
    bool IsRotatedRight() const override { return right; }
    bool IsColumnsFlipped() const override { return flipColumns; }
    bool IsRowsFlipped() const override { return flipRows; }
};

// Keeps the record and the view at the same size. Measurements hold pointers to both, so the scene
// has to outlive them.
struct Scene {
    TabDICOMFileInfo info;
    FakeView view;
    explicit Scene(int columns = 256, int rows = 256) : view(columns, rows)
    {
        info.FColumns = columns;
        info.FRows = rows;
    }
};

// The constructor first places points around (100, 100), then the listed ones replace them in
// index order. The list may be no longer than the number of points the kind has.
template <typename M>
std::unique_ptr<M> Make(Scene& s, std::initializer_list<TnaPoint> points)
{
    auto m = std::make_unique<M>(&s.info, &s.view, 100, 100);
    int i = 0;
    for (TnaPoint p : points) m->SetPoint(i++, p);
    return m;
}

// Switches the whole process to a locale with a decimal comma for the lifetime of the object. The
// destructor sets "C", not whatever locale was active before.
class CommaLocale {
public:
    // setlocale returns null and changes nothing when the locale is not installed, so callers have
    // to ask ok() first.
    CommaLocale() : ok_(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {}
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace

TEST(Measurement, ValueTextsUnderEveryLocale)
{
    for (bool comma : {false, true}) {
        // Declared in the loop body, so the locale lasts for the rest of the pass and is reset
        // even when an ASSERT returns early.
        std::unique_ptr<CommaLocale> locale;
        if (comma) {
            locale = std::make_unique<CommaLocale>();
            // Without the locale the second pass would repeat the first one and prove nothing, so
            // the test fails here instead.
            ASSERT_TRUE(locale->ok());
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%.2f", 1.5);
            ASSERT_STREQ(buffer, "1,50");  // the locale really uses a comma
        }
        Scene s;
        auto line = Make<TnaLineMeasurement>(s, {{0, 0}, {3, 4}});
        EXPECT_EQ(line->GetValueText(), "5.00");
        // The scales apply to each axis before the length is taken: 3 * 0.5 = 1.5 and 4 * 2 = 8,
        // and the root of 66.25 is 8.14.
        line->SetColumnScale(0.5f);
        line->SetRowScale(2.0f);
        EXPECT_EQ(line->GetValueText(), "8.14");

        // Point 1 is the corner and points 0 and 2 end the legs, here one horizontal and one
        // vertical.
        auto angle = Make<TnaAngleMeasurement>(s, {{20, 10}, {10, 10}, {10, 20}});
        EXPECT_EQ(angle->GetValueText(), "90.00");
        // Point 0 now lies on the corner. A leg without length has no direction, and the text is a
        // bare "0" without decimals.
        angle->SetPoint(0, {10, 10});
        EXPECT_EQ(angle->GetValueText(), "0");
        // The legs become (20, 0) and (30, 30), which gives 45 degrees.
        angle->SetPoint(0, {30, 10});
        angle->SetPoint(2, {40, 40});
        EXPECT_EQ(angle->GetValueText(), "45.00");
        // An angle keeps the degree sign, in UTF-8, whatever length unit it is given.
        angle->SetUnit("mm");
        EXPECT_EQ(angle->GetUnit(), "\xC2\xB0");

        // 70 * 1000 - 5 = 69995 is more than 16 bits hold, so a narrowed value would show up in
        // the text.
        s.view.value = [](int x, int y) { return std::optional<std::int32_t>(x * 1000 - y); };
        auto probe = Make<TnaPixelsValueMeasurement>(s, {{70, 5}});
        EXPECT_EQ(probe->GetValueText(), "69995");
        probe->SetPoint(0, {-3, 5});
        EXPECT_EQ(probe->GetValueText(), "");

        s.view.value = [](int, int) { return std::optional<std::int32_t>(100); };
        // Ellipse points run left, top, right, bottom. These span 40 by 20 pixels, so the half
        // axes are 20 and 10.
        auto ellipse = Make<TnaEllipseMeasurement>(s, {{10, 30}, {30, 20}, {50, 30}, {30, 40}});
        ellipse->SetUnit("mm");
        // The order of the texts is fixed: deviation, mean, area. With the same value in all
        // pixels the deviation is zero.
        const auto texts = ellipse->GetTexts();
        EXPECT_EQ(texts[0], "Std = 0.00");
        EXPECT_EQ(texts[1], "Avg =100.00");
        EXPECT_EQ(texts[2], "A = 628.32mm\xC2\xB2");  // pi * 20 * 10
    }
}

// An ellipse's area is in square units: the image's millimetres, a
// calibrated unit or pixels, each with the superscript two.
TEST(Measurement, EllipseAreaIsInSquareUnits)
{
    Scene s;
    auto ellipse = Make<TnaEllipseMeasurement>(s, {{10, 30}, {30, 20}, {50, 30}, {30, 40}});
    // Setting the unit changes the suffix and leaves the number alone: it stays 628.32 in all
    // three cases.
    const struct {
        const char* unit;
        const char* text;
    } cases[] = {{"mm", "A = 628.32mm\xC2\xB2"}, {"cm", "A = 628.32cm\xC2\xB2"}, {"pix", "A = 628.32pix\xC2\xB2"}};
    for (const auto& c : cases) {
        ellipse->SetUnit(c.unit);
        EXPECT_EQ(ellipse->GetTexts()[2], c.text) << c.unit;
    }
}

TEST(Measurement, AngleInDisplayedGeometryWithoutTruncation)
{
    Scene s;
    // Legs of 10 and 19.4 pixels: the cosine takes their exact lengths.
    auto angle = Make<TnaAngleMeasurement>(s, {{20, 10}, {10, 10}, {14, 29}});
    // The legs are (10, 0) and (4, 19), so the cosine is 40 / (10 * 19.416) and the angle 78.11.
    // With the second length cut to 19 it would come out as 77.85, which the two decimals reveal.
    const double exact = std::acos((10.0 * 4 + 0.0) / (10.0 * std::hypot(4.0, 19.0))) * 57.2957;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", exact);
    EXPECT_EQ(angle->GetValueText(), expected);
    // On a plane whose rows are twice as far apart, a 45-degree diagonal of
    // stored pixels shows steeper.
    s.view.aspect = 2.0f;
    auto steep = Make<TnaAngleMeasurement>(s, {{20, 10}, {10, 10}, {20, 20}});
    // The stored leg (10, 10) is shown as (10, 20), which is 63.43 degrees from the horizontal.
    std::snprintf(expected, sizeof expected, "%.2f", std::atan2(20.0, 10.0) * 57.2957);
    EXPECT_EQ(steep->GetValueText(), expected);
}

TEST(Measurement, EllipseFociRuleAndStatistics)
{
    Scene s;
    // Values on a gradient: mean and deviation against a direct computation
    // over the same mask.
    s.view.value = [](int x, int y) { return std::optional<std::int32_t>(3 * x + y * y); };
    auto e = Make<TnaEllipseMeasurement>(s, {{10, 30}, {25, 22}, {41, 30}, {25, 39}});
    const auto stats = e->ComputeStatistics();
    // Same rule written out: W = 31, H = 17, foci on the horizontal axis.
    const float w = 31, h = 17, f = std::sqrt(15.5f * 15.5f - 8.5f * 8.5f);
    // The centre is cut to whole pixels: (10 + 41) / 2 gives 25 and (22 + 39) / 2 gives 30.
    const float cx = 25, cy = 30;
    double n = 0, sum = 0, sq = 0;
    // The right and bottom ends are exclusive, so the scan covers 31 columns and 17 rows.
    for (int y = 22; y < 39; ++y)
        for (int x = 10; x < 41; ++x) {
            float d1 = std::hypot(float(x) - (cx - f), float(y) - cy), d2 = std::hypot(float(x) - (cx + f), float(y) - cy);
            // A pixel counts when its distances to the two foci add up to less than the width. One
            // exactly on the outline is left out.
            if (!(d1 + d2 < w)) continue;
            double v = 3 * x + y * y;
            ++n;
            sum += v;
            sq += v * v;
        }
    (void)h;
    ASSERT_GT(n, 0);
    // The sample deviation, divided by n - 1. The squares are summed in the same pass, so the mean
    // need not be known beforehand.
    const double mean = sum / n, dev = std::sqrt((sq - n * mean * mean) / (n - 1));
    EXPECT_EQ(stats.count, std::int64_t(n));
    EXPECT_NEAR(stats.mean, mean, 1e-3);
    EXPECT_NEAR(stats.deviation, dev, 1e-2);
    // The area uses half axes in whole pixels: 31 / 2 = 15 and 17 / 2 = 8.
    EXPECT_NEAR(stats.area, M_PI * 15 * 8, 1e-9);

    // A circle: both foci at the centre, so pixels strictly inside the radius.
    s.view.value = [](int, int) { return std::optional<std::int32_t>(1); };
    auto circle = Make<TnaEllipseMeasurement>(s, {{0, 10}, {10, 0}, {20, 10}, {10, 20}});
    // With a diameter of 20 the comparison is strict: (0, 10) lies exactly 10 from the centre and
    // is not counted, (1, 10) is.
    std::int64_t inside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) inside += 2 * std::hypot(float(x - 10), float(y - 10)) < 20.0f;
    EXPECT_EQ(circle->ComputeStatistics().count, inside);
}

TEST(Measurement, EllipseSquaresDoNotWrapAndEmptyGivesZeros)
{
    Scene s;
    // 70000 squared is 4.9 billion, beyond 32 bits. The signs alternate by column, so the mean
    // stays near zero and the deviation near 70000. Wrapped squares would give a much smaller one.
    s.view.value = [](int x, int) { return std::optional<std::int32_t>(x % 2 ? 70000 : -70000); };
    auto e = Make<TnaEllipseMeasurement>(s, {{10, 30}, {30, 20}, {50, 30}, {30, 40}});
    const auto stats = e->ComputeStatistics();
    EXPECT_GT(stats.deviation, 69000.0f);
    // Outside the image every pixel is skipped.
    s.view.value = [](int, int) { return std::optional<std::int32_t>(); };
    const auto none = e->ComputeStatistics();
    // With nothing counted, mean and deviation are plain zeros. Dividing by the count would give
    // NaN and spoil the text.
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.mean, 0.0f);
    EXPECT_EQ(none.deviation, 0.0f);
    EXPECT_EQ(e->GetTexts()[1], "Avg =0.00");
}

TEST(Measurement, CreationPlacesPointsInsideTheImage)
{
    Scene s(200, 150);
    TnaLineMeasurement line(&s.info, &s.view, 50, 60);
    // The pressed position becomes point 1, and the free end starts 10 pixels right of it and
    // below it.
    EXPECT_EQ(line.GetPoint(1), (TnaPoint{50, 60}));
    EXPECT_EQ(line.GetPoint(0), (TnaPoint{60, 70}));
    TnaAngleMeasurement angle(&s.info, &s.view, 50, 60);
    EXPECT_EQ(angle.GetPoint(0), (TnaPoint{70, 80}));
    TnaEllipseMeasurement ellipse(&s.info, &s.view, 50, 60);
    // The ellipse hangs above the pressed position, which becomes its lowest and grabbed point.
    // The left end lies 16 to the left and 8 up.
    EXPECT_EQ(ellipse.GetPoint(0), (TnaPoint{34, 52}));
    EXPECT_EQ(ellipse.GetPoint(3), (TnaPoint{50, 60}));
    EXPECT_EQ(ellipse.GetGrabbed(), 3);
    // Near the edge every point stays within the bounds moved points keep.
    TnaLineMeasurement edge(&s.info, &s.view, 195, 148);
    // The largest coordinate is the size less 4: 196 across and 146 down. So row 148 is pulled
    // back to 146, and the free end at 195 + 10 stops at 196.
    EXPECT_EQ(edge.GetPoint(1), (TnaPoint{195, 146}));
    EXPECT_EQ(edge.GetPoint(0), (TnaPoint{196, 146}));
    // Unlimited placement would put the left end at column 2 - 16 = -14 and the top at row 3 - 16
    // = -13.
    TnaEllipseMeasurement top(&s.info, &s.view, 2, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(top.GetPoint(i).X, 0);
        EXPECT_GE(top.GetPoint(i).Y, 0);
    }
}

TEST(Measurement, MoveGrabbedStopsBeforeTheEdge)
{
    Scene s(200, 150);
    TnaLineMeasurement line(&s.info, &s.view, 50, 60);
    // A new line has point 0 grabbed, at (60, 70). Both axes overshoot, and each is held at its
    // own limit.
    line.MoveGrabbed(1000, -1000);
    EXPECT_EQ(line.GetPoint(0), (TnaPoint{196, 0}));
}

TEST(Measurement, NewEllipseDraggedByItsLowestPoint)
{
    Scene s;
    TnaEllipseMeasurement e(&s.info, &s.view, 100, 100);  // (84,92) (100,84) (116,92) (100,100)
    e.BeginDrag();
    e.MoveGrabbed(30, 40);  // lowest point to (130, 140)
    // The left end and the top stay; centred on the pointer horizontally.
    EXPECT_EQ(e.GetPoint(0), (TnaPoint{84, 112}));
    // The right end mirrors the left one about the pointer: 130 + (130 - 84) = 176. Both side
    // points sit halfway between rows 84 and 140, at 112.
    EXPECT_EQ(e.GetPoint(2), (TnaPoint{176, 112}));
    EXPECT_EQ(e.GetPoint(1), (TnaPoint{130, 84}));
    EXPECT_EQ(e.GetPoint(3), (TnaPoint{130, 140}));
    // Dragged above the top: the vertical ends swap and the grab follows.
    e.MoveGrabbed(0, -80);
    // The grabbed point goes from row 140 to 60, past the old top at 84. Point 1 has to remain the
    // upper one, so 60 becomes the top, 84 the bottom, and the grab passes from 3 to 1.
    EXPECT_EQ(e.GetGrabbed(), 1);
    EXPECT_EQ(e.GetPoint(1).Y, 60);
    EXPECT_EQ(e.GetPoint(3).Y, 84);
}

TEST(Measurement, EraseRestoresTheCanvasForEveryKind)
{
    // Each kind is tried in both drawing styles, and a failure prints the pair.
    for (int kind = 1; kind <= 4; ++kind)
        for (bool monochrome : {false, true}) {
            Scene s(160, 120);
            s.view.value = [](int x, int y) { return std::optional<std::int32_t>(x + y); };
            auto canvas = PatternImage(160, 120);
            const auto before = Bytes(canvas);
            std::unique_ptr<TnaShapeMeasurement> m;
            switch (kind) {
            case 1: m = std::make_unique<TnaLineMeasurement>(&s.info, &s.view, 40, 40); break;
            case 2: m = std::make_unique<TnaAngleMeasurement>(&s.info, &s.view, 40, 40); break;
            case 3: m = std::make_unique<TnaPixelsValueMeasurement>(&s.info, &s.view, 40, 40); break;
            default: m = std::make_unique<TnaEllipseMeasurement>(&s.info, &s.view, 60, 60); break;
            }
            m->Attach(&canvas);
            m->SetUnit("mm");
            m->SetMonochrome(monochrome);
            m->SetHandlesVisible(true);
            m->BeginDrag();
            m->Redraw();
            // The label goes onto a canvas that already carries the shape. Where they overlap,
            // Erase must still bring back the picture and not pixels of the shape.
            m->ShowLabel();
            EXPECT_TRUE(m->IsLabelShown());
            // Guards against a pass in which nothing was drawn at all.
            EXPECT_NE(Bytes(canvas), before);
            m->Erase();
            EXPECT_EQ(Bytes(canvas), before) << kind << monochrome;
            // Moved and drawn again, then erased again.
            m->MoveGrabbed(7, 5);
            m->Redraw();
            m->ShowLabel();
            m->Erase();
            EXPECT_EQ(Bytes(canvas), before) << kind << monochrome;
        }
}

TEST(Measurement, LabelAnchors)
{
    Scene s;
    auto canvas = PatternImage(256, 256);
    TnaLineMeasurement line(&s.info, &s.view, 100, 100);
    line.Attach(&canvas);
    line.Redraw();
    line.ShowLabel();  // point 0, the grabbed one, at (110, 110)
    const int w = TiaShapeLabel::GetTextWidth(line.GetLabel().GetText());
    // The label is centred on the grabbed point, with w / 2 in whole pixels, and its top lies 19
    // pixels below the point: 110 + 19 = 129.
    EXPECT_EQ(line.GetLabel().GetCorners()[0], (TnaPoint{110 - w / 2, 129}));

    // After a turn the ellipse's label hangs below its lowest canvas point.
    for (int turn = 0; turn < 3; ++turn) {
        Scene t;
        t.view.left = turn == 1;
        t.view.right = turn == 2;
        auto picture = PatternImage(256, 256);
        TnaEllipseMeasurement e(&t.info, &t.view, 0, 0);
        e.SetPoint(0, {100, 120});
        e.SetPoint(1, {120, 110});
        e.SetPoint(2, {140, 120});
        e.SetPoint(3, {120, 130});
        e.Attach(&picture);
        e.Redraw();
        e.ShowLabel();
        int lowest = -1000;
        // A quarter turn makes another stored point the lowest, so it is looked up among the
        // shape's canvas points, which are current after Redraw.
        for (int i = 0; i < 4; ++i) lowest = std::max(lowest, e.GetShape().GetPoint(i).Y);
        // The cast relies on an ellipse measurement owning this kind of label. With another kind
        // the behaviour would be undefined.
        const auto& label = static_cast<const TiaShapeLabelEllipse&>(e.GetLabel());
        EXPECT_EQ(label.GetMiddle().GetCorners()[0].Y, lowest + 19) << turn;
    }
}

TEST(Measurement, DrawnPointsFollowTheViewAndStayInShutters)
{
    Scene s(300, 200);
    // Large enough for the 300 by 200 frame at zoom 2.
    auto canvas = PatternImage(600, 600);
    TnaLineMeasurement line(&s.info, &s.view, 0, 0);
    line.SetPoint(0, {10, 20});
    line.SetPoint(1, {30, 40});
    line.Attach(&canvas);
    s.view.zoom = 2.0f;
    line.Redraw();
    // Erasing leaves the shape's canvas points readable, and the next Redraw starts from a clean
    // picture.
    line.Erase();
    EXPECT_EQ(line.GetShape().GetPoint(0), (TnaPoint{20, 40}));
    s.view.zoom = 1.0f;
    s.view.flipColumns = true;
    line.Redraw();
    line.Erase();
    // Mirroring counts from the last column: 300 - 1 - 10 = 289.
    EXPECT_EQ(line.GetShape().GetPoint(0), (TnaPoint{289, 20}));
    EXPECT_EQ(line.GetPoint(0), (TnaPoint{10, 20}));  // stored points stay put
    s.view.flipColumns = false;

    // Shape 0 is a rectangle given by two corners. Points outside are drawn one pixel inside its
    // border: (10, 20) at (16, 26) and (30, 40) at (24, 34).
    s.info.FShutterShape = 0;
    s.info.FShutterX1 = 15;
    s.info.FShutterY1 = 25;
    s.info.FShutterX2 = 25;
    s.info.FShutterY2 = 35;
    line.Redraw();
    line.Erase();
    EXPECT_EQ(line.GetShape().GetPoint(0), (TnaPoint{16, 26}));
    EXPECT_EQ(line.GetShape().GetPoint(1), (TnaPoint{24, 34}));

    // Shape 1 is a circle with its centre in X1 and Y1 and its radius in X2. A point outside is
    // pulled towards the centre onto the circle: 150 + 100 = 250.
    s.info.FShutterShape = 1;
    s.info.FShutterX1 = 150;
    s.info.FShutterY1 = 100;
    s.info.FShutterX2 = 100;
    line.SetPoint(0, {300, 100});  // 150 right of the centre
    line.SetPoint(1, {150, 100});  // the centre itself: drawn where it is
    line.Redraw();
    line.Erase();
    EXPECT_EQ(line.GetShape().GetPoint(0), (TnaPoint{250, 100}));
    EXPECT_EQ(line.GetShape().GetPoint(1), (TnaPoint{150, 100}));
}
