/*
 * Converts points and movements between canvas and stored image by way of the held position, a
 * pixel's place in the frame as turned and flipped. Towards the image, zoom and aspect are divided
 * out, the visible rectangle's origin is added, then flips and turn are undone; towards the
 * canvas, HeldPosition gives the turned place and the scales follow. Without a buffer the result
 * is a default point.
 */
#include "display/overlays/TiaShapeCoordinatesProcessing.h"

#include "display/view/SaturatingTrunc.h"
#include "display/pixels/iPixelsGeometry.h"

TiaShapeCoordinatesProcessing::TiaShapeCoordinatesProcessing(const iPixelsGeometry* buffer, float aspect)
    : FBuffer(buffer), FAspect(aspect)
{
}

TnaPoint TiaShapeCoordinatesProcessing::CanvasToImage(std::int32_t x, std::int32_t y) const
{
    if (!FBuffer) return {};
    TnaRect rect = FBuffer->GetRect();
    long double z = FBuffer->GetZoom();
    bool left = FBuffer->IsRotatedLeft();
    bool right = !left && FBuffer->IsRotatedRight();
    long double sx = (left || right) ? FAspect : 1.0f;
    long double sy = (left || right) ? 1.0f : FAspect;
    std::int64_t wc = FBuffer->GetWidth(), hc = FBuffer->GetHeight();

    std::int64_t u = std::int64_t(TruncToInt32(x / z / sx)) + rect.Left;
    std::int64_t v = std::int64_t(TruncToInt32(y / z / sy)) + rect.Top;
    // Flips act on the held axes, so they are undone before the turn, with the held width and
    // height.
    if (FBuffer->IsColumnsFlipped()) u = wc - 1 - u;
    if (FBuffer->IsRowsFlipped()) v = hc - 1 - v;
    std::int64_t c = u, r = v;
    if (left) {
        // For an image of 4 columns and 3 rows turned left, the held frame is 3 wide and 4 high,
        // and held (0, 0) is column 3, row 0.
        c = hc - 1 - v;
        r = u;
    } else if (right) {
        c = v;
        r = wc - 1 - u;
    }
    return {TruncToInt32(c), TruncToInt32(r)};
}

TnaPoint TiaShapeCoordinatesProcessing::ImageToCanvas(std::int32_t column, std::int32_t row) const
{
    if (!FBuffer) return {};
    TnaRect rect = FBuffer->GetRect();
    long double z = FBuffer->GetZoom();
    bool left = FBuffer->IsRotatedLeft();
    bool right = !left && FBuffer->IsRotatedRight();
    long double sx = (left || right) ? FAspect : 1.0f;
    long double sy = (left || right) ? 1.0f : FAspect;
    std::int64_t u = 0, v = 0;
    FBuffer->HeldPosition(column, row, u, v);
    return {TruncToInt32((u - rect.Left) * z * sx), TruncToInt32((v - rect.Top) * z * sy)};
}

namespace {

std::int32_t AtLeastOnePixel(long double value, long double zoom)
{
    std::int32_t result = TruncToInt32(value / zoom);
    // At zoom 4 a movement of 1 gives 0.25, cut to 0, and is raised to 1 (or -1), so slow drags
    // still move.
    if (result == 0 && value != 0) result = value > 0 ? 1 : -1;
    return result;
}

}  // namespace

TnaPoint TiaShapeCoordinatesProcessing::CanvasDeltaToImage(std::int32_t dx, std::int32_t dy) const
{
    if (!FBuffer) return {};
    std::int64_t x = dx, y = dy;
    bool columns = FBuffer->IsColumnsFlipped(), rows = FBuffer->IsRowsFlipped();
    if (FBuffer->IsRotatedLeft()) {
        // Widened before negating, as the lowest 32-bit value has no positive counterpart. In a
        // turned frame the held columns carry image rows, so a column flip reverses y.
        x = -std::int64_t(dy);
        y = dx;
        if (columns) y = -y;
        if (rows) x = -x;
    } else if (FBuffer->IsRotatedRight()) {
        x = dy;
        y = -std::int64_t(dx);
        if (columns) y = -y;
        if (rows) x = -x;
    } else {
        if (columns) x = -x;
        if (rows) y = -y;
    }
    long double z = FBuffer->GetZoom();
    return {AtLeastOnePixel(x, z), AtLeastOnePixel(y, z)};
}
