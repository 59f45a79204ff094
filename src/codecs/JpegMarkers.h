// The header of a JPEG stream: the markers from SOI up to the first SOS, read
// without decoding anything, to tell which process coded a frame and its size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codecs {

struct JpegHeader {
  int frameMarker = 0;  // the first SOFn marker (0xC0 to 0xCF, not DHT, JPG or DAC); 0 when none was read
  int precision = 0;    // of that frame: sample precision, size and components
  int rows = 0;
  int columns = 0;
  int components = 0;
  int predictor = 0;  // lossless: selection value of the first scan (0: no scan header read)
};

// True when the bytes start with the start-of-image marker FF D8.
bool StartsJpeg(const std::uint8_t* bytes, std::size_t size);

// Reads the markers after SOI up to and including the first SOS. Reading stops
// quietly at the end of the bytes, at EOI or at anything that is not a
// marker; what was read so far stands in the result. Never reads past `size`.
JpegHeader ReadJpegHeader(const std::uint8_t* bytes, std::size_t size);

}  // namespace codecs
