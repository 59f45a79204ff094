// One frame's codec work in the conversion of Pixel Data between transfer
// syntaxes: encoding a native frame as lossless JPEG, RLE or 8-bit grey
// baseline JPEG, recognising what a compressed frame holds from its first
// bytes, and decoding it into native samples.
//
// A compressor serves one frame and is then destroyed. Every operation is
// bounded by the sizes it is given and reports failure by its result, with
// the reason in ErrorText(); nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "codecs/TsgImageConverter.h"

namespace QVN_dicom {

// The image attributes that say how native frames are laid out.
struct TanImageLayout {
  int columns = 0;
  int rows = 0;
  int samplesPerPixel = 1;
  int bitsAllocated = 0;
  int bitsStored = 0;
  int planar = 0;  // 0: samples interleaved per pixel; 1: one plane per sample
  int frames = 1;
  std::string photometric;

  // Bytes per sample, or 0 when Bits Allocated is not a whole number of bytes.
  int BytesPerSample() const { return bitsAllocated > 0 && bitsAllocated % 8 == 0 ? bitsAllocated / 8 : 0; }
  // Bytes of one native frame; 0 when the attributes describe no frame of
  // whole-byte samples.
  std::uint64_t FrameBytes() const;
  // "R x C x S samples of B bits", for messages.
  std::string Text() const;
};

// The compressions a frame can hold.
enum class TanPixelCodec {
  Unknown,
  LosslessJpeg,  // SOF3
  BaselineJpeg,  // 8-bit DCT (SOF0, SOF1, SOF2)
  OtherJpeg,     // any other JPEG process (12-bit DCT, JPEG-LS, ...)
  Rle,
};

// What the first bytes of a compressed frame say about it.
struct TanFrameStream {
  TanPixelCodec codec = TanPixelCodec::Unknown;
  int components = 0;  // JPEG: components of the frame; RLE: segments
  int precision = 0;   // JPEG sample precision
  int columns = 0;     // JPEG frame size
  int rows = 0;
  int predictor = 0;   // lossless JPEG: selection value of the first scan (0: not seen)

  // FF D8 starts a JPEG stream, whose markers up to the first scan are read;
  // a segment count of 1 to 15 followed by the offset 64 starts an RLE frame.
  static TanFrameStream Inspect(const std::uint8_t* bytes, std::size_t size);
};

class TanPixelDataCompressor : public TsgImageConverter {
 public:
  using Buffer = std::unique_ptr<std::uint8_t[]>;

  // Why `codec` cannot encode frames of `layout`; empty when it can.
  static std::string CannotEncode(TanPixelCodec codec, const TanImageLayout& layout);

  // Encoders: `frame` holds one native frame of `layout` (frameSize bytes, at
  // least layout.FrameBytes()); the stream goes to a new buffer `out` of
  // which the first `outSize` bytes are used. Each returns false when the
  // codec fails.
  //
  // Lossless JPEG of one sample per pixel, each read at its allocated width
  // (one or two bytes) and coded at the precision of Bits Stored.
  bool EncodeMonochrome(const std::uint8_t* frame, std::size_t frameSize, const TanImageLayout& layout, Buffer& out,
                        std::size_t& outSize);
  // RLE: one segment per byte of each sample, most significant byte first.
  bool EncodeRLE(const std::uint8_t* frame, std::size_t frameSize, const TanImageLayout& layout, Buffer& out,
                 std::size_t& outSize);
  // 8-bit grey baseline JPEG: grey frames as they are (MONOCHROME1 inverted,
  // so that the result reads as MONOCHROME2), RGB by its luminance, YBR_FULL
  // by its Y samples.
  bool LossyEncode(const std::uint8_t* frame, std::size_t frameSize, const TanImageLayout& layout, Buffer& out,
                   std::size_t& outSize);

  // The layout that frames of `stream` decode to in an image of `image`:
  // lossless JPEG and RLE keep the samples (colour interleaved); baseline
  // JPEG gives 8-bit grey, or 8-bit RGB for a colour stream. False, with the
  // reason in ErrorText(), when the stream does not fit the image.
  bool DecodedLayout(const TanFrameStream& stream, const TanImageLayout& image, TanImageLayout& decoded);

  // Decodes one frame into out[0, outSize), outSize being the decoded
  // layout's frame size. `image` is the layout before decoding.
  bool Decode(const std::uint8_t* bytes, std::size_t size, const TanFrameStream& stream, const TanImageLayout& image,
              std::uint8_t* out, std::size_t outSize);

  const std::string& ErrorText() const { return FError; }

 private:
  bool Fail(std::string text);

  std::string FError;
};

}  // namespace QVN_dicom
