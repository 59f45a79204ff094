// The element factory: builds elements of one transfer syntax from encoded
// bytes, from elements of another syntax, or from a tag and values.
//
// Every operation that makes an element returns a new element owned by the
// caller, or null when it cannot make one; none ends the process on bad input.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "dicom/elements/iDDE.h"

namespace QVN_dicom {

class TanDDESet;

// A byte range: length and first byte.
struct TanBytes {
  std::uint32_t length = 0;
  const void* data = nullptr;
};

// One value handed to NewElement: a text, an integer, a real or a byte range.
// How it is taken depends on the dictionary VR of the tag.
class TanValueArg {
 public:
  enum Kind { Text, Integer, Real, Bytes };
  TanValueArg(const char* text) : FKind(Text), FText(text ? text : "") {}
  TanValueArg(std::string_view text) : FKind(Text), FText(text) {}
  TanValueArg(const std::string& text) : FKind(Text), FText(text) {}
  TanValueArg(int v) : FKind(Integer), FInteger(v) {}
  TanValueArg(unsigned v) : FKind(Integer), FInteger(v) {}
  TanValueArg(long v) : FKind(Integer), FInteger(v) {}
  TanValueArg(unsigned long v) : FKind(Integer), FInteger(static_cast<std::int64_t>(v)) {}
  TanValueArg(long long v) : FKind(Integer), FInteger(v) {}
  TanValueArg(float v) : FKind(Real), FReal(v) {}
  TanValueArg(double v) : FKind(Real), FReal(v) {}
  TanValueArg(TanBytes b) : FKind(Bytes), FBytes(b) {}

  Kind GetKind() const { return FKind; }
  std::string_view AsText() const { return FKind == Text ? FText : std::string_view(); }
  std::int64_t AsInteger() const {
    return FKind == Integer ? FInteger : FKind == Real ? static_cast<std::int64_t>(FReal) : 0;
  }
  double AsReal() const { return FKind == Real ? FReal : FKind == Integer ? static_cast<double>(FInteger) : 0.0; }
  TanBytes AsBytes() const { return FKind == Bytes ? FBytes : TanBytes{}; }

 private:
  Kind FKind;
  std::string_view FText;
  std::int64_t FInteger = 0;
  double FReal = 0;
  TanBytes FBytes;
};

using TanValueArgs = std::span<const TanValueArg>;

// Callbacks installed by the data-set factory that embeds an element factory.
struct TanReplaceDDECallback {
  void (*FFunction)(void* context, iDDE* element) = nullptr;
  void* FContext = nullptr;
  explicit operator bool() const { return FFunction != nullptr; }
};
struct TanFindDDECallback {
  // Looks `tag` up in the data set being built (target true) or being converted.
  iDDE* (*FFunction)(void* context, std::uint32_t tag, iDDE*& out, bool target) = nullptr;
  void* FContext = nullptr;
  explicit operator bool() const { return FFunction != nullptr; }
};
struct TanRemoveDDECallback {
  void (*FFunction)(void* context, std::uint32_t tag) = nullptr;
  void* FContext = nullptr;
  explicit operator bool() const { return FFunction != nullptr; }
};
struct TanImageInfoCallback {
  // columns, rows, bits stored, bits allocated, photometric, planar, frames;
  // a negative integer input means "not wanted".
  void (*FFunction)(void* context, std::int32_t& columns, std::int32_t& rows, std::int32_t& bitsStored,
                    std::int32_t& bitsAllocated, std::string& photometric, std::int32_t& planar,
                    std::int32_t& frames) = nullptr;
  void* FContext = nullptr;
  explicit operator bool() const { return FFunction != nullptr; }
};
struct TanIconImageInfoCallback {
  // columns, rows, bits stored, bits allocated, samples per pixel.
  void (*FFunction)(void* context, std::int32_t& columns, std::int32_t& rows, std::int32_t& bitsStored,
                    std::int32_t& bitsAllocated, std::int32_t& samplesPerPixel) = nullptr;
  void* FContext = nullptr;
  explicit operator bool() const { return FFunction != nullptr; }
};

class iDDEFactory {
 public:
  virtual ~iDDEFactory() = default;

  // Reads the element encoded at `position`, with everything nested in it.
  // Nothing at or past `end` is read: an element that would pass it gives null.
  virtual iDDE* ReadElement(const unsigned char* position, const unsigned char* end) = 0;
  // A new element of this factory's syntax with the source's tag, VR and value;
  // the source is left unchanged.
  virtual iDDE* ConvertElement(iDDE* source) = 0;
  virtual iDDE* ImportElement(iDDE* source) = 0;
  // A new element of the tag with the dictionary's VR holding the values.
  virtual iDDE* NewElement(std::uint16_t group, std::uint16_t element, TanValueArgs values) = 0;
  virtual iDDE* NewSequence(std::uint16_t group, std::uint16_t element, bool undefinedLength) = 0;
  virtual iDDE* NewItem(bool undefinedLength) = 0;
  virtual iDDE* NewPixelDataFromFragments(std::uint16_t vr, int count, const TanBytes* fragments) = 0;

  iDDE* NewElement(std::uint16_t group, std::uint16_t element, std::initializer_list<TanValueArg> values) {
    return NewElement(group, element, TanValueArgs(values.begin(), values.size()));
  }

  TanReplaceDDECallback FOnReplaceDDE;
  TanFindDDECallback FOnFindDDE;
  TanRemoveDDECallback FOnRemoveDDE;
  TanImageInfoCallback FOnGetImageInfo;
  TanIconImageInfoCallback FOnGetIconImageInfo;
};

}  // namespace QVN_dicom
