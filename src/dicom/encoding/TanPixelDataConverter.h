// Conversion of whole Pixel Data elements between native and encapsulated
// form on behalf of one element factory: decoding every frame of
// encapsulated data into native samples, encoding native frames with one
// codec, and carrying encapsulated frames over unchanged. The image
// attributes are those of the image under conversion (the item in
// FPixelTarget, else the data set being built through the factory's
// callbacks), and the attributes that a conversion changes are changed there.
//
// A failure leaves its reason in the factory's FPixelError and gives null;
// nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicom/encoding/TanPixelDataCompressor.h"

namespace QVN_dicom {

class TanDDEFactoryBasis;
class TanEPDValue;
class iDDE;

class TanPixelDataConverter {
 public:
  // Builds an empty native Pixel Data element of the factory's class: VR OB
  // or OW, `length` bytes to be filled.
  using MakeNative = std::function<iDDE*(std::uint16_t vr, std::uint32_t length)>;

  // One frame of encapsulated data: its fragment items in order.
  struct Frame {
    std::vector<const iDDE*> fragments;
  };

  explicit TanPixelDataConverter(TanDDEFactoryBasis& factory) : FFactory(factory) {}

  // The image attributes of the image under conversion. A Number of Frames
  // of 0 or less counts as 1.
  TanImageLayout ReadLayout();

  // The frames of encapsulated Pixel Data: by the Basic Offset Table when it
  // has one entry per frame; otherwise one fragment per frame when the counts
  // agree, all fragments when there is one frame, or else a new frame at
  // every fragment that starts a JPEG stream (FF D8).
  bool SplitFrames(const iDDE* source, int frames, std::vector<Frame>& out);

  // The transfer-syntax code that frames hold by their content: lossless JPEG
  // (1.2.840.10008.1.2.4.70 when every frame uses predictor 1, else .57),
  // RLE, or baseline JPEG; 0 when they are mixed or none of these.
  static std::uint8_t SyntaxOfFrames(const std::vector<Frame>& frames);

  // Every frame decoded into one native element made by `make` (OB when the
  // decoded samples are 8 bits allocated or fewer, else OW, 16-bit samples
  // little endian).
  iDDE* Decode(const iDDE* source, const MakeNative& make);

  // Native `source` encoded frame by frame with `codec` into new
  // encapsulated Pixel Data; `written` gets the transfer-syntax code of what
  // was written.
  iDDE* Encode(const iDDE* source, TanPixelCodec codec, std::uint8_t& written);

  // The frames carried over as they are, each joined into one fragment.
  iDDE* Rewrap(const std::vector<Frame>& frames);

 private:
  iDDE* FindAttribute(std::uint32_t tag);
  // Puts a new element made by the factory in place of any of its tag.
  void SetAttribute(std::uint16_t element, std::uint16_t value);
  void SetAttribute(std::uint16_t element, const char* text);
  void PutAttribute(iDDE* made);
  void RemoveAttribute(std::uint32_t tag);
  iDDE* Fail(const std::string& text);

  TanDDEFactoryBasis& FFactory;
};

}  // namespace QVN_dicom
