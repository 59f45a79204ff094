// What every element factory shares: the working set and flags of pixel-data
// conversion, the image-attribute readers, and the value fillers of NewElement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/iDDEFactory.h"

namespace QVN_dicom {

class TanDDEFactoryBasis : public iDDEFactory {
 public:
  // True when the image under conversion says Lossy Image Compression
  // (0028,2110) is "01".
  bool IsLossyCompressed();

  // Reads (and for the planar configuration partly updates) the image
  // attributes of the image under conversion: the list in FPixelTarget when set,
  // otherwise the data set being built through FOnGetImageInfo. A negative
  // integer input means "not wanted" and is left untouched.
  void GetImageInfo(std::int32_t& columns, std::int32_t& rows, std::int32_t& bitsStored,
                    std::int32_t& bitsAllocated, std::string& photometric, std::int32_t& planar,
                    std::int32_t& frames);

  // The image-attribute work on one element list (used by GetImageInfo and by
  // the data-set factories' FOnGetImageInfo); `readPhotometric` reads (0028,0004)
  // whatever text was given.
  static void ImageInfoOf(TanDDESet& list, iDDEFactory& maker, bool readPhotometric, std::int32_t& columns,
                          std::int32_t& rows, std::int32_t& bitsStored, std::int32_t& bitsAllocated,
                          std::string& photometric, std::int32_t& planar, std::int32_t& frames);

  // The VR an element is converted by, at every depth: an element held as UN
  // whose tag the dictionary knows takes the dictionary's VR (Patient's Age
  // stored as UN by a writer that did not know it becomes AS again); any other
  // element keeps its own VR.
  static std::uint16_t ConversionVR(const iDDE& source);
  // An even-group element held as UN whose tag the dictionary does not know.
  static bool IsUnknownStandardElement(const iDDE& source);
  // Whether a conversion leaves `child` out at every depth: group lengths, and
  // unknown standard elements when FDropUnknown is set.
  bool LeavesOut(const iDDE& child) const;

  // Records why the element `source` could not be converted (unless a deeper
  // failure already did) and gives null.
  std::nullptr_t ConversionFailed(const iDDE& source, const std::string& reason);
  // Adds where a failed item stood to the recorded reason.
  void FailedInItem(int index, const iDDE& sequence);

  static bool IsUndefinedLength(const iDDE* element) {
    return element && element->Length() == kUndefinedLength;
  }

  // Appends the values to a new text or numeric element, as NewElement takes
  // them: texts for TanCharArray (joined with "=" for PN), numbers of type T
  // for TanCVSingle<T,...>. Returns the element.
  template <class T>
  struct TInitDDE {
    iDDE* FElement;
    iDDE* Fill(std::uint16_t vr, TanValueArgs values);
  };

  TanDDESet* FPixelTarget = nullptr;
  bool FPixelInItem = false;
  bool FIconSequence = false;
  // Transfer-syntax code of the data set being converted, when its converter
  // knows it (0 otherwise); Pixel Data conversion compares it with its own.
  std::uint8_t FSourceSyntax = 0;
  // Why the last Pixel Data conversion gave no element; empty after success.
  std::string FPixelError;
  // Set by the data-set conversion that drops unknown standard elements: they
  // are dropped inside items too.
  bool FDropUnknown = false;
  // Why the last conversion of an element gave no element, naming the element
  // that failed and the items it stood in; empty after success.
  std::string FConvertError;
  // Why the last read of an element gave no element when something nested in
  // it could not be made (an allocation that failed); empty otherwise.
  std::string FReadError;
};

template <class T>
iDDE* TanDDEFactoryBasis::TInitDDE<T>::Fill(std::uint16_t vr, TanValueArgs values) {
  if (values.empty() || !FElement) return FElement;
  if constexpr (std::is_same_v<T, std::string>) {
    if (vr == VR_PN)
      if (auto* c = FElement->Cast<TanCharArray>()) c->FSeparator = '=';
    for (const TanValueArg& v : values) FElement->PushText(v.AsText());
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    for (const TanValueArg& v : values) FElement->PushUShort(static_cast<std::uint16_t>(v.AsInteger()));
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    for (const TanValueArg& v : values) FElement->PushShort(static_cast<std::int16_t>(v.AsInteger()));
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    for (const TanValueArg& v : values) FElement->PushULong(static_cast<std::uint32_t>(v.AsInteger()));
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    for (const TanValueArg& v : values) FElement->PushLong(static_cast<std::int32_t>(v.AsInteger()));
  } else if constexpr (std::is_same_v<T, float>) {
    for (const TanValueArg& v : values) FElement->PushFloat(static_cast<float>(v.AsReal()));
  } else {
    static_assert(std::is_same_v<T, double>, "a NewElement value type");
    for (const TanValueArg& v : values) FElement->PushDouble(v.AsReal());
  }
  return FElement;
}

}  // namespace QVN_dicom
