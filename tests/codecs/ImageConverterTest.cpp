// The converter bundle: every operation reaches its engine with its arguments
// in the right order, and converters are cheap to make and leave nothing behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/TsgImageConverter.h"
#include "codecs/TsgPaletteColorEngine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame whose rows and columns are told apart: value depends on both, and
// the image is not square, so swapped dimensions cannot go unnoticed.
Bytes Frame(int columns, int rows, int bytesPerPixel) {
  Bytes b;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      for (int k = 0; k < bytesPerPixel; ++k)
        b.push_back(static_cast<std::uint8_t>(x < columns / 2 ? 20 * k + y : 200 - y));
    }
  }
  return b;
}

TEST(ImageConverterTest, RleOperationsRoundTrip) {
  TsgImageConverter converter;
  const int columns = 37;
  const int rows = 11;

  const Bytes rgb = Frame(columns, rows, 3);
  Bytes stream(TsgRLEEngine::MaxEncodedSize(columns, rows, 3));
  std::int32_t size = converter.RLEEncodeRGB(columns, rows, true, rgb.data(), rgb.size(), stream.data(), stream.size());
  ASSERT_GT(size, 0);
  Bytes out(rgb.size());
  ASSERT_TRUE(converter.RLEDecodeRGB(columns, rows, true, stream.data(), static_cast<std::size_t>(size), out.data(),
                                     out.size()));
  EXPECT_EQ(out, rgb);
  // Rows are coded one by one, so the stream tells columns and rows apart.
  Bytes direct(stream.size());
  ASSERT_EQ(TsgRLEEngine().EncodeRGB(columns, rows, true, rgb.data(), rgb.size(), direct.data(), direct.size()), size);
  EXPECT_EQ(direct, stream);

  for (const int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const Bytes mono = Frame(columns, rows, bits / 8);
    Bytes coded(TsgRLEEngine::MaxEncodedSize(columns, rows, bits / 8));
    size = converter.RLEEncodeMonochrome(columns, rows, bits, mono.data(), mono.size(), coded.data(), coded.size());
    ASSERT_GT(size, 0);
    Bytes back(mono.size());
    ASSERT_TRUE(converter.RLEDecodeMonochrome(columns, rows, bits, coded.data(), static_cast<std::size_t>(size),
                                              back.data(), back.size()));
    EXPECT_EQ(back, mono);
  }
}

TEST(ImageConverterTest, LossyOperationsRoundTrip) {
  TsgImageConverter converter;
  const int columns = 37;
  const int rows = 11;
  const Bytes frame = Frame(columns, rows, 3);
  Bytes stream(frame.size() + 2048);
  const std::int32_t size =
      converter.LossyEncode(columns, rows, frame.data(), frame.size(), stream.data(), stream.size());
  ASSERT_GT(size, 0);
  Bytes out(frame.size());
  ASSERT_TRUE(
      converter.LossyDecode(columns, rows, stream.data(), static_cast<std::size_t>(size), out.data(), out.size()));
  // Every pixel comes back as three equal grey bytes close to its luminance.
  for (std::size_t i = 0; i < out.size(); i += 3) {
    const int grey = TsgRaw24bitToLossy8bitEngine::GreyOf(frame[i], frame[i + 1], frame[i + 2]);
    ASSERT_EQ(out[i], out[i + 1]);
    ASSERT_EQ(out[i], out[i + 2]);
    ASSERT_NEAR(out[i], grey, 12) << "pixel " << i / 3;
  }
  EXPECT_FALSE(
      converter.LossyDecode(rows, columns, stream.data(), static_cast<std::size_t>(size), out.data(), out.size()));
}

TEST(ImageConverterTest, LosslessOperationsGiveTheEngineResults) {
  TsgImageConverter converter;
  TsgLosslessEngine engine;
  const int columns = 19;
  const int rows = 7;
  for (const int bits : {8, 12}) {
    SCOPED_TRACE(bits);
    const Bytes samples = Frame(columns, rows, bits > 8 ? 2 : 1);
    Bytes viaConverter(samples.size() * 2 + 1024);
    Bytes direct(viaConverter.size());
    const std::int32_t size = converter.LosslessEncode(columns, rows, bits, samples.data(), samples.size(),
                                                       viaConverter.data(), viaConverter.size());
    ASSERT_GT(size, 0);
    ASSERT_EQ(size, engine.Encode(columns, rows, bits, samples.data(), samples.size(), direct.data(), direct.size()));
    EXPECT_EQ(viaConverter, direct);
    Bytes back(samples.size());
    ASSERT_TRUE(converter.LosslessDecode(columns, rows, bits, viaConverter.data(), static_cast<std::size_t>(size),
                                         back.data(), back.size()));
    EXPECT_EQ(back, samples);
  }
  // Three-component decoding of something that is not a lossless stream fails in both.
  const Bytes junk(64, 0x11);
  Bytes out(columns * rows * 3);
  EXPECT_FALSE(converter.LosslessDecodeRGB(columns, rows, junk.data(), junk.size(), out.data(), out.size()));
}

TEST(ImageConverterTest, ManyConvertersComeAndGoWithEmptyPaletteTables) {
  // Made per frame by the pixel-data conversion: each one codes its frame, and
  // LeakSanitizer checks that nothing stays behind.
  const Bytes frame = Frame(5, 3, 1);
  for (int i = 0; i < 200; ++i) {
    auto converter = std::make_unique<TsgImageConverter>();
    Bytes coded(TsgRLEEngine::MaxEncodedSize(5, 3, 1));
    const std::int32_t size =
        converter->RLEEncodeMonochrome(5, 3, 8, frame.data(), frame.size(), coded.data(), coded.size());
    ASSERT_GT(size, 0);
    Bytes back(frame.size());
    ASSERT_TRUE(converter->RLEDecodeMonochrome(5, 3, 8, coded.data(), static_cast<std::size_t>(size), back.data(),
                                               back.size()));
    ASSERT_EQ(back, frame);
  }
  const TsgPaletteColorEngine palette;
  for (const TsgPaletteColorLookupTable* table : {&palette.Red(), &palette.Green(), &palette.Blue()}) {
    EXPECT_EQ(table->EntryCount(), 0u);
    EXPECT_EQ(table->Data(), nullptr);
  }
}

}  // namespace
