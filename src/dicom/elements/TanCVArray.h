// Arrays held as one byte buffer: OB/UN and fragments (unsigned char), AS, LT,
// ST, UT (char), OW/AT (unsigned short), OF and offset tables (unsigned long).
// Byte and character arrays are little endian in every transfer syntax.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "dicom/elements/TanByteOrder.h"
#include "dicom/elements/TanCharArray.h"
#include "dicom/elements/TanValueBuffer.h"
#include "platform/Check.h"

namespace QVN_dicom {

template <class T, template <class> class BO>
class TanCVArray : public TanValueBuffer {
 public:
  TanCVArray(AsRead, std::uint16_t vr, const void* source, std::uint32_t length)
      : TanValueBuffer(kAsRead, vr, source, length) {}
  TanCVArray(std::uint16_t vr, std::uint32_t length, const void* source = nullptr)
      : TanValueBuffer(vr, length, source) {}
  // A new text array holding the bytes of the text.
  TanCVArray(std::uint16_t vr, std::string_view text)
      : TanValueBuffer(vr, static_cast<std::uint32_t>(text.size()), text.data()) {}
  // A new array with another buffer value's VR code, length and bytes.
  explicit TanCVArray(const TanValueBuffer& other) : TanValueBuffer(other.FVR, other.FLength, other.FData) {}

  unsigned Count() const { return FLength / sizeof(T); }

  // Value `index` as a host number; an index past the end is a failed check
  // with the result 0.
  T At(unsigned index) const {
    if (!TAN_CHECK(index < Count())) return T{};
    T v;
    std::memcpy(&v, FData + static_cast<std::size_t>(index) * sizeof(T), sizeof(T));
    if constexpr (sizeof(T) > 1) v = BO<T>::ToHost(v);
    return v;
  }
  // Stores value `index`; reports no length change.
  void SetAt(unsigned index, T value) {
    if (!TAN_CHECK(index < Count())) return;
    if constexpr (sizeof(T) > 1) value = BO<T>::ToWire(value);
    std::memcpy(FData + static_cast<std::size_t>(index) * sizeof(T), &value, sizeof(T));
  }

  // Appends one value, keeping the others.
  void PushBack(T value) {
    FValid = true;
    const std::uint32_t old = FLength;
    if (old > 0xFFFFFFFFu - 2 * sizeof(T)) {
      FValid = false;
      FErrorText = "Unable to allocate memory.";
      return;
    }
    unsigned char* saved = SaveBytes(0, old);
    if (old && !saved) return;
    if (SetLength(old + sizeof(T))) {
      if (old) std::memcpy(FData, saved, old);
      SetAt(Count() - 1, value);
    }
    delete[] saved;
  }

  // Removes value 0 into `value`. An empty array is refused (false).
  bool PopFront(T& value) {
    FValid = true;
    if (!TAN_CHECK(Count() > 0)) return false;
    value = At(0);
    const std::uint32_t rest = FLength - sizeof(T);
    unsigned char* saved = SaveBytes(sizeof(T), rest);
    if (rest && !saved) return false;
    const bool ok = SetLength(rest);
    if (ok && rest) std::memcpy(FData, saved, rest);
    delete[] saved;
    return ok;
  }

  // Removes the last value (used to withdraw an offset-table entry).
  bool PopBack() {
    if (Count() == 0) return false;
    const std::uint32_t rest = FLength - sizeof(T);
    unsigned char* saved = SaveBytes(0, rest);
    if (rest && !saved) return false;
    const bool ok = SetLength(rest);
    if (ok && rest) std::memcpy(FData, saved, rest);
    delete[] saved;
    return ok;
  }

  void SetText(std::string_view text) { TanValueBuffer::SetText(text.data(), static_cast<std::uint32_t>(text.size())); }

  // Byte arrays show their first 70 bytes; text arrays their whole buffer.
  std::string ToText() const {
    if constexpr (std::is_same_v<T, unsigned char>) return BufferText(*this, 70);
    else return BufferText(*this);
  }

 private:
  unsigned char* SaveBytes(std::uint32_t from, std::uint32_t count) {
    if (count == 0) return nullptr;
    unsigned char* copy = new (std::nothrow) unsigned char[count];
    if (!copy) {
      FValid = false;
      FErrorText = "Unable to allocate memory.";
      return nullptr;
    }
    std::memcpy(copy, FData + from, count);
    return copy;
  }
};

using TanOBArray = TanCVArray<unsigned char, TanLEV>;
using TanTextArray = TanCVArray<char, TanLEV>;
using TanOWArrayLE = TanCVArray<std::uint16_t, TanLEV>;
using TanOWArrayBE = TanCVArray<std::uint16_t, TanBEV>;
using TanOFArrayLE = TanCVArray<std::uint32_t, TanLEV>;
using TanOFArrayBE = TanCVArray<std::uint32_t, TanBEV>;

}  // namespace QVN_dicom
