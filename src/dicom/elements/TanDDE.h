// The data element: one header joined to one value.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "dicom/elements/TanCVArray.h"
#include "dicom/elements/TanCharArray.h"
#include "dicom/elements/TanDDEHeader.h"
#include "dicom/elements/DicomTags.h"
#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanValueBasis.h"
#include "dicom/elements/TanValueSet.h"
#include "dicom/elements/iDDE.h"

namespace QVN_dicom {

// Dictionary name of a tag, "RETIRED - " in front for retired entries.
std::string DictionaryName(std::uint16_t group, std::uint16_t element);

template <class H, class V>
class TanDDE final : public iDDE {
 public:
  // From a header read from a stream: the header keeps the length that was
  // read (the undefined length included); the value is built from `args`.
  template <class... A>
  explicit TanDDE(const H& header, A&&... args) : FDDEHeader(header), FDDEValue(std::forward<A>(args)...) {
    Bind();
  }

  // From numbers: the value is built from (vr, args...) and its byte length
  // becomes the header length.
  template <class... A>
  TanDDE(std::uint16_t group, std::uint16_t element, std::uint16_t vr, A&&... args)
      : FDDEHeader(group, element, vr, 0), FDDEValue(vr, std::forward<A>(args)...) {
    StoreLength(FDDEValue.ByteLength());
    Bind();
  }

  ~TanDDE() override { FDDEValue.FOnLengthChanged = {}; }

  std::uint16_t Group() const override { return FDDEHeader.Group(); }
  std::string GroupText() const override { return FDDEHeader.FTag.FGroup.Text(); }
  std::uint32_t Tag() const override { return FDDEHeader.Tag(); }
  std::string TagText() const override { return FDDEHeader.FTag.Text(); }
  bool IsHeaderValid() const override { return FDDEHeader.IsValid(); }
  std::uint32_t HeaderSize() const override { return H::kSize; }
  std::uint32_t Length() const override { return FDDEHeader.Length(); }
  std::string LengthText() const override { return FDDEHeader.FLength.Text(); }
  bool IsValid() const override { return FDDEHeader.IsValid() && !FLengthOverflow && FDDEValue.FValid; }
  std::uint32_t TotalSize() const override { return FDDEValue.ByteLength() + H::kSize; }
  std::string Name() const override { return DictionaryName(Group(), Element()); }
  std::uint16_t Element() const override { return FDDEHeader.Element(); }
  std::string ElementText() const override { return FDDEHeader.FTag.FElement.Text(); }
  std::uint16_t VR() const override { return FDDEHeader.VR(); }
  std::string VRText() const override { return FDDEHeader.FVR.Text(); }

  iDDE* Write(unsigned char* buffer) const override {
    FDDEHeader.Write(buffer);
    unsigned char* p = buffer + H::kSize;
    if constexpr (std::is_base_of_v<TanValueBuffer, V>) {
      FDDEValue.CopyTo(p);
    } else if constexpr (std::is_base_of_v<TanDDESet, V>) {
      FDDEValue.WriteElements(p);
    } else if constexpr (std::is_base_of_v<TanValueNull, V>) {
      (void)p;
    } else {
      FDDEValue.CopyTo(p);
    }
    return const_cast<TanDDE*>(this);
  }

  // Marks a list-valued element as closed by a delimiter (length FFFFFFFFh).
  void SetUndefinedLength() {
    if constexpr (H::kMaxLength == 0xFFFFFFFFu) FDDEHeader.SetLength(kUndefinedLength);
  }

  // The value's length callback.
  void OnValueLengthChanged(std::uint32_t n) {
    if (FDDEHeader.Length() != kUndefinedLength || n == 0) StoreLength(n);
    if (FNotifyParent) FNotifyParent.FFunction(FNotifyParent.FList, this);
  }

  H FDDEHeader;
  V FDDEValue;

 private:
  void Bind() {
    FGroupPart = this;
    FElementPart = this;
    FTagPart = this;
    FVRPart = this;
    FVLPart = this;
    FHeaderPart = this;
    FValueInterface = this;
    FValue = &FDDEValue;
    FDDEValue.FOnLengthChanged = {&TanDDE::LengthThunk, this};
  }
  static void LengthThunk(void* owner, std::uint32_t n) { static_cast<TanDDE*>(owner)->OnValueLengthChanged(n); }

  // A 16-bit length field cannot hold more than 65535: such an element is
  // invalid rather than written with a wrapped length.
  void StoreLength(std::uint32_t n) {
    FLengthOverflow = n > H::kMaxLength;
    FDDEHeader.SetLength(FLengthOverflow ? H::kMaxLength : n);
  }

  bool FLengthOverflow = false;
};

// Element classes used across the library.
using TanItemDDE = TanDDE<ImplicitLEHeader, TanDDEItemValue>;
using TanDelimiterDDE = TanDDE<ImplicitLEHeader, TanValueNull>;
using TanFragmentDDE = TanDDE<ImplicitLEHeader, TanOBArray>;
using TanOffsetTableDDE = TanDDE<ImplicitLEHeader, TanOFArrayLE>;
using TanItemDDEBE = TanDDE<ImplicitBEHeader, TanDDEItemValue>;
using TanDelimiterDDEBE = TanDDE<ImplicitBEHeader, TanValueNull>;

// Short names of the tags the element readers and writers test most.
inline constexpr std::uint32_t kItemTag = tags::Item;
inline constexpr std::uint32_t kItemDelimitationTag = tags::ItemDelimitationItem;
inline constexpr std::uint32_t kSequenceDelimitationTag = tags::SequenceDelimitationItem;
inline constexpr std::uint32_t kPixelDataTag = tags::PixelData;
inline constexpr std::uint32_t kIconImageSequenceTag = tags::IconImageSequence;

}  // namespace QVN_dicom
