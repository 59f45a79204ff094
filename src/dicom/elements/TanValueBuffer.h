// A value held as one owned byte array: texts, byte and word arrays, fragments.
#pragma once

#include <cstdint>

#include "dicom/elements/TanValueBasis.h"

namespace QVN_dicom {

struct AsRead {};  // tag: keep the given length, odd or even
inline constexpr AsRead kAsRead{};

class TanValueBuffer : public TanValueBasis {
 public:
  // "As read": the length stays as given; `source` supplies `length` bytes.
  TanValueBuffer(AsRead, std::uint16_t vr, const void* source, std::uint32_t length);
  // "New": an odd length is rounded up to even (not under the code "no"); the
  // `length` source bytes (if any) are copied to the start, the rest is padding.
  TanValueBuffer(std::uint16_t vr, std::uint32_t length, const void* source = nullptr);
  ~TanValueBuffer() override;

  std::uint32_t ByteLength() const override { return FLength; }

  // Resizes to n bytes (rounded as "new"), every byte the pad byte; reports the
  // new length when it changed. A length of FFFFFFFFh is refused.
  bool SetLength(std::uint32_t n);
  void CopyTo(void* destination) const;

  // Replaces the whole content by the text (one pad byte after an odd length).
  void SetText(const char* text, std::uint32_t length);

  // FLength is the size FData was allocated with (large values are mapped on
  // their own and released by that size): change it only through SetLength.
  std::uint32_t FLength = 0;
  unsigned char* FData = nullptr;
  unsigned char FPad = 0;

 private:
  void Construct(const void* source, std::uint32_t sourceLength);
};

}  // namespace QVN_dicom
