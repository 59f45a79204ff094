/*
 * Keeps how one image is shown: pan, zoom, quarter turn, mirrors, inversion and fit mode. The pan
 * is a point of the frame as currently turned and mirrored, so each flip or turn moves it along
 * with the picture. Asking for the visible rectangle may first refit the zoom, and then writes the
 * pan back, moved to where the rectangle really lies. The usual variant also copies the pan from
 * another view, and the MPR variant stretches the source rows by the ratio of the spacings.
 */
#include "display/view/TnaDicomProcessingBasis.h"

#include <cmath>
#include <utility>

#include "display/view/SaturatingTrunc.h"

namespace {

// Orientation states: turn (0 none, 1 left, 2 right) and mirrors (bit 0
// horizontal, bit 1 vertical).
struct TOrientation {
    int turn;
    int mirrors;
};

constexpr int kH = 1;
constexpr int kV = 2;

// The canonical state after a quarter turn of the display, indexed by
// [turn][mirrors]; first the left turn, then the right turn.
constexpr TOrientation kAfterTurn[3][4][2] = {
    // no turn: none, H, V, H and V
    {{{1, 0}, {2, 0}}, {{1, kV}, {2, kV}}, {{1, kH}, {2, kH}}, {{2, 0}, {1, 0}}},
    // turned left
    {{{0, kH | kV}, {0, 0}}, {{0, kH}, {0, kV}}, {{0, kV}, {0, kH}}, {{0, 0}, {0, kH | kV}}},
    // turned right
    {{{0, 0}, {0, kH | kV}}, {{0, kV}, {0, kH}}, {{0, kH}, {0, kV}}, {{0, kH | kV}, {0, 0}}},
};

float ClampZoom(float zoom)
{
    // Not-a-number fails both range comparisons and would pass through, so it is tested by name.
    // Fit can produce it from 0 / 0.
    if (std::isnan(zoom) || zoom < 0.1f) return 0.1f;
    if (zoom > 10.0f) return 10.0f;
    return zoom;
}

// One axis of the visible rectangle: shifts an even-length interval centred
// at `centre` into [0, size].
void VisibleInterval(std::int32_t canvas, std::int32_t size, float zoom, float scale, std::int32_t centre,
                     std::int32_t& low, std::int32_t& high, std::int32_t& pan)
{
    low = 0;
    high = size;
    pan = size / 2;
    if (canvas < 0) canvas = 0;
    // An axis that fits the canvas is shown whole, with the pan at its middle. Otherwise n source
    // pixels are visible: canvas 400 at zoom 2 and scale 1 shows 200 of 512. A centre of 50 gives
    // -50 to 150, which is shifted to 0 to 200 with the pan at 100. The even n makes the pan the
    // exact centre, so a second call gives the same interval.
    if (!(static_cast<long double>(canvas) < static_cast<long double>(size) * zoom * scale)) return;
    std::int64_t n = SaturatingTrunc<std::int64_t>(static_cast<long double>(canvas) / zoom / scale) & ~std::int64_t(1);
    std::int64_t hi = std::int64_t(centre) + n / 2;
    std::int64_t lo = hi - n;
    if (hi > size) {
        lo -= hi - size;
        hi = size;
    }
    if (lo < 0) {
        hi -= lo;
        lo = 0;
    }
    low = static_cast<std::int32_t>(lo);
    high = static_cast<std::int32_t>(hi);
    pan = static_cast<std::int32_t>(lo + (hi - lo) / 2);
}

}  // namespace

TnaDicomProcessingBasis::TnaDicomProcessingBasis(std::int32_t columns, std::int32_t rows, bool alwaysFit)
    : FSourceWidth(columns), FSourceHeight(rows)
{
    TnaDicomProcessingBasis::Reset();
    // Set after Reset, which turns fitting off. Mode 1 only shrinks, mode 2 only enlarges, mode 3
    // does both, and 0 leaves the zoom alone.
    FFitMode = alwaysFit ? 3 : 1;
    FAspect = 1.0f;
}

std::int32_t TnaDicomProcessingBasis::GetZoomedSourceHeight() const
{
    // A quarter turn exchanges the current sizes, so a turned frame's width is the image's
    // unturned height.
    std::int32_t unturned = IsTurned() ? FCurrentWidth : FCurrentHeight;
    return TruncToInt32(static_cast<long double>(unturned) * FZoom);
}

std::int32_t TnaDicomProcessingBasis::GetZoomedSourceWidth() const
{
    std::int32_t unturned = IsTurned() ? FCurrentHeight : FCurrentWidth;
    return TruncToInt32(static_cast<long double>(unturned) * FZoom);
}

void TnaDicomProcessingBasis::Reset()
{
    ResetOrientation();
    FPanX = FCurrentWidth / 2;
    FPanY = FCurrentHeight / 2;
    FZoom = 1.0f;
    FInvert = false;
    FLungCADVisible = false;
    FFitMode = 0;
}

