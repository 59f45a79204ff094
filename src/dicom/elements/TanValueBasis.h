// Base of every element value: VR code, valid flag, last error text, and the
// closure through which the value reports each change of its byte length.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/elements/TanErrorText.h"

namespace QVN_dicom {

struct TanLengthChangedEvent {
  void (*FFunction)(void* owner, std::uint32_t newLength) = nullptr;
  void* FOwner = nullptr;
  explicit operator bool() const { return FFunction != nullptr; }
  void operator()(std::uint32_t n) const {
    if (FFunction) FFunction(FOwner, n);
  }
};

class TanValueBasis {
 public:
  explicit TanValueBasis(std::uint16_t vr) : FVR(vr) {}
  TanValueBasis(const TanValueBasis&) = delete;
  TanValueBasis& operator=(const TanValueBasis&) = delete;
  virtual ~TanValueBasis() = default;
  virtual std::uint32_t ByteLength() const = 0;

  TanLengthChangedEvent FOnLengthChanged;
  std::uint16_t FVR;
  bool FValid = false;
  TanErrorText FErrorText;

 protected:
  void ReportLength(std::uint32_t n) const { FOnLengthChanged(n); }
};

// The value of the item and sequence delimiters: no data.
class TanValueNull : public TanValueBasis {
 public:
  explicit TanValueNull(std::uint16_t vr) : TanValueBasis(vr) { FValid = true; }
  std::uint32_t ByteLength() const override { return 0; }
};

}  // namespace QVN_dicom
