#pragma once
// Maps between canvas pixels and stored-image pixels of the frame a pixel
// buffer currently shows, reading the buffer's visible rectangle, zoom and
// orientation at each call. The vertical scale (aspect) of a reconstructed
// plane applies to the display axis that carries the plane's rows: vertical
// when the frame is held unturned, horizontal when turned.

#include <cstdint>

#include "display/view/TnaPoint.h"

class iPixelsGeometry;

class TiaShapeCoordinatesProcessing {
public:
    TiaShapeCoordinatesProcessing(const iPixelsGeometry* buffer, float aspect);

    // Canvas point -> image point (column, row).
    TnaPoint CanvasToImage(std::int32_t x, std::int32_t y) const;
    // Image point (column, row) -> canvas point.
    TnaPoint ImageToCanvas(std::int32_t column, std::int32_t row) const;
    // Canvas difference -> image difference; a non-zero component never
    // becomes 0 (at least one pixel). The aspect takes no part.
    TnaPoint CanvasDeltaToImage(std::int32_t dx, std::int32_t dy) const;

    float GetAspect() const { return FAspect; }

private:
    const iPixelsGeometry* FBuffer = nullptr;
    float FAspect = 1.0f;
};
