/*
 * Turns presses and drags on a canvas into measurements whose points are held in stored-image
 * pixels. The constructor seeds the points around the press; afterwards HitTest picks a handle,
 * MoveGrabbed maps the pointer back to a stored pixel, and Normalise lets a subclass rearrange the
 * points. Redraw projects the points onto the canvas and hands them to the shape. ShowLabel takes
 * its anchor from the shape, so it has to follow Redraw. Lengths, angles and areas come from the
 * stored points, so holding a drawn point inside the shutter does not change them.
 */
#include "display/overlays/TnaShapeMeasurement.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "display/overlays/iMeasurementView.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

constexpr std::uint32_t kMeasurementColor = 0x2D2DFF;
constexpr const char* kDegreeSign = "\xC2\xB0";  // U+00B0
constexpr const char* kSquareSign = "\xC2\xB2";  // U+00B2

// An unknown kind gets no points: Redraw then places none and MoveGrabbed returns at once.
std::int32_t PointCountOf(std::int32_t kind)
{
    switch (kind) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 1;
    case 4: return 4;
    default: return 0;
    }
}

// Adds in 64 bits and clamps, so a long run of drag steps stops at the 32-bit limits instead of
// overflowing.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(a) + b, INT32_MIN, INT32_MAX));
}

}  // namespace

std::string FormatFixed2(double value)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // makes 313 characters, so any finite value fits.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

TnaShapeMeasurement::TnaShapeMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view,
                                         std::int32_t x, std::int32_t y, std::int32_t kind)
    : FKind(kind), FFileInfo(fileInfo), FShowPort(view), FPointCount(PointCountOf(kind)), FPointer{x, y}
{
    FMapping = std::make_unique<TiaShapeCoordinatesProcessing>(view ? view->GetMeasurementGeometry() : nullptr,
                                                               view ? view->GetMeasurementAspect() : 1.0f);
    if (kind == 4) {
        FShape = std::make_unique<TnaShapeEllipse>();
        // TnaEllipseMeasurement::PlaceLabel casts FLabel to this type unchecked, so kind 4 must
        // get it.
        FLabel = std::make_unique<TiaShapeLabelEllipse>();
    } else {
        auto line = std::make_unique<TnaShapeLine>();
        if (kind == 2) {
            line->SetArcRadius(20);
            line->SetArcVisible(true);
        }
        FShape = std::move(line);
        FLabel = std::make_unique<TiaShapeLabel>();
    }
    FShape->SetColor(kMeasurementColor);
    FShape->SetCount(FPointCount);
    FShape->SetHandleSize(8);

    // The offsets below are canvas pixels, mapped and then clamped, so near an image edge several
    // seed points may coincide.
    auto toImage = [&](std::int32_t cx, std::int32_t cy) { return ClampToImage(FMapping->CanvasToImage(cx, cy)); };
    // Left, top, right and bottom, in that order, with the press as the bottom point: a press at
    // (100, 100) gives canvas points (84, 92), (100, 84), (116, 92) and (100, 100).
    if (kind == 4) {
        FPoints[0] = toImage(x - 16, y - 8);
        FPoints[1] = toImage(x, y - 16);
        FPoints[2] = toImage(x + 16, y - 8);
        FPoints[3] = toImage(x, y);
    } else {
        for (std::int32_t i = 0; i < FPointCount; ++i) {
            // The last point lies under the press and each earlier one 10 canvas pixels further
            // along both axes: an angle gets steps 20, 10 and 0.
            const std::int32_t step = 10 * (FPointCount - 1 - i);
            FPoints[std::size_t(i)] = toImage(x + step, y + step);
        }
    }
}

TnaShapeMeasurement::~TnaShapeMeasurement() = default;

void TnaShapeMeasurement::Attach(platform::PlatformImage* canvas)
{
    // Null detaches: nothing is drawn until the next canvas.
    FCanvas = canvas;
    FShape->Attach(canvas);
    FLabel->Attach(canvas);
}

