// Decoder of lossless JPEG streams (ITU-T T.81 process 14: predictor and
// Huffman-coded differences, SOF3) with one scan of all frame components.
//
// All working state lives in the object; separate objects decode on separate
// threads. Every read is bounded by the stream size and every write by the
// output size; bad data makes Decode fail, it never throws or ends the process
// (allocation failure aside, which surfaces as std::bad_alloc).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/LosslessJpegHuffman.h"

namespace codecs {

class LosslessJpegDecoder {
 public:
  enum class Result {
    kDecoded,   // the whole frame was decoded into the output
    kMismatch,  // a readable frame of other dimensions or component count, or no frame/scan header
    kFailed,    // corrupt or unsupported stream, or unusable arguments
  };

  // Decodes a frame of exactly columns x rows pixels of `components` samples.
  // Each sample, shifted left by the point transform, is written as its low
  // byte (bytesPerSample 1) or as two little-endian bytes (bytesPerSample 2);
  // samples of a pixel stand together in scan-component order, rows top to
  // bottom, without padding. `outSize` must hold the whole frame.
  Result Decode(const std::uint8_t* stream, std::size_t streamSize, int columns, int rows, int components,
                int bytesPerSample, std::uint8_t* out, std::size_t outSize);

 private:
  // The two ways of reading differences and predictions. In the standard form
  // a difference of category 16 is 32768 and no bits follow it. In the signed
  // form category 16 is followed by 16 bits that hold the difference, and
  // predictors 5 to 7 take the neighbours as signed 16-bit numbers. A stream
  // that fails in the standard form is decoded again in the signed form.
  enum class Form { kStandard, kSigned };
  enum class ScanResult { kClean, kTrailingData, kFailed };

  class ByteCursor;

  struct FrameComponent {
    int id = 0;
    int sampling = 0;  // horizontal factor << 4 | vertical factor
  };

  Result ReadHeaders(const std::uint8_t* stream, std::size_t size, int columns, int rows, int components);
  bool ProcessMarkers(ByteCursor& in, int& code);
  bool ReadHuffmanTables(ByteCursor& in);
  ScanResult DecodeScan(Form form, std::uint8_t* out);

  // Header state.
  int precision_ = 0;
  int width_ = 0;
  int height_ = 0;
  int frameComponentCount_ = 0;
  std::array<FrameComponent, 4> frameComponents_{};
  int scanCount_ = 0;
  std::array<int, 4> scanTable_{};  // Huffman table number of each scan component
  int predictor_ = 0;
  int pointTransform_ = 0;
  int restartInterval_ = 0;
  std::array<LosslessJpegHuffmanSpec, 4> specs_{};
  std::array<bool, 4> specDefined_{};
  std::size_t entropyStart_ = 0;

  const std::uint8_t* stream_ = nullptr;
  std::size_t streamSize_ = 0;
  int bytesPerSample_ = 1;

  // Decode state.
  std::vector<LosslessJpegHuffmanDecodeTable> tables_;  // one per table number used, indexed by tableSlot_
  std::array<int, 4> tableSlot_{};
  std::vector<std::uint16_t> rowBuffer_;
};

}  // namespace codecs
