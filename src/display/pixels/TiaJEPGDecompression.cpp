/*
 * Checks the component count in a JPEG stream's frame header before handing the stream to the
 * converter, and turns each failure into a reason text.
 */
#include "display/pixels/TiaJEPGDecompression.h"

// Walks the marker segments from the start of the image up to the first frame header.
int TiaJEPGDecompression::StreamComponents(const std::uint8_t* s, std::size_t n)
{
    if (s == nullptr || n < 4 || s[0] != 0xFF || s[1] != 0xD8) return -1;
    std::size_t p = 2;
    while (p + 4 <= n) {
        if (s[p] != 0xFF) return -1;
        std::uint8_t marker = s[p + 1];
        if (marker == 0xFF) {  // fill byte
            ++p;
            continue;
        }
        // These markers stand alone, with no length field to skip.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            p += 2;
            continue;
        }
        // Big-endian, and it counts its own two bytes: a segment at 2 with length 16 puts the next
        // marker at 20.
        std::size_t length = (std::size_t(s[p + 2]) << 8) | s[p + 3];
        if (length < 2) return -1;
        // C4, C8 and CC lie in the same range but are not frame headers.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (p + 2 + 8 > n || length < 8) return -1;
            // After the marker come length (2), precision (1), height (2) and width (2), then the
            // component count.
            return s[p + 2 + 7];
        }
        if (marker == 0xDA || marker == 0xD9) return -1;  // scan before any frame header
        p += 2 + length;
    }
    return -1;
}

std::string TiaJEPGDecompression::Decode(const std::uint8_t* stream, std::size_t size, int columns, int rows,
                                         int components, bool ycc, std::uint8_t* out, std::size_t outSize)
{
    int found = StreamComponents(stream, size);
    if (found < 0) return "baseline JPEG frame without a frame header";
    if (found != components)
        return "baseline JPEG frame of " + std::to_string(found) + " components where the image has " +
               std::to_string(components);
    bool ok = false;
    try {
        if (!FConverter) FConverter = std::make_unique<TsgImageConverter>();
        if (components == 1)
            ok = FConverter->LossyDecodeGrey(columns, rows, stream, size, out, outSize);
        else
            ok = FConverter->LossyDecodeColor(columns, rows, stream, size,
                                               ycc ? TsgJpegColorCoding::YBR : TsgJpegColorCoding::RGB, out, outSize);
    } catch (...) {
        // An exception ends as the same refusal text as a failed decode.
        ok = false;
    }
    if (!ok) return "baseline JPEG frame cannot be decoded as a " + std::to_string(columns) + " x " +
                    std::to_string(rows) + " image";
    return {};
}
