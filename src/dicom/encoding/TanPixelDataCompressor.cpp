/*
 * Moves single frames between native samples and compressed streams, checking sizes and layouts
 * around the codecs of the base class. Before encoding, CannotEncode must have accepted the
 * layout, because the encoders here check the frame size but do not repeat its rules on samples,
 * bits and photometric interpretation. For decoding, Inspect classifies the stream, DecodedLayout
 * tells how large the output must be, and Decode fills a buffer of exactly that size. The methods
 * share only the error text, which is set on failure and not cleared on success, so it has meaning
 * only after a false result.
 */
#include "dicom/encoding/TanPixelDataCompressor.h"

#include <cstring>
#include <limits>
#include <new>

#include "codecs/JpegMarkers.h"
#include "codecs/TsgRLEEngine.h"

namespace QVN_dicom {

namespace {

// Room the JPEG encoders get beyond the frame's own size: headers and tables
// take a few hundred bytes, which matters for tiny frames.
constexpr std::size_t kStreamSlack = 4096;

// Assembles the value byte by byte, so neither the alignment nor the byte order of the host
// matters: 40 00 00 00 gives 64.
std::uint32_t ReadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string Decimal(long long v) { return std::to_string(v); }

// Returns null when memory runs out instead of throwing, and callers must test for that. The bytes
// are not initialised. A size of 0 still allocates one byte.
TanPixelDataCompressor::Buffer NewBuffer(std::size_t size) {
  return TanPixelDataCompressor::Buffer(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
}

bool IsMonochrome(const std::string& photometric) {
  return photometric == "MONOCHROME1" || photometric == "MONOCHROME2";
}

}  // namespace

// Each factor is widened before multiplying, since rows times columns alone can exceed 32 bits.
// 512 x 512 with one 16-bit sample gives 524288; 12 bits allocated gives 0, which the encoders
// treat as an unusable layout.
std::uint64_t TanImageLayout::FrameBytes() const {
  const int bytes = BytesPerSample();
  if (columns <= 0 || rows <= 0 || samplesPerPixel <= 0 || bytes == 0) return 0;
  return static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows) *
         static_cast<std::uint64_t>(samplesPerPixel) * static_cast<std::uint64_t>(bytes);
}

std::string TanImageLayout::Text() const {
  return Decimal(rows) + " x " + Decimal(columns) + " x " + Decimal(samplesPerPixel) + " samples of " +
         Decimal(bitsAllocated) + " bits";
}

// JPEG is tested first, then RLE; data that matches neither, or a null pointer, stays Unknown. For
// RLE only the codec and the segment count are filled in, so rows and columns remain 0.
TanFrameStream TanFrameStream::Inspect(const std::uint8_t* bytes, std::size_t size) {
  TanFrameStream out;
  if (!bytes) return out;
  if (size >= 4 && codecs::StartsJpeg(bytes, size)) {
    const codecs::JpegHeader header = codecs::ReadJpegHeader(bytes, size);
    // Starting value for every JPEG stream, replaced below only for a process that can be decoded.
    // A 12-bit stream with marker C1 therefore stays OtherJpeg.
    out.codec = TanPixelCodec::OtherJpeg;
    out.precision = header.precision;
    out.rows = header.rows;
    out.columns = header.columns;
    out.components = header.components;
    out.predictor = header.predictor;
    if (header.frameMarker == 0xC3)
      out.codec = TanPixelCodec::LosslessJpeg;
    else if ((header.frameMarker == 0xC0 || header.frameMarker == 0xC1 || header.frameMarker == 0xC2) &&
             header.precision == 8)
      out.codec = TanPixelCodec::BaselineJpeg;
    return out;
  }
  // RLE has no magic number, so two header fields must agree: a plausible segment count, and a
  // first segment that starts right behind the header. The size test makes both fields readable.
  if (size >= TsgRLEEngine::kHeaderSize) {
    const std::uint32_t count = ReadLE32(bytes);
    if (count >= 1 && count <= static_cast<std::uint32_t>(TsgRLEEngine::kMaxSegments) &&
        ReadLE32(bytes + 4) == TsgRLEEngine::kHeaderSize) {
      out.codec = TanPixelCodec::Rle;
      out.components = static_cast<int>(count);
    }
  }
  return out;
}

// Always returns false, so that callers can record the reason and leave in one statement.
bool TanPixelDataCompressor::Fail(std::string text) {
  FError = std::move(text);
  return false;
}

// Checks the layout alone, without looking at a frame. The size test comes first because it
// applies to every codec.
std::string TanPixelDataCompressor::CannotEncode(TanPixelCodec codec, const TanImageLayout& layout) {
  if (layout.columns <= 0 || layout.rows <= 0) return "The image has no Rows or Columns.";
  const int bits = layout.bitsAllocated;
  const int samples = layout.samplesPerPixel;
  switch (codec) {
    case TanPixelCodec::LosslessJpeg:
      if (samples != 1)
        return "JPEG lossless encodes one sample per pixel; the image has " + Decimal(samples) + ".";
      if (bits != 8 && bits != 16)
        return "JPEG lossless encodes 8 or 16 bits allocated; the image has " + Decimal(bits) + ".";
      // Bits Stored becomes the precision of the JPEG stream, so it has to lie between 1 and the
      // allocated width: 12 in 16 passes, 12 in 8 does not.
      if (layout.bitsStored < 1 || layout.bitsStored > bits)
        return "Bits Stored " + Decimal(layout.bitsStored) + " does not fit Bits Allocated " + Decimal(bits) + ".";
      return {};
    case TanPixelCodec::Rle:
      // The largest layout accepted, three samples of 32 bits, needs 12 segments and so stays
      // within the 15 that an RLE header can list.
      if ((samples != 1 && samples != 3) || (bits != 8 && bits != 16 && bits != 32))
        return "RLE encodes one or three samples of 8, 16 or 32 bits allocated; the image has " + layout.Text() + ".";
      return {};
    case TanPixelCodec::BaselineJpeg: {
      const bool grey = samples == 1 && IsMonochrome(layout.photometric);
      const bool colour = samples == 3 && (layout.photometric == "RGB" || layout.photometric == "YBR_FULL");
      if (bits != 8 || layout.bitsStored > 8 || !(grey || colour))
        return "Baseline JPEG encodes 8-bit MONOCHROME1, MONOCHROME2, RGB or YBR_FULL images; the image is " +
               (layout.photometric.empty() ? std::string("without Photometric Interpretation") : layout.photometric) +
               " with " + layout.Text() + ".";
      return {};
    }
    default:
      return "No encoder for this transfer syntax.";
  }
}

// A frame longer than the layout needs is accepted, a shorter one is not. `outSize` is set only on
// success, and the buffer is normally larger than the stream in it.
bool TanPixelDataCompressor::EncodeMonochrome(const std::uint8_t* frame, std::size_t frameSize,
                                              const TanImageLayout& layout, Buffer& out, std::size_t& outSize) {
  const std::uint64_t raw = layout.FrameBytes();
  if (raw == 0 || frameSize < raw) return Fail("The frame is shorter than " + layout.Text() + ".");
  // Raw size plus slack: a 512 x 512 frame of 16 bits gets 524288 + 4096 = 528384 bytes.
  const std::size_t capacity = static_cast<std::size_t>(raw) + kStreamSlack;
  out = NewBuffer(capacity);
  if (!out) return Fail("Not enough memory for a lossless JPEG frame.");
  const std::int32_t size = LosslessEncode(layout.columns, layout.rows, layout.bitsStored, frame, frameSize,
                                           out.get(), capacity, layout.BytesPerSample());
  if (size <= 0) return Fail("The lossless JPEG encoder failed on a frame of " + layout.Text() + ".");
  outSize = static_cast<std::size_t>(size);
  return true;
}

bool TanPixelDataCompressor::EncodeRLE(const std::uint8_t* frame, std::size_t frameSize, const TanImageLayout& layout,
                                       Buffer& out, std::size_t& outSize) {
  const std::uint64_t raw = layout.FrameBytes();
  if (raw == 0 || frameSize < raw) return Fail("The frame is shorter than " + layout.Text() + ".");
  const int bytes = layout.BytesPerSample();
  // The bound depends on the number of segments, one per byte of each sample: RGB with 16 bits
  // allocated has 3 * 2 = 6. A capacity of 0 ends in the failure below.
  const std::size_t capacity = TsgRLEEngine::MaxEncodedSize(layout.columns, layout.rows, layout.samplesPerPixel * bytes);
  out = capacity ? NewBuffer(capacity) : nullptr;
  if (!out) return Fail("Not enough memory for an RLE frame.");
  const std::int32_t size = RLEEncode(layout.columns, layout.rows, layout.samplesPerPixel, bytes,
                                      layout.samplesPerPixel > 1 && layout.planar != 0, frame, frameSize, out.get(),
                                      capacity);
  if (size <= 0) return Fail("The RLE encoder failed on a frame of " + layout.Text() + ".");
  outSize = static_cast<std::size_t>(size);
  return true;
}

// Builds a three-byte-per-pixel copy of the frame and encodes that. The loops take one byte per
// sample, which is why the layout must have 8 bits allocated.
bool TanPixelDataCompressor::LossyEncode(const std::uint8_t* frame, std::size_t frameSize,
                                         const TanImageLayout& layout, Buffer& out, std::size_t& outSize) {
  const std::uint64_t raw = layout.FrameBytes();
  if (raw == 0 || frameSize < raw) return Fail("The frame is shorter than " + layout.Text() + ".");
  const std::size_t pixels = static_cast<std::size_t>(layout.columns) * static_cast<std::size_t>(layout.rows);
  // The encoder takes three bytes per pixel and codes their luminance.
  Buffer rgb = NewBuffer(pixels * 3);
  if (!rgb) return Fail("Not enough memory for a baseline JPEG frame.");
  std::uint8_t* q = rgb.get();
  if (layout.samplesPerPixel == 1) {
    const bool invert = layout.photometric == "MONOCHROME1";
    for (std::size_t i = 0; i < pixels; ++i, q += 3) {
      // In MONOCHROME1 the lowest value is the brightest, so 0 becomes 255 and 200 becomes 55.
      const std::uint8_t v = invert ? static_cast<std::uint8_t>(255 - frame[i]) : frame[i];
      q[0] = q[1] = q[2] = v;
    }
  } else {
    // Sample s of pixel i, interleaved or by plane.
    const bool byPlane = layout.planar != 0;
    // With 4 pixels, sample 1 of pixel 2 is at 1 * 4 + 2 = 6 by plane and at 3 * 2 + 1 = 7
    // interleaved.
    auto sample = [&](std::size_t i, std::size_t s) { return byPlane ? frame[s * pixels + i] : frame[3 * i + s]; };
    const bool luma = layout.photometric == "YBR_FULL";
    for (std::size_t i = 0; i < pixels; ++i, q += 3) {
      if (luma) {
        // Y already is the luminance. Three equal bytes have that same luminance, so the chroma
        // samples can be left out.
        q[0] = q[1] = q[2] = sample(i, 0);
      } else {
        q[0] = sample(i, 0);
        q[1] = sample(i, 1);
        q[2] = sample(i, 2);
      }
    }
  }
  const std::size_t capacity = pixels * 3 + kStreamSlack;
  out = NewBuffer(capacity);
  if (!out) return Fail("Not enough memory for a baseline JPEG frame.");
  const std::int32_t size = TsgImageConverter::LossyEncode(layout.columns, layout.rows, rgb.get(), pixels * 3,
                                                           out.get(), capacity);
  if (size <= 0) return Fail("The baseline JPEG encoder failed on a frame of " + layout.Text() + ".");
  outSize = static_cast<std::size_t>(size);
  return true;
}

// Starts from the image's own layout and changes only what decoding changes, so lossless frames
// keep their bits and photometric interpretation. `decoded` is written even when the result is
// false and should then be ignored.
bool TanPixelDataCompressor::DecodedLayout(const TanFrameStream& stream, const TanImageLayout& image,
                                           TanImageLayout& decoded) {
  decoded = image;
  decoded.planar = 0;
  const int bits = image.bitsAllocated;
  switch (stream.codec) {
    case TanPixelCodec::LosslessJpeg:
      if (stream.components == 1 && image.samplesPerPixel == 1 && (bits == 8 || bits == 16)) return true;
      if (stream.components == 3 && image.samplesPerPixel == 3 && bits == 8) return true;
      return Fail("A lossless JPEG frame of " + Decimal(stream.components) + " components and precision " +
                  Decimal(stream.precision) + " does not fit an image of " + image.Text() + ".");
    case TanPixelCodec::Rle: {
      const int bytes = image.BytesPerSample();
      const bool layoutFits = (image.samplesPerPixel == 1 || image.samplesPerPixel == 3) && bytes > 0 &&
                              image.samplesPerPixel * bytes <= TsgRLEEngine::kMaxSegments;
      // Normally there is one segment per byte of each sample: 2 for 16-bit grey, 3 for 8-bit RGB.
      // A single segment is also accepted for an image of three 8-bit samples.
      const bool segmentsFit = stream.components == image.samplesPerPixel * bytes ||
                               (stream.components == 1 && image.samplesPerPixel == 3 && bytes == 1);
      if (layoutFits && segmentsFit) return true;
      return Fail("An RLE frame of " + Decimal(stream.components) + " segments does not fit an image of " +
                  image.Text() + ".");
    }
    case TanPixelCodec::BaselineJpeg:
      if (stream.components != 1 && stream.components != 3)
        return Fail("A baseline JPEG frame of " + Decimal(stream.components) + " components cannot be decoded.");
      // The stream decides here, not the image: a one-component stream in a three-sample image
      // gives a grey layout.
      decoded.samplesPerPixel = stream.components;
      decoded.bitsAllocated = 8;
      decoded.bitsStored = 8;
      if (stream.components == 3) decoded.photometric = "RGB";
      else if (!IsMonochrome(image.photometric)) decoded.photometric = "MONOCHROME2";
      return true;
    case TanPixelCodec::OtherJpeg:
      return Fail("The frame is JPEG of a process this library does not decode (precision " +
                  Decimal(stream.precision) + ").");
    default:
      return Fail("The frame is neither JPEG nor RLE data.");
  }
}

// `stream` must be what Inspect found in these same bytes, since it selects the decoder. The
// layout is checked again here, so a frame that does not fit the image is refused before a decoder
// runs.
bool TanPixelDataCompressor::Decode(const std::uint8_t* bytes, std::size_t size, const TanFrameStream& stream,
                                    const TanImageLayout& image, std::uint8_t* out, std::size_t outSize) {
  TanImageLayout decoded;
  if (!DecodedLayout(stream, image, decoded)) return false;
  // The size must match exactly, by the decoded layout and not the image's. A grey baseline frame
  // of 512 x 512 needs 262144 bytes even if the image has 16 bits allocated.
  if (decoded.FrameBytes() != outSize) return Fail("The frame does not fit its place in the decoded Pixel Data.");
  bool ok = false;
  const char* codec = "";
  switch (stream.codec) {
    case TanPixelCodec::LosslessJpeg:
      codec = "lossless JPEG";
      // The colour decoder gets no bit depth because DecodedLayout lets three components through
      // only with 8 bits allocated.
      ok = stream.components == 1
               ? LosslessDecode(image.columns, image.rows, image.bitsStored, bytes, size, out, outSize,
                                image.BytesPerSample())
               : LosslessDecodeRGB(image.columns, image.rows, bytes, size, out, outSize);
      break;
    case TanPixelCodec::Rle:
      codec = "RLE";
      ok = RLEDecode(image.columns, image.rows, image.samplesPerPixel, image.BytesPerSample(), bytes, size, out,
                     outSize);
      break;
    case TanPixelCodec::BaselineJpeg: {
      codec = "baseline JPEG";
      if (stream.components == 1) {
        ok = LossyDecodeGrey(image.columns, image.rows, bytes, size, out, outSize);
      } else {
        // The photometric interpretation names how the three components are coded.
        TsgJpegColorCoding coding = TsgJpegColorCoding::Auto;
        if (image.photometric == "RGB") coding = TsgJpegColorCoding::RGB;
        else if (image.photometric == "YBR_FULL" || image.photometric == "YBR_FULL_422")
          coding = TsgJpegColorCoding::YBR;
        ok = LossyDecodeColor(image.columns, image.rows, bytes, size, coding, out, outSize);
      }
      break;
    }
    // DecodedLayout has already refused the other codecs, so this branch only completes the
    // switch; `ok` would remain false.
    default:
      break;
  }
  if (!ok) return Fail(std::string("The ") + codec + " decoder failed on a frame of " + image.Text() + ".");
  return true;
}

}  // namespace QVN_dicom