// An angle ignores the given unit and takes the degree sign. Kinds 3 and 4 just store the unit;
// the ellipse adds it to its area text itself.
void TnaShapeMeasurement::SetUnit(const std::string& unit)
{
    FUnit = unit;
    if (FKind == 1) {
        FLabel->SetUnit(unit);
    } else if (FKind == 2) {
        FUnit = kDegreeSign;
        FLabel->SetUnit(FUnit);
    }
}

// The lower bound is applied last, so an image narrower than 4 pixels, or a missing file info,
// yields 0 rather than a negative coordinate. With 512 columns, X ends within 0 to 508.
TnaPoint TnaShapeMeasurement::ClampToImage(TnaPoint p) const
{
    const std::int32_t columns = FFileInfo ? FFileInfo->FColumns : 0;
    const std::int32_t rows = FFileInfo ? FFileInfo->FRows : 0;
    p.X = std::max(0, std::min(p.X, columns - 4));
    p.Y = std::max(0, std::min(p.Y, rows - 4));
    return p;
}

// Used for drawing alone; FPoints keeps the unheld position. Without a shutter shape handled here
// the point is clamped to the image.
TnaPoint TnaShapeMeasurement::HoldInShutter(TnaPoint p) const
{
    const std::int32_t shape = FFileInfo ? FFileInfo->FShutterShape : -1;
    if (shape == 0 || shape == 2) {
        // A polygon is held inside its bounding box.
        auto hold = [](std::int32_t v, std::int32_t low, std::int32_t high) {
            // Holds strictly between the edges: 100 and 400 allow 101 to 399. Where the edges
            // leave no room the low side wins. The 64-bit steps keep the -1 and +1 from
            // overflowing.
            std::int64_t r = std::min<std::int64_t>(v, std::int64_t(high) - 1);
            return std::int32_t(std::max<std::int64_t>(r, std::int64_t(low) + 1) > INT32_MAX
                                    ? INT32_MAX
                                    : std::max<std::int64_t>(r, std::int64_t(low) + 1));
        };
        p.X = hold(p.X, FFileInfo->FShutterX1, FFileInfo->FShutterX2);
        p.Y = hold(p.Y, FFileInfo->FShutterY1, FFileInfo->FShutterY2);
        return p;
    }
    if (shape == 1) {
        // For the circle, X1 and Y1 are the centre and X2 is the radius.
        const double cx = FFileInfo->FShutterX1, cy = FFileInfo->FShutterY1, radius = FFileInfo->FShutterX2;
        const double dx = p.X - cx, dy = p.Y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Pulls an outside point back along its ray to the centre: centre (100, 100), radius 50
        // and point (200, 100) give (150, 100). The d > 0 test avoids dividing by zero at the
        // centre.
        if (d > 0.0 && d >= radius) {
            p.X = std::int32_t(cx + dx * radius / d);
            p.Y = std::int32_t(cy + dy * radius / d);
        }
        return p;
    }
    return ClampToImage(p);
}

// Tests the handles where the shape last had them on the canvas. A miss leaves FGrabbed at -1,
// which makes MoveGrabbed do nothing and ShowLabel fall back to point 0.
bool TnaShapeMeasurement::HitTest(std::int32_t x, std::int32_t y)
{
    FGrabbed = FShape->HitPoint(x, y);
    return FGrabbed >= 0;
}

void TnaShapeMeasurement::MoveGrabbed(std::int32_t dx, std::int32_t dy)
{
    if (FGrabbed < 0 || FGrabbed >= FPointCount) return;
    // The pointer's place is followed rather than its steps: steps turned
    // into stored pixels one by one would gain up to a pixel each when the
    // view is enlarged, and the end would drift away from the pointer. The
    // mapping takes the view's zoom, pan, turn, mirror and aspect.
    FPointer.X = SaturatingAdd(FPointer.X, dx);
    FPointer.Y = SaturatingAdd(FPointer.Y, dy);
    // The stored point is clamped but FPointer is not, so a pointer that leaves the image and
    // returns meets the point again without an offset.
    FPoints[std::size_t(FGrabbed)] = ClampToImage(FMapping->CanvasToImage(FPointer.X, FPointer.Y));
    // May change FGrabbed, since an ellipse point can trade places with its opposite.
    Normalise();
}