// Moves the pan by a distance in canvas pixels: from 100, a dx of 15 at zoom 2 gives 107. The
// result is not held inside the frame here; ComputeVisibleRect does that.
void TnaDicomProcessingBasis::PanScaled(std::int32_t dx, std::int32_t dy, float horizontalScale, float verticalScale)
{
    long double sx = dx, sy = dy;
    if (horizontalScale != 1.0f) sx = TruncToInt32(sx / horizontalScale);
    if (verticalScale != 1.0f) sy = TruncToInt32(sy / verticalScale);
    FPanX = TruncToInt32(FPanX + sx / FZoom);
    FPanY = TruncToInt32(FPanY + sy / FZoom);
}

void TnaDicomProcessingBasis::Pan(std::int32_t dx, std::int32_t dy) { PanScaled(dx, dy, 1.0f, 1.0f); }

void TnaDicomProcessingBasis::SetZoom(float zoom) { FZoom = ClampZoom(zoom); }

void TnaDicomProcessingBasis::FlipHorizontal()
{
    FFlipHorizontal = !FFlipHorizontal;
    // Keeps the same image point at the centre: with 512 columns, 100 becomes 411.
    FPanX = TruncToInt32(std::int64_t(FCurrentWidth) - FPanX - 1);
}

void TnaDicomProcessingBasis::FlipVertical()
{
    FFlipVertical = !FFlipVertical;
    FPanY = TruncToInt32(std::int64_t(FCurrentHeight) - FPanY - 1);
}

// A half turn equals both mirrors, so the turn flags and the current sizes stay as they are.
void TnaDicomProcessingBasis::Rotate180()
{
    FlipVertical();
    FlipHorizontal();
}

void TnaDicomProcessingBasis::RotateLeft()
{
    std::int32_t w = FCurrentWidth;
    std::int32_t newPanX = FPanY;
    // A left turn takes point (x, y) to (y, w - 1 - x), with w the width before the swap: (100,
    // 50) in 512 columns goes to (50, 411).
    std::int32_t newPanY = TruncToInt32(std::int64_t(w) - 1 - FPanX);
    FPanX = newPanX;
    FPanY = newPanY;
    std::swap(FCurrentWidth, FCurrentHeight);

    // The flags mean a turn followed by mirrors, so turning again needs the table. An unturned
    // frame mirrored horizontally becomes turned left and mirrored vertically; one already turned
    // left becomes unturned with both mirrors.
    int turn = FRotatedLeft ? 1 : FRotatedRight ? 2 : 0;
    int mirrors = (FFlipHorizontal ? kH : 0) | (FFlipVertical ? kV : 0);
    TOrientation next = kAfterTurn[turn][mirrors][0];
    FRotatedLeft = next.turn == 1;
    FRotatedRight = next.turn == 2;
    FFlipHorizontal = (next.mirrors & kH) != 0;
    FFlipVertical = (next.mirrors & kV) != 0;
}

void TnaDicomProcessingBasis::RotateRight()
{
    std::int32_t h = FCurrentHeight;
    // A right turn takes (x, y) to (h - 1 - y, x): (100, 50) in 256 rows goes to (205, 100).
    std::int32_t newPanX = TruncToInt32(std::int64_t(h) - 1 - FPanY);
    std::int32_t newPanY = FPanX;
    FPanX = newPanX;
    FPanY = newPanY;
    std::swap(FCurrentWidth, FCurrentHeight);

    int turn = FRotatedLeft ? 1 : FRotatedRight ? 2 : 0;
    int mirrors = (FFlipHorizontal ? kH : 0) | (FFlipVertical ? kV : 0);
    TOrientation next = kAfterTurn[turn][mirrors][1];
    FRotatedLeft = next.turn == 1;
    FRotatedRight = next.turn == 2;
    FFlipHorizontal = (next.mirrors & kH) != 0;
    FFlipVertical = (next.mirrors & kV) != 0;
}

void TnaDicomProcessingBasis::ResetOrientation()
{
    FCurrentWidth = FSourceWidth;
    FCurrentHeight = FSourceHeight;
    FFlipHorizontal = false;
    FFlipVertical = false;
    FRotatedLeft = false;
    FRotatedRight = false;
}

// Leaves the pan and the source size alone. A null `other` changes nothing.
void TnaDicomProcessingBasis::CopyStateFrom(const TnaDicomProcessingBasis* other)
{
    if (!other) return;
    FFlipHorizontal = other->FFlipHorizontal;
    FFlipVertical = other->FFlipVertical;
    FRotatedLeft = other->FRotatedLeft;
    FRotatedRight = other->FRotatedRight;
    FInvert = other->FInvert;
    FLungCADVisible = other->FLungCADVisible;
    FZoom = other->FZoom;
    FFitMode = other->FFitMode;
    // Comes after the turn flags are copied, and uses this image's own size, since the other image
    // may have a different one.
    if (IsTurned()) {
        FCurrentWidth = FSourceHeight;
        FCurrentHeight = FSourceWidth;
    } else {
        FCurrentWidth = FSourceWidth;
        FCurrentHeight = FSourceHeight;
    }
}

