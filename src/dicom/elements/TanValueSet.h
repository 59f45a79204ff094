// Numeric values (US, SS, UL, SL, FL, FD): a vector of numbers held in wire order.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "dicom/elements/TanByteOrder.h"
#include "dicom/elements/TanSmallValues.h"
#include "dicom/elements/TanValueBasis.h"
#include "platform/Check.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

// Text of one number: plain decimal integers, reals in the general format.
template <class T>
std::string NumberText(T value) {
  if constexpr (std::is_floating_point_v<T>) return platform::FloatToText(static_cast<double>(value));
  else if constexpr (std::is_signed_v<T>) return platform::ToDecimal(static_cast<std::int64_t>(value));
  else return platform::ToDecimal(static_cast<std::uint64_t>(value));
}

template <class T, template <class> class BO>
class TanValueSet : public TanValueBasis {
 public:
  using Field = TanVF<T, BO>;
  static constexpr std::size_t kMaxCount = 0xFFFFFFFFu / sizeof(T);

  // An empty set with room for `count` values.
  TanValueSet(std::uint16_t vr, int count) : TanValueBasis(vr) {
    FValid = Reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  }
  // A set of the raw values in wire order. Bytes after the last whole value
  // (a length that is no multiple of the width) are kept as they are, so the
  // value encodes back to exactly the bytes it was read from.
  TanValueSet(std::uint16_t vr, const void* raw, std::uint32_t byteLength) : TanValueBasis(vr) {
    const std::size_t n = byteLength / sizeof(T);
    if (!Reserve(n)) {
      FValid = false;
      return;
    }
    FValues.resize(n);
    if (n) std::memcpy(static_cast<void*>(FValues.data()), raw, n * sizeof(T));
    FTrailing.assign(static_cast<const char*>(raw) + n * sizeof(T), byteLength - n * sizeof(T));
    FValid = true;
  }
  ~TanValueSet() override { Clear(); }

  std::uint32_t ByteLength() const override {
    return static_cast<std::uint32_t>(FValues.size() * sizeof(T) + FTrailing.size());
  }
  int Count() const { return static_cast<int>(FValues.size()); }

  // Value `index` in host order; an index past the end is a failed check with
  // the result 0.
  T At(int index) const {
    if (!TAN_CHECK_TEXT(index >= 0 && static_cast<std::size_t>(index) < FValues.size(), "vector")) return T{};
    return FValues[static_cast<std::size_t>(index)].Get();
  }
  // Replaces value `index`; the count does not change, nothing is reported.
  bool SetAt(int index, T value) {
    if (!TAN_CHECK_TEXT(index >= 0 && static_cast<std::size_t>(index) < FValues.size(), "vector")) return false;
    FValues[static_cast<std::size_t>(index)].Set(value);
    return true;
  }

  void PushBack(T value) {
    FErrorText.clear();
    FValid = FValues.size() + 1 <= kMaxCount;
    if (!FValid) {
      FErrorText = "Unable to push any element.";
      return;
    }
    try {
      FValues.emplace_back(value);
    } catch (const std::bad_alloc&) {
      FValid = false;
      FErrorText = "Unable to push any element.";
      return;
    }
    ReportLength(ByteLength());
  }

  void Clear() {
    FValues.clear();
    FTrailing.clear();
    FValid = true;
    ReportLength(0);
  }

  // Up to 45 values joined by "|"; from 46 on, the first 46 each followed by "|"
  // and then "...".
  std::string ToText() const {
    const std::size_t n = FValues.size();
    const std::size_t k = n > 45 ? 46 : n;
    std::string out;
    for (std::size_t i = 0; i < k; ++i) {
      out += NumberText(FValues[i].Get());
      out.push_back('|');
    }
    if (n > 45) return out + "...";
    if (!out.empty()) out.pop_back();
    return out;
  }

  // Encodes the values in wire order followed by any trailing bytes.
  void CopyTo(unsigned char* p) const {
    const std::size_t n = FValues.size() * sizeof(T);
    if (n) std::memcpy(p, FValues.data(), n);
    if (!FTrailing.empty()) std::memcpy(p + n, FTrailing.data(), FTrailing.size());
  }
  // The wire bytes of the whole values, contiguous.
  const unsigned char* WireBytes() const { return reinterpret_cast<const unsigned char*>(FValues.data()); }

  TanSmallValues<Field> FValues;
  // Bytes after the last whole value, as read.
  TanTrailingBytes FTrailing;

 private:
  bool Reserve(std::size_t n) {
    if (n == 0) return true;
    try {
      if (n > kMaxCount) throw std::bad_alloc();
      FValues.reserve(n);
    } catch (const std::bad_alloc&) {
      FErrorText = "Capacity of memory is less than required size.";
      return false;
    }
    return true;
  }
};

// The class that elements of the numeric VRs hold.
template <class T, template <class> class BO>
class TanCVSingle : public TanValueSet<T, BO> {
 public:
  using TanValueSet<T, BO>::TanValueSet;
};

}  // namespace QVN_dicom
