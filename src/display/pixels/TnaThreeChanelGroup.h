#pragma once
// Pixel buffers of three 8-bit samples per pixel, held prepared as 32-bit
// pixels (byte 0 zero, then red, green, blue). Frames are decoded by their
// codec's layout (RLE planar, JPEG interleaved, native by Planar
// Configuration) and rendered in colour, or as grey luminance into grey
// images; window/level does not apply.

#include <memory>

#include "codecs/TsgImageConverter.h"
#include "display/pixels/TnaPixelsBuffer.h"

class TnaThreeChanelGroup : public TnaPixelsBuffer {
public:
    using TnaPixelsBuffer::TnaPixelsBuffer;

    std::int32_t GetBytesPerPixel() const override { return 4; }

protected:
    std::string DecodeAndMap() override;
    void Render(const TnaRenderSink& sink) override;
    Element GetElement() const override { return Element::Pixel32; }
    std::string CheckRecord() const override;

    // Conversions of columns x rows samples into the 32-bit pixels of `out`:
    // interleaved triplets, or three planes of columns x rows bytes. `rgb` is
    // set when a decoder already gave red, green and blue.
    virtual void InterleavedTo32(const std::uint8_t* src, std::uint32_t* out, std::int64_t n, bool rgb) const = 0;
    virtual void PlanarTo32(const std::uint8_t* src, std::uint32_t* out, std::int64_t n, bool rgb) const = 0;

    static std::uint32_t Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        return (std::uint32_t(b) << 24) | (std::uint32_t(g) << 16) | (std::uint32_t(r) << 8);
    }

    // Made at the first decode (Converter): a buffer made for each frame's
    // view holds none until it decodes.
    std::unique_ptr<TsgImageConverter> FConverter;
    TsgImageConverter& Converter();
};