void TnaShapeMeasurement::Erase()
{
    // The label is drawn after the shape, so it is taken off first, in reverse order of drawing.
    if (FLabelShown) FLabel->Erase();
    FLabelShown = false;
    FShape->RestoreBackground();
}

void TnaShapeMeasurement::Redraw()
{
    for (std::int32_t i = 0; i < FPointCount; ++i) {
        const TnaPoint held = HoldInShutter(FPoints[std::size_t(i)]);
        const TnaPoint c = FMapping->ImageToCanvas(held.X, held.Y);
        // Far outside the picture the exact place does not matter; kept well
        // inside 32 bits for the shape's handle and shadow arithmetic.
        constexpr std::int32_t kFar = 1 << 24;
        FShape->SetPoint(std::clamp(c.X, -kFar, kFar), std::clamp(c.Y, -kFar, kFar), i);
    }
    FShape->SaveAndDraw();
}

void TnaShapeMeasurement::PlaceLabel(std::int32_t x, std::int32_t y) { FLabel->SetText(x, y, GetValueText()); }

void TnaShapeMeasurement::ShowLabel()
{
    TnaPoint anchor;
    // The ellipse label goes to the end point with the larger canvas Y. Points 1 and 3 level with
    // each other means a quarter turn, so 0 and 2 are compared; if 0 and 2 are level, 1 and 3 are
    // compared, and this later test wins when both hold.
    if (FKind == 4) {
        const TnaPoint p0 = FShape->GetPoint(0), p1 = FShape->GetPoint(1), p2 = FShape->GetPoint(2),
                       p3 = FShape->GetPoint(3);
        anchor = p3;
        if (p1.Y == p3.Y) anchor = p0.Y > p2.Y ? p0 : p2;
        if (p0.Y == p2.Y) anchor = p1.Y > p3.Y ? p1 : p3;
    } else {
        anchor = FShape->GetPoint(FGrabbed >= 0 && FGrabbed < FPointCount ? FGrabbed : 0);
    }
    PlaceLabel(anchor.X, anchor.Y);
    FLabel->Draw();
    FLabelShown = true;
}

// Drops the fraction: a length of 3.9 gives 3.
std::int32_t TnaShapeMeasurement::GetLinePixels() const { return std::int32_t(GetLineLength()); }

double TnaShapeMeasurement::GetLineLength() const
{
    const double dx = double(FPoints[1].X) - FPoints[0].X, dy = double(FPoints[1].Y) - FPoints[0].Y;
    return std::sqrt(dx * dx + dy * dy);
}

std::string TnaLineMeasurement::GetValueText() const
{
    // Each axis takes its own scale before the root: steps of 30 and 40 pixels at 0.5 become 15
    // and 20, and the text is 25.00.
    const float dx = float(FPoints[1].X - FPoints[0].X) * FColumnScale;
    const float dy = float(FPoints[1].Y - FPoints[0].Y) * FRowScale;
    const float length = std::sqrt(dx * dx + dy * dy);
    return FormatFixed2(length);
}

