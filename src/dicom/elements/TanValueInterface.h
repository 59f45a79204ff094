// Typed access to an element's value without knowing its class.
//
// Operations on a value of a class they do not handle give neutral results: 0,
// an empty text, null, or the output left unchanged; the failures that data
// from a file can reach are reported as failed checks and never end the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace QVN_dicom {

class TanValueBasis;
class TanDDEItemValue;
class TanDDESequenceValue;
class TanEPDValue;

using VALUE_ITEM = TanDDEItemValue;
using VALUE_SQ = TanDDESequenceValue;
using VALUE_EPD = TanEPDValue;

class TanValueInterface {
 public:
  std::uint32_t ByteLength() const;
  // First byte of a buffer value (null when empty or not a buffer).
  unsigned char* Data() const;
  const char* ErrorText() const;

  VALUE_ITEM* AsItem() const;
  VALUE_SQ* AsSequence() const;
  VALUE_EPD* AsEPD() const;

  // Value 0 of a US, UL or FD value in host order; 0 for an empty value or a
  // value of another class.
  std::uint16_t GetUShort() const;
  std::uint32_t GetULong() const;
  double GetDouble() const;
  TanValueInterface& SetUShort(std::uint16_t v);
  TanValueInterface& SetULong(std::uint32_t v);

  std::string GetText() const;
  TanValueInterface& SetText(std::string_view text);

  // Appends one value. A value of another class (a text read as UN, say)
  // refuses it: false, and the value stays as it was.
  bool PushUShort(std::uint16_t v);
  bool PushShort(std::int16_t v);
  bool PushULong(std::uint32_t v);
  bool PushLong(std::int32_t v);
  bool PushFloat(float v);
  bool PushDouble(double v);
  bool PushText(std::string_view text);

  // Number of values; -1 (after a failed check) for classes without a count.
  int Count() const;
  TanValueInterface& GetUShortAt(std::uint16_t& out, int index);
  TanValueInterface& GetTextAt(std::string& out, int index);

  template <class V>
  V* Cast() const {
    return dynamic_cast<V*>(FValue);
  }

  TanValueBasis* FValue = nullptr;
};

}  // namespace QVN_dicom