void TnaDicomProcessingBasis::SetHeight(std::int32_t rows)
{
    FSourceHeight = rows;
    FCurrentHeight = rows;
}

void TnaDicomProcessingBasis::Fit(std::int32_t canvasWidth, std::int32_t canvasHeight)
{
    float zx, zy;
    if (!IsTurned()) {
        zx = static_cast<float>(canvasWidth) / static_cast<float>(FSourceWidth);
        zy = static_cast<float>(canvasHeight) / static_cast<float>(FSourceHeight);
    } else {
        zx = static_cast<float>(canvasWidth) / static_cast<float>(FSourceHeight);
        zy = static_cast<float>(canvasHeight) / static_cast<float>(FSourceWidth);
    }
    // The smaller ratio lets both axes fit: 1024 x 512 on a 512 x 512 canvas gives 0.5.
    float z = zy < zx ? zy : zx;
    if (FFitMode == 1 && z > 1.0f) z = 1.0f;
    if (FFitMode == 2 && z < 1.0f) z = 1.0f;
    float zoom = ClampZoom(z);
    // The callback runs only on a real change, with the new zoom already in place.
    if (zoom != FZoom) {
        FZoom = zoom;
        if (OnZoomChanged) OnZoomChanged(this);
    }
}

TnaRect TnaDicomProcessingBasis::ComputeVisibleRect(std::int32_t canvasWidth, std::int32_t canvasHeight,
                                                    float horizontalScale, float verticalScale)
{
    TnaRect rect;
    // Both axes write the pan back, so dragging past an edge does not build up a hidden offset.
    std::int32_t px = FPanX, py = FPanY;
    VisibleInterval(canvasWidth, FCurrentWidth, FZoom, horizontalScale, px, rect.Left, rect.Right, FPanX);
    VisibleInterval(canvasHeight, FCurrentHeight, FZoom, verticalScale, py, rect.Top, rect.Bottom, FPanY);
    return rect;
}

TnaRect TnaDicomProcessingBasis::GetVisibleRect(std::int32_t canvasWidth, std::int32_t canvasHeight)
{
    // The fit comes first because the rectangle depends on the zoom; this call can therefore
    // change the zoom and run OnZoomChanged.
    if (FFitMode != 0) Fit(canvasWidth, canvasHeight);
    return ComputeVisibleRect(canvasWidth, canvasHeight, 1.0f, 1.0f);
}

TnaDicomProcessingUsual::TnaDicomProcessingUsual(std::int32_t columns, std::int32_t rows, bool alwaysFit)
    : TnaDicomProcessingBasis(columns, rows, alwaysFit)
{
}

void TnaDicomProcessingUsual::CopyStateFrom(const TnaDicomProcessingBasis* other)
{
    if (!other) return;
    // The other view's pan may lie outside this image; the next ComputeVisibleRect brings it in.
    FPanX = other->GetPanX();
    FPanY = other->GetPanY();
    TnaDicomProcessingBasis::CopyStateFrom(other);
}

TnaDicomProcessingMPR::TnaDicomProcessingMPR(std::int32_t columns, std::int32_t rows, float rowSpacing,
                                             float columnSpacing, bool axial)
    : TnaDicomProcessingBasis(columns, rows, false)
{
    if (axial) {
        FAspect = 1.0f;
    } else {
        // A row spacing of 3 over a column spacing of 0.5 gives 6, so each source row is drawn six
        // times as high. A spacing of 0 counts as 1.
        float r = rowSpacing == 0.0f ? 1.0f : rowSpacing;
        float c = columnSpacing == 0.0f ? 1.0f : columnSpacing;
        float q = r / c;
        // A quotient of 0, or one that spacings read from files make
        // negative or not finite, leaves the plane unscaled.
        FAspect = (std::isfinite(q) && q > 0.0f) ? q : 1.0f;
    }
    Reset();
}

std::int32_t TnaDicomProcessingMPR::GetZoomedSourceHeight() const
{
    // The zoomed height is cut to a whole number before the aspect is applied: 11 rows at zoom 0.5
    // and aspect 3 give 15, not 16.
    return TruncToInt32(static_cast<long double>(TnaDicomProcessingBasis::GetZoomedSourceHeight()) * FAspect);
}

void TnaDicomProcessingMPR::Pan(std::int32_t dx, std::int32_t dy)
{
    // The aspect belongs to the source rows' direction, which runs across the canvas once the
    // frame is turned.
    if (IsTurned())
        PanScaled(dx, dy, FAspect, 1.0f);
    else
        PanScaled(dx, dy, 1.0f, FAspect);
}

TnaRect TnaDicomProcessingMPR::GetVisibleRect(std::int32_t canvasWidth, std::int32_t canvasHeight)
{
    // Fit is not called here, so the zoom stays as it was set.
    if (IsTurned()) return ComputeVisibleRect(canvasWidth, canvasHeight, FAspect, 1.0f);
    return ComputeVisibleRect(canvasWidth, canvasHeight, 1.0f, FAspect);
}
