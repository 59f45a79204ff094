#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/JpegMarkers.h"

using codecs::JpegHeader;
using codecs::ReadJpegHeader;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A marker segment: FF, the marker, the length (2 + payload) and the payload.
Bytes Segment(std::uint8_t marker, const Bytes& payload) {
  const std::size_t n = payload.size() + 2;
  return Join({{0xFF, marker, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}, payload});
}

const Bytes kSoi = {0xFF, 0xD8};
// Precision 12, 300 rows, 400 columns, one component.
Bytes Frame(std::uint8_t marker, std::uint8_t precision = 12) {
  return Segment(marker, {precision, 0x01, 0x2C, 0x01, 0x90, 0x01, 0x01, 0x11, 0x00});
}
// One component, selection value 6.
const Bytes kScan = Segment(0xDA, {0x01, 0x01, 0x00, 0x06, 0x00, 0x00});

}  // namespace

TEST(JpegMarkers, ReadsTheFirstFrameAndScanHeaderAndNeverPassesTheEnd) {
  const Bytes lossless = Join({kSoi, Segment(0xC4, {0x00}), Frame(0xC3), kScan, {0x12, 0x34}});
  const struct {
    const char* name;
    Bytes bytes;
    int frameMarker, precision, rows, columns, components, predictor;
  } cases[] = {
      {"lossless", lossless, 0xC3, 12, 300, 400, 1, 6},
      {"baseline 8 bit", Join({kSoi, Frame(0xC0, 8), kScan}), 0xC0, 8, 300, 400, 1, 6},
      {"fill bytes and a restart marker before the frame",
       Join({kSoi, {0xFF, 0xFF, 0xD0}, Frame(0xC1)}), 0xC1, 12, 300, 400, 1, 0},
      {"DHT, JPG and DAC are no frame", Join({kSoi, Segment(0xC8, {}), Segment(0xCC, {0, 0}), Frame(0xC2), kScan}),
       0xC2, 12, 300, 400, 1, 6},
      {"only the first frame counts", Join({kSoi, Frame(0xC3), Frame(0xC0, 8), kScan}), 0xC3, 12, 300, 400, 1, 6},
      {"cut inside the frame segment", Bytes(lossless.begin(), lossless.begin() + 12), 0, 0, 0, 0, 0, 0},
      {"cut inside the scan segment", Bytes(lossless.begin(), lossless.end() - 5), 0xC3, 12, 300, 400, 1, 0},
      {"length past the end", Join({kSoi, {0xFF, 0xC3, 0x7F, 0xFF, 8}}), 0, 0, 0, 0, 0, 0},
      {"length below two", Join({kSoi, {0xFF, 0xC3, 0x00, 0x01, 8, 0}}), 0, 0, 0, 0, 0, 0},
      {"short frame segment", Join({kSoi, Segment(0xC3, {8, 0, 1}), kScan}), 0, 0, 0, 0, 0, 0},
      {"end of image first", Join({kSoi, {0xFF, 0xD9}, Frame(0xC3)}), 0, 0, 0, 0, 0, 0},
      {"no marker after SOI", Join({kSoi, {0x00, 0xC3, 0, 8}, Frame(0xC3)}), 0, 0, 0, 0, 0, 0},
      {"no SOI", Join({Frame(0xC3), kScan}), 0, 0, 0, 0, 0, 0},
      {"scan of too many components", Join({kSoi, Frame(0xC3), Segment(0xDA, {0x04, 1, 0})}), 0xC3, 12, 300, 400, 1,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An exact-size copy: the sanitizers catch any read past the end.
    const Bytes exact(c.bytes);
    const JpegHeader h = ReadJpegHeader(exact.data(), exact.size());
    EXPECT_EQ(h.frameMarker, c.frameMarker);
    EXPECT_EQ(h.precision, c.precision);
    EXPECT_EQ(h.rows, c.rows);
    EXPECT_EQ(h.columns, c.columns);
    EXPECT_EQ(h.components, c.components);
    EXPECT_EQ(h.predictor, c.predictor);
  }
  EXPECT_EQ(ReadJpegHeader(nullptr, 10).frameMarker, 0);
  EXPECT_TRUE(codecs::StartsJpeg(kSoi.data(), kSoi.size()));
  EXPECT_FALSE(codecs::StartsJpeg(kSoi.data(), 1));
  EXPECT_FALSE(codecs::StartsJpeg(nullptr, 2));
}
