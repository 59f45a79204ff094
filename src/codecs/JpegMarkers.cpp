/*
 * Walks the segments of a JPEG stream by their length fields, keeping the first frame's fields and
 * the first scan's predictor, and hands back whatever was gathered when it stops.
 */
#include "codecs/JpegMarkers.h"

namespace codecs {

namespace {

int ReadBE16(const std::uint8_t* p) { return p[0] << 8 | p[1]; }

bool IsFrameMarker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool StartsJpeg(const std::uint8_t* bytes, std::size_t size) {
  return bytes && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

JpegHeader ReadJpegHeader(const std::uint8_t* bytes, std::size_t size) {
  JpegHeader out;
  if (!StartsJpeg(bytes, size)) return out;
  std::size_t p = 2;
  while (p + 4 <= size) {
    if (bytes[p] != 0xFF) return out;
    while (p < size && bytes[p] == 0xFF) ++p;  // fill bytes
    if (p >= size) return out;
    const std::uint8_t marker = bytes[p++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // TEM and RSTn carry no length
    if (marker == 0xD9 || p + 2 > size) return out;
    const std::size_t length = static_cast<std::size_t>(ReadBE16(bytes + p));
    // The length counts its own two bytes, so less than 2 is malformed; size - p cannot wrap
    // because p + 2 <= size was checked.
    if (length < 2 || length > size - p) return out;
    const std::uint8_t* segment = bytes + p + 2;
    const std::size_t n = length - 2;
    if (IsFrameMarker(marker) && out.frameMarker == 0) {
      if (n < 6) return out;
      out.frameMarker = marker;
      out.precision = segment[0];
      out.rows = ReadBE16(segment + 1);
      out.columns = ReadBE16(segment + 3);
      out.components = segment[5];
    } else if (marker == 0xDA) {
      if (n >= 1) {
        // After the count come two bytes per component, then the selection value: with one
        // component it is segment[3], so n must be at least 4.
        const std::size_t ns = segment[0];
        if (n >= 1 + 2 * ns + 1) out.predictor = segment[1 + 2 * ns];
      }
      return out;
    }
    p += length;
  }
  return out;
}

}  // namespace codecs
