#pragma once
// Baseline JPEG frames of the display: a grey stream becomes one byte per
// pixel, a colour stream interleaved red, green, blue (YCbCr streams converted
// by the decoder). The stream must have the image's width, height and number
// of components; anything else is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "codecs/TsgImageConverter.h"

class TiaJEPGDecompression {
public:
    TiaJEPGDecompression() = default;
    TiaJEPGDecompression(const TiaJEPGDecompression&) = delete;
    TiaJEPGDecompression& operator=(const TiaJEPGDecompression&) = delete;

    // Decodes `size` bytes into `out` (columns x rows x components bytes, rows
    // top first). `ycc` says how a three-component stream is coded (YBR_FULL,
    // YBR_FULL_422) rather than RGB. Returns the empty text on success, else
    // the reason; `out` is then undefined.
    std::string Decode(const std::uint8_t* stream, std::size_t size, int columns, int rows, int components, bool ycc,
                       std::uint8_t* out, std::size_t outSize);

    // The number of components of the stream's frame header, or -1 when no
    // frame header is found within the stream.
    static int StreamComponents(const std::uint8_t* stream, std::size_t size);

private:
    // Made at the first decode: a buffer made for each frame's view holds
    // none until it decodes.
    std::unique_ptr<TsgImageConverter> FConverter;
};
