// Element factory of explicit VR, little endian (TanLEV) or big endian (TanBEV).
//
// Reads elements whose VR stands in the stream, converts elements of any
// syntax into this one, and builds new elements. Every read is bounded by the
// end of the caller's buffer: a header, value, item or sequence that would pass
// it gives null. Nothing here throws or ends the process on bad input; what
// cannot be made is null.
#pragma once

#include <cstdint>
#include <memory>

#include "dicom/encoding/TanDDEFactoryBasis.h"

namespace QVN_dicom {

template <template <class> class BO>
class TanExplicitDDEFactory : public TanDDEFactoryBasis {
 public:
  // Items nested deeper than this give null, so hostile input cannot exhaust the stack.
  static constexpr int kMaxNesting = 64;

  TanExplicitDDEFactory() = default;
  ~TanExplicitDDEFactory() override;

  using iDDEFactory::NewElement;

  iDDE* ReadElement(const unsigned char* position, const unsigned char* end) override;
  iDDE* ConvertElement(iDDE* source) override;
  iDDE* ImportElement(iDDE* source) override;
  iDDE* NewElement(std::uint16_t group, std::uint16_t element, TanValueArgs values) override;
  iDDE* NewSequence(std::uint16_t group, std::uint16_t element, bool undefinedLength) override;
  iDDE* NewItem(bool undefinedLength) override;
  // Native Pixel Data holding the fragments' bytes joined in order.
  iDDE* NewPixelDataFromFragments(std::uint16_t vr, int count, const TanBytes* fragments) override;

  // Native Pixel Data (7FE0,0010) of VR OB or OW holding a copy of `length`
  // bytes (pad bytes when `bytes` is null); any other VR gives null.
  virtual iDDE* NewPixelData(std::uint16_t vr, std::uint32_t length, const void* bytes);
  // The Pixel Data element encoded at `position`: native OB or OW; null for
  // any other VR (ReadElement then reads it by its VR).
  virtual iDDE* ReadPixelData(const unsigned char* position, const unsigned char* end);
  // Native data is copied as OB or OW by Bits Allocated, in this factory's byte
  // order; encapsulated data is decoded frame by frame into such native data.
  // Null, with the reason in FPixelError, when that fails.
  virtual iDDE* ConvertPixelData(iDDE* source);

 protected:
  using Owned = std::unique_ptr<iDDE>;

  // `depth` counts the items enclosing the element being read or converted.
  Owned ReadAt(const unsigned char* p, const unsigned char* end, int depth);
  Owned ReadItem(const unsigned char* p, const unsigned char* end, int depth);
  Owned ReadSequence(const unsigned char* p, const unsigned char* end, int depth);
  // UN of undefined length: a sequence whose items are implicit VR little endian.
  Owned ReadUnknownSequence(const unsigned char* p, const unsigned char* end, int depth);
  // A native OB or OW Pixel Data element from its encoded bytes.
  Owned ReadNativePixelData(const unsigned char* p, const unsigned char* end);

  // Null for the read of a nested element that failed to hold its value, with the reason in FReadError.
  std::nullptr_t Invalid(const iDDE& child);

  Owned ConvertAt(iDDE* source, int depth);
  // The element made with the VR `vr`; null when its value does not suit it.
  Owned ConvertAs(iDDE* source, std::uint16_t vr, int depth);
  Owned ConvertItem(iDDE* source, int depth);
  Owned ConvertSequence(iDDE* source, int depth);
  Owned CopyNativePixelData(iDDE* source);
};

extern template class TanExplicitDDEFactory<TanLEV>;
extern template class TanExplicitDDEFactory<TanBEV>;

}  // namespace QVN_dicom