// Measured as the angle looks on the screen: vertical steps take the view's
// aspect.
std::string TnaAngleMeasurement::GetValueText() const
{
    // An aspect that is not positive counts as 1. Point 1 is the vertex, and both arms are
    // measured from it.
    const double aspect = FMapping->GetAspect() > 0.0f ? FMapping->GetAspect() : 1.0;
    const double ax = double(FPoints[0].X) - FPoints[1].X, ay = (double(FPoints[0].Y) - FPoints[1].Y) * aspect;
    const double bx = double(FPoints[2].X) - FPoints[1].X, by = (double(FPoints[2].Y) - FPoints[1].Y) * aspect;
    const double a = std::sqrt(ax * ax + ay * ay), b = std::sqrt(bx * bx + by * by);
    // An arm of no length has no direction, and dividing by it below would give NaN.
    if (a <= 0.0 || b <= 0.0) return "0";
    // Rounding can push the cosine just past 1, where acos returns NaN.
    const double c = std::clamp((ax * bx + ay * by) / (a * b), -1.0, 1.0);
    // Degrees per radian as the workstation's angle texts have always used
    // (57.2957, slightly below 180 / pi).
    constexpr double kDegreesPerRadian = 57.2957;
    return FormatFixed2(std::acos(c) * kDegreesPerRadian);
}

// Empty without a view or when the view has no value for the pixel.
std::string TnaPixelsValueMeasurement::GetValueText() const
{
    if (!FShowPort) return {};
    const auto value = FShowPort->GetMeasurementPixelValue(FPoints[0].X, FPoints[0].Y);
    return value ? std::to_string(*value) : std::string();
}

TnaEllipseMeasurement::TnaEllipseMeasurement(const TabDICOMFileInfo* fileInfo, const iMeasurementView* view,
                                             std::int32_t x, std::int32_t y)
    : TnaShapeMeasurement(fileInfo, view, x, y, 4)
{
    // The constructor of the base put point 3 under the press, so the first drag pulls that one.
    FGrabbed = 3;
}

// Makes the left and top points the fixed sides for the next drag; Normalise switches them when
// the pointer crosses over.
void TnaEllipseMeasurement::BeginDrag()
{
    FAnchorX = 0;
    FAnchorY = 1;
}

// Restores point 0 as left, 1 as top, 2 as right and 3 as bottom after a move, then rebuilds the
// other points around the grabbed one. FGrabbed follows a swap, so the drag goes on with the same
// end.
void TnaEllipseMeasurement::Normalise()
{
    auto& p = FPoints;
    std::int32_t g = FGrabbed;
    if (p[0].X > p[2].X) {
        std::swap(p[0], p[2]);
        if (g == 0) g = 2;
        else if (g == 2) g = 0;
    }
    if (p[1].Y > p[3].Y) {
        std::swap(p[1], p[3]);
        if (g == 1) g = 3;
        else if (g == 3) g = 1;
    }
    FGrabbed = g;
    if (g == 1 || g == 3) {
        const std::int32_t xg = p[std::size_t(g)].X;
        const std::int32_t d = xg - p[std::size_t(FAnchorX)].X;
        // The anchored side stays put and the other is mirrored about the grabbed X. With the left
        // at 84, a bottom point at 110 gives d = 26 and sides 84 and 136. Moved on to 80, d = -4
        // gives 76 and 84: the fixed 84 is now the right side, so the anchor becomes point 2.
        if (d > 0) {
            FAnchorX = 0;
            p[0].X = xg - d;
            p[2].X = xg + d;
        } else if (d < 0) {
            FAnchorX = 2;
            p[0].X = xg + d;
            p[2].X = xg - d;
        }
        if (g == 1)
            p[3].X = p[1].X;
        else
            p[1].X = p[3].X;
        p[0].Y = p[2].Y = (p[1].Y + p[3].Y) / 2;
    } else if (g == 0 || g == 2) {
        const std::int32_t yg = p[std::size_t(g)].Y;
        const std::int32_t d = yg - p[std::size_t(FAnchorY)].Y;
        // The same rule on the vertical axis, with the top or bottom as the fixed side.
        if (d > 0) {
            FAnchorY = 1;
            p[1].Y = yg - d;
            p[3].Y = yg + d;
        } else if (d < 0) {
            FAnchorY = 3;
            p[1].Y = yg + d;
            p[3].Y = yg - d;
        }
        if (g == 0)
            p[2].Y = p[0].Y;
        else
            p[0].Y = p[2].Y;
        p[1].X = p[3].X = (p[0].X + p[2].X) / 2;
    }
}

