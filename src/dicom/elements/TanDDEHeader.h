// Element headers: group and element numbers, tag, VR code and value length, in
// the three encoded kinds (implicit, explicit short, explicit long), each in
// either byte order. A header holds exactly the numbers of its encoded image in
// wire order, so encoding it is a copy of its fields.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/elements/TanByteOrder.h"
#include "dicom/elements/TanVRCode.h"

namespace QVN_dicom {

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFFu;

// Tag from the two 16-bit words group, element as they stand in memory.
std::uint32_t MakeTagLE(const void* words);
std::uint32_t MakeTagBE(const void* words);

constexpr std::uint32_t MakeTag(std::uint16_t group, std::uint16_t element) {
  return (static_cast<std::uint32_t>(group) << 16) | element;
}

// The VR code the data dictionary gives a tag (implicit VR streams carry none).
std::uint16_t DictionaryVRCode(std::uint16_t group, std::uint16_t element);

std::string NumText(std::uint16_t number);           // "0028"
std::string TagText(std::uint16_t group, std::uint16_t element);  // "0028,0010"
std::string LengthText32(std::uint32_t length);      // "FFFFFFFFh" or decimal

template <template <class> class BO>
struct TanNum {
  TanVF<std::uint16_t, BO> FValue;
  std::uint16_t Get() const { return FValue.Get(); }
  std::string Text() const { return NumText(Get()); }
};

template <template <class> class BO>
struct TanTag {
  TanNum<BO> FGroup;
  TanNum<BO> FElement;
  std::uint32_t Tag() const { return MakeTag(FGroup.Get(), FElement.Get()); }
  std::string Text() const { return TagText(FGroup.Get(), FElement.Get()); }
  void Write(unsigned char* p) const {
    FGroup.FValue.StoreBytes(p);
    FElement.FValue.StoreBytes(p + 2);
  }
};

struct TanVR {
  TanVF<std::uint16_t, TanLEV> FValue;
  std::uint16_t Get() const { return FValue.Get(); }
  std::string Text() const { return VRCodeText(Get()); }
};

template <class L, template <class> class BO>
struct TanVL {
  TanVF<L, BO> FValue;
  std::uint32_t Get() const { return FValue.Get(); }
  void Set(std::uint32_t v) { FValue.Set(static_cast<L>(v)); }
  std::string Text() const {
    if constexpr (sizeof(L) == 4) return LengthText32(Get());
    else return LengthText32(static_cast<std::uint16_t>(Get()));
  }
};

// K = 1: explicit long form (two reserved bytes, 32-bit length).
// L = uint16_t: explicit short form; L = uint32_t with K = 0: implicit form.
template <int K, class L, template <class> class BO>
class TanDDEHeader {
 public:
  static constexpr bool kExplicit = (K == 1) || sizeof(L) == 2;
  static constexpr std::uint32_t kSize = (K == 1) ? 12 : 8;
  static constexpr std::uint32_t kMaxLength = sizeof(L) == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  using ByteOrder = BO<std::uint16_t>;

  // From encoded bytes; the caller guarantees kSize readable bytes.
  explicit TanDDEHeader(const unsigned char* p) {
    FValid = false;
    FTag.FGroup.FValue.LoadBytes(p);
    FTag.FElement.FValue.LoadBytes(p + 2);
    if constexpr (kExplicit) {
      FVR.FValue.LoadBytes(p + 4);
      FLength.FValue.LoadBytes(p + (K == 1 ? 8 : 6));
    } else {
      FLength.FValue.LoadBytes(p + 4);
      const std::uint16_t g = FTag.FGroup.Get();
      if ((g & 1) && FLength.Get() == kUndefinedLength)
        FVR.FValue.Set(VR_SQ);  // a private element of undefined length is a sequence
      else
        FVR.FValue.Set(DictionaryVRCode(g, FTag.FElement.Get()));
    }
    FValid = true;
  }

  // From numbers in host order.
  TanDDEHeader(std::uint16_t group, std::uint16_t element, std::uint16_t vr, std::uint32_t length) {
    FValid = false;
    FTag.FGroup.FValue.Set(group);
    FTag.FElement.FValue.Set(element);
    FVR.FValue.Set(vr);
    FLength.Set(length);
    FValid = true;
  }

  void Write(unsigned char* p) const {
    FTag.Write(p);
    if constexpr (kExplicit) {
      FVR.FValue.StoreBytes(p + 4);
      if constexpr (K == 1) {
        p[6] = 0;
        p[7] = 0;
        FLength.FValue.StoreBytes(p + 8);
      } else {
        FLength.FValue.StoreBytes(p + 6);
      }
    } else {
      FLength.FValue.StoreBytes(p + 4);
    }
  }

  bool IsValid() const { return FValid; }
  std::uint16_t Group() const { return FTag.FGroup.Get(); }
  std::uint16_t Element() const { return FTag.FElement.Get(); }
  std::uint32_t Tag() const { return FTag.Tag(); }
  std::uint16_t VR() const { return FVR.Get(); }
  std::uint32_t Length() const { return FLength.Get(); }
  void SetLength(std::uint32_t length) { FLength.Set(length); }

  bool FValid;
  TanTag<BO> FTag;
  TanVR FVR;
  TanVL<L, BO> FLength;
};

// The six header classes.
using ImplicitLEHeader = TanDDEHeader<0, std::uint32_t, TanLEV>;
using ImplicitBEHeader = TanDDEHeader<0, std::uint32_t, TanBEV>;
using ExplicitShortLEHeader = TanDDEHeader<0, std::uint16_t, TanLEV>;
using ExplicitShortBEHeader = TanDDEHeader<0, std::uint16_t, TanBEV>;
using ExplicitLongLEHeader = TanDDEHeader<1, std::uint32_t, TanLEV>;
using ExplicitLongBEHeader = TanDDEHeader<1, std::uint32_t, TanBEV>;

}  // namespace QVN_dicom
