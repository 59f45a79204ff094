#pragma once
// What a measurement reads of the view showing its image: the pixel buffer's
// geometry for the canvas/image mapping, the view's vertical scale (aspect)
// and the stored-pixel values.
#include <cstdint>
#include <optional>

class iPixelsGeometry;

class iMeasurementView {
public:
    virtual ~iMeasurementView() = default;

    virtual const iPixelsGeometry* GetMeasurementGeometry() const = 0;
    virtual float GetMeasurementAspect() const = 0;
    // The value of stored pixel (x, y); none outside the image or while no
    // buffer is prepared.
    virtual std::optional<std::int32_t> GetMeasurementPixelValue(std::int32_t x, std::int32_t y) const = 0;
};
