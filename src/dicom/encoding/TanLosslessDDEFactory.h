// Element factory of the encapsulated lossless syntaxes (JPEG lossless, RLE).
//
// Everything but the Pixel Data is explicit VR little endian. Pixel Data is
// read in its encapsulated form (offset table item, one item per fragment,
// sequence delimiter) and new Pixel Data is built from compressed frames.
//
// The codec that encodes follows the factory's transfer syntax: JPEG lossless
// (.70 and .57) writes lossless JPEG, RLE writes RLE; the factory of code 4,
// which has no syntax of its own, takes lossless JPEG for MONOCHROME1 and
// MONOCHROME2 images and RLE for RGB ones. Encapsulated Pixel Data is carried
// over unchanged only when it already is in this syntax; otherwise it is
// decoded and encoded again. FWrittenSyntax then tells which syntax the data
// made is in, so that the data set can be labelled with it.
#pragma once

#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanPixelDataCompressor.h"
#include "dicom/encoding/TanTransferSyntax.h"

namespace QVN_dicom {

class TanLosslessDDEFactory : public TanExplicitDDEFactory<TanLEV> {
 public:
  // `syntax`: TS_LOSSLESS_NO_UID, TS_JPEG_LOSSLESS, TS_JPEG_LOSSLESS_ANY or TS_RLE.
  explicit TanLosslessDDEFactory(std::uint8_t syntax = TS_LOSSLESS_NO_UID) : FSyntax(syntax) {}
  ~TanLosslessDDEFactory() override;

  using iDDEFactory::NewElement;

  // Encapsulated Pixel Data, VR OB, undefined length: an empty Basic Offset
  // Table, then one frame per pair, each of one fragment holding a copy of the
  // pair's bytes (padded to even length). The VR is not used.
  iDDE* NewPixelDataFromFragments(std::uint16_t vr, int count, const TanBytes* fragments) override;
  // Encapsulated Pixel Data as it stands, its fragments kept as read. Pixel
  // Data directly inside an item (an icon), or of a defined length, is native.
  iDDE* ReadPixelData(const unsigned char* position, const unsigned char* end) override;
  // Icon images stay native. Encapsulated data already in this syntax is
  // carried over one fragment per frame, other encapsulated data is decoded
  // and encoded; native data is encoded. Null, with the reason in
  // FPixelError, when that fails.
  iDDE* ConvertPixelData(iDDE* source) override;
  // Compresses native Pixel Data frame by frame with this syntax's codec.
  virtual iDDE* EncodePixelData(iDDE* source);

  // The transfer syntax whose codec this factory writes.
  std::uint8_t FSyntax;
  // The syntax of the last encapsulated Pixel Data this factory made (0 when
  // none was made): TS_JPEG_LOSSLESS when every frame uses predictor 1, else
  // TS_JPEG_LOSSLESS_ANY, TS_RLE, or TS_JPEG_BASELINE.
  std::uint8_t FWrittenSyntax = 0;

 protected:
  // The codec this factory encodes the image under conversion with, or
  // TanPixelCodec::Unknown (with FPixelError) when it has none for it.
  TanPixelCodec EncodingCodec(const TanImageLayout& layout);
  // Whether encapsulated data of `syntax` may be carried over unchanged.
  bool KeepsSyntax(std::uint8_t syntax, const TanImageLayout& layout);
  // Encodes native Pixel Data with `codec`, or with EncodingCodec's choice
  // when `codec` is TanPixelCodec::Unknown; records FWrittenSyntax.
  iDDE* EncodeWith(iDDE* source, TanPixelCodec codec);

 private:
  Owned ReadEncapsulated(const unsigned char* p, const unsigned char* end);
};

}  // namespace QVN_dicom
