/*
 * Holds up to kMaxPoints points and draws them as a polyline or an ellipse, with handles, into an
 * attached picture. SaveAndDraw keeps the pixels under the shape before drawing, so
 * RestoreBackground can remove it later. In colour the shape is drawn once; in monochrome it is
 * drawn in black and then in white, with the outline's points moved for the second pass and put
 * back after it. The base class runs the passes, and the derived classes supply the outline and
 * extras.
 */
#include "display/overlays/TnaShape.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/PlatformPainter.h"

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

std::int32_t TruncatedDistance(TnaPoint a, TnaPoint b)
{
    // Doubles keep the differences and squares from overflowing; the result is cut, so (1, 1)
    // gives 1.
    double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    return std::int32_t(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

TnaShape::TnaShape() : FBackground(std::make_unique<TiaSaveBitmap>())
{
    FPoints.fill(TnaPoint{-1, -1});
    FShadowShift.fill(-2);
}

TnaShape::~TnaShape() = default;

void TnaShape::SetCount(std::int32_t n) { FCount = std::clamp(n, 0, kMaxPoints); }

void TnaShape::SetPoint(std::int32_t x, std::int32_t y, std::int32_t i)
{
    // An index outside the count is ignored, here and in MovePoint, so MoveSegment on the last
    // point moves that point alone.
    if (i >= 0 && i < FCount) FPoints[std::size_t(i)] = {x, y};
}

void TnaShape::MovePoint(std::int32_t dx, std::int32_t dy, std::int32_t i)
{
    if (i < 0 || i >= FCount) return;
    FPoints[std::size_t(i)].X += dx;
    FPoints[std::size_t(i)].Y += dy;
}

void TnaShape::MoveSegment(std::int32_t dx, std::int32_t dy, std::int32_t i)
{
    MovePoint(dx, dy, i);
    MovePoint(dx, dy, i + 1);
}

void TnaShape::Attach(platform::PlatformImage* image)
{
    FImage = image;
    FBackground->SetImage(image);
}

void TnaShape::RaiseBackgroundPenWidth(std::int32_t width)
{
    width = std::min(width, 255);
    // Only ever raised, so the saved area still covers the widest part drawn after a smaller
    // handle or radius is set.
    if (FBackground->GetPenWidth() < width) FBackground->SetPenWidth(std::uint8_t(width));
}

void TnaShape::SetHandleSize(std::int32_t size)
{
    FHandleSize = size;
    RaiseBackgroundPenWidth(size);
}

void TnaShapeLine::SetArcRadius(std::int32_t radius)
{
    FArcRadius = radius;
    // The arc reaches one radius to either side of its vertex, hence the doubled value.
    RaiseBackgroundPenWidth(2 * radius);
}

std::int32_t TnaShape::HitPoint(std::int32_t x, std::int32_t y) const
{
    // A handle size of 7 gives 3 pixels either way, edges included. Where handles overlap, the
    // lowest index wins.
    const std::int32_t h = FHandleSize / 2;
    for (std::int32_t i = 0; i < FCount; ++i) {
        const TnaPoint& p = FPoints[std::size_t(i)];
        if (x >= p.X - h && x <= p.X + h && y >= p.Y - h && y <= p.Y + h) return i;
    }
    return -1;
}

void TnaShape::SaveBackground() { FBackground->Save(FPoints.data(), FCount); }

void TnaShape::RestoreBackground() { FBackground->Restore(); }

void TnaShape::ForgetBackground() { FBackground->Clear(); }

void TnaShape::SaveAndDraw()
{
    // Saving after drawing would keep the shape itself as background.
    SaveBackground();
    Draw();
}

void TnaShape::DrawHandles(platform::PlatformPainter& painter)
{
    if (!FHandlesVisible || FCount <= 0) return;
    const std::int32_t h = FHandleSize / 2;
    // A single point is marked by a V whose tip is on the point, not by a square.
    if (FCount == 1) {
        const TnaPoint& p = FPoints[0];
        painter.MoveTo(p.X - h, p.Y - h);
        painter.LineTo(p.X, p.Y);
        painter.LineTo(p.X + h, p.Y - h);
        return;
    }
    if (FHandleSize == 0) return;
    for (std::int32_t i = 0; i < FCount; ++i) {
        const TnaPoint& p = FPoints[std::size_t(i)];
        painter.Rectangle(p.X - h, p.Y - h, p.X + h, p.Y + h);
    }
}

void TnaShape::Draw()
{
    if (!FImage || FCount <= 0) return;
    platform::PlatformPainter painter(*FImage);
    painter.SetBrush(false);
    if (!FMonochrome) {
        painter.SetPen(FColor, FPenWidth);
        DrawHandles(painter);
        DrawOutline(painter);
        DrawExtras(painter);
        return;
    }
    painter.SetPen(kBlack, FPenWidth);
    // The black handles are 2 smaller, so the full-size white ones drawn later surround them
    // instead of covering them: size 7 reaches 3 pixels from the point, size 5 only 2. A single
    // point's V is moved up one pixel instead. Both changes are undone before the outline is
    // drawn.
    FHandleSize -= 2;
    if (FCount == 1) FPoints[0].Y -= 1;
    DrawHandles(painter);
    FHandleSize += 2;
    if (FCount == 1) FPoints[0].Y += 1;
    DrawOutline(painter);
    DrawExtras(painter);
    painter.SetPen(kWhite, FPenWidth);
    DrawHandles(painter);
    // Only the white outline and extras use the shifted points; the handles above stay centred on
    // the true ones.
    ShiftForShadow();
    DrawOutline(painter);
    DrawExtras(painter);
    UnshiftShadow();
}

void TnaShape::ShiftForShadow()
{
    if (FCount <= 0) return;
    FPoints[0].X += FShadowShift[0];
    FPoints[0].Y += FShadowShift[0];
    for (std::int32_t i = 1; i < FCount; ++i) {
        TnaPoint& p = FPoints[std::size_t(i)];
        const TnaPoint& q = FPoints[std::size_t(i - 1)];
        std::int32_t& d = FShadowShift[std::size_t(i)];
        // Each shift is -2 on entry, so y always moves up by 2. Where the segment runs down to the
        // right or up to the left, the sign then turns and x moves right instead: (10, 10) to (20,
        // 20) becomes (8, 8) to (22, 18). The comparison uses the previous point as already
        // shifted.
        p.Y += d;
        if ((p.X > q.X && p.Y > q.Y) || (p.X < q.X && p.Y < q.Y)) d = -d;
        p.X += d;
    }
}

void TnaShape::UnshiftShadow()
{
    for (std::int32_t i = 0; i < FCount; ++i) {
        // The stored sign tells which way x went, while y always went up by 2. Resetting to -2
        // readies the next pass, so each ShiftForShadow needs exactly one call of this before the
        // next.
        FPoints[std::size_t(i)].X -= FShadowShift[std::size_t(i)];
        FPoints[std::size_t(i)].Y += 2;
        FShadowShift[std::size_t(i)] = -2;
    }
}

void TnaShapeLine::DrawOutline(platform::PlatformPainter& painter)
{
    if (FCount <= 0) return;
    painter.MoveTo(FPoints[0].X, FPoints[0].Y);
    for (std::int32_t i = 1; i < FCount; ++i) painter.LineTo(FPoints[std::size_t(i)].X, FPoints[std::size_t(i)].Y);
}

void TnaShapeLine::DrawExtras(platform::PlatformPainter& painter)
{
    if (!FArcVisible) return;
    // Only inner points have two legs, so a line of two points gets no arc.
    for (std::int32_t i = 1; i + 1 < FCount; ++i) {
        const TnaPoint a = FPoints[std::size_t(i - 1)], v = FPoints[std::size_t(i)], b = FPoints[std::size_t(i + 1)];
        // Kept within the shorter leg: radius 20 with legs of 50 and 12 gives 12.
        std::int32_t r = std::min({FArcRadius, TruncatedDistance(a, v), TruncatedDistance(b, v)});
        const std::int64_t cross = std::int64_t(a.X - v.X) * (b.Y - v.Y) - std::int64_t(b.X - v.X) * (a.Y - v.Y);
        // The sign tells on which side the second leg lies, and the ends are swapped to match, so
        // the arc doesn't depend on which leg was drawn first. With the vertex at (0, 0), legs to
        // (10, 0) and (0, 10) pass (0, 10) first in either order.
        if (cross >= 0)
            painter.Arc(v.X, v.Y, r, b.X, b.Y, a.X, a.Y);
        else
            painter.Arc(v.X, v.Y, r, a.X, a.Y, b.X, b.Y);
    }
}

void TnaShapeEllipse::DrawOutline(platform::PlatformPainter& painter)
{
    // The box is taken from the extremes, so the corners may come in any order, even after one is
    // dragged past another. The starting values suit coordinates within 65535 of zero.
    std::int32_t minX = 0xFFFF, minY = 0xFFFF, maxX = -0xFFFF, maxY = -0xFFFF;
    for (std::int32_t i = 0; i < FCount; ++i) {
        minX = std::min(minX, FPoints[std::size_t(i)].X);
        minY = std::min(minY, FPoints[std::size_t(i)].Y);
        maxX = std::max(maxX, FPoints[std::size_t(i)].X);
        maxY = std::max(maxY, FPoints[std::size_t(i)].Y);
    }
    if (FCount > 0) painter.Ellipse(minX, minY, maxX, maxY);
}