// A pixel counts when its distances to the two foci add up to less than the major axis. A box of
// 20 by 12 has its foci sqrt(100 - 36) = 8 either side of the centre.
TnaEllipseMeasurement::Statistics TnaEllipseMeasurement::ComputeStatistics() const
{
    std::int32_t minX = 0xFFFF, minY = 0xFFFF, maxX = -0xFFFF, maxY = -0xFFFF;
    for (const TnaPoint& p : FPoints) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    const float w = float(maxX - minX), h = float(maxY - minY);
    const float major = w > h ? w : h;
    const std::int32_t cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    float f1x = float(cx), f1y = float(cy), f2x = float(cx), f2y = float(cy);
    if (major == w && w > h) {
        const float f = std::sqrt((w * 0.5f) * (w * 0.5f) - (h * 0.5f) * (h * 0.5f));
        f1x -= f;
        f2x += f;
    } else {
        // Taken for height >= width, so the root's argument is not negative; for a circle both
        // foci fall on the centre.
        const float f = std::sqrt((h * 0.5f) * (h * 0.5f) - (w * 0.5f) * (w * 0.5f));
        f1y -= f;
        f2y += f;
    }
    Statistics s;
    double sum = 0.0, squares = 0.0;
    for (std::int32_t y = minY; y < maxY; ++y)
        for (std::int32_t x = minX; x < maxX; ++x) {
            const float d1 = std::sqrt((float(x) - f1x) * (float(x) - f1x) + (float(y) - f1y) * (float(y) - f1y));
            const float d2 = std::sqrt((float(x) - f2x) * (float(x) - f2x) + (float(y) - f2y) * (float(y) - f2y));
            if (!(d1 + d2 < major)) continue;
            const auto value = FShowPort ? FShowPort->GetMeasurementPixelValue(x, y) : std::nullopt;
            // Pixels without a value stay out of the count as well as the sums, so they do not
            // pull the mean down.
            if (!value) continue;
            const double v = double(*value);
            ++s.count;
            sum += v;
            squares += v * v;
        }
    if (s.count > 0) {
        const double n = double(s.count);
        const double mean = sum / n;
        // Sample variance, divided by n - 1: values 2, 4 and 6 give (56 - 3 * 16) / 2 = 4, a
        // deviation of 2. One pixel gives 0.
        double variance = s.count > 1 ? (squares - n * mean * mean) / (n - 1.0) : 0.0;
        // Rounding can leave a tiny negative value when the pixels are nearly equal, and its root
        // would be NaN.
        if (variance < 0.0) variance = 0.0;
        s.mean = float(mean);
        s.deviation = float(std::sqrt(variance));
    }
    // Computed from the half axes, not the pixel count, so it is there even without a view. The
    // halves are whole numbers: a width of 21 counts as 10.
    s.area = double(FRowScale) * double(FColumnScale) * 3.141592653589793 * double((maxX - minX) / 2) *
             double((maxY - minY) / 2);
    return s;
}

std::array<std::string, 3> TnaEllipseMeasurement::GetTexts() const { return TextsOf(ComputeStatistics()); }

std::array<std::string, 3> TnaEllipseMeasurement::TextsOf(const Statistics& s) const
{
    // An area is in square units.
    const std::string unit = FUnit.empty() ? std::string() : FUnit + kSquareSign;
    return {"Std = " + FormatFixed2(s.deviation), "Avg =" + FormatFixed2(s.mean), "A = " + FormatFixed2(s.area) + unit};
}

// Computes the statistics once for both the texts and the values that GetMean and GetDeviation
// return, which therefore date from the last placing of the label.
void TnaEllipseMeasurement::PlaceLabel(std::int32_t x, std::int32_t y)
{
    const Statistics s = ComputeStatistics();
    FMean = s.mean;
    FDeviation = s.deviation;
    const auto texts = TextsOf(s);
    static_cast<TiaShapeLabelEllipse&>(*FLabel).SetTexts(x, y, texts[0], texts[1], texts[2]);
}
