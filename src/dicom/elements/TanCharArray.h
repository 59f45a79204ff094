// A text value of several parts separated by a separator character (a
// backslash by default): AE, CS, DA, DS, DT, IS, LO, PN, SH, TM, UI.
#pragma once

#include <string>
#include <string_view>

#include "dicom/elements/TanValueBuffer.h"

namespace QVN_dicom {

class TanCharArray : public TanValueBuffer {
 public:
  TanCharArray(AsRead, std::uint16_t vr, const void* source, std::uint32_t length)
      : TanValueBuffer(kAsRead, vr, source, length) {}
  TanCharArray(std::uint16_t vr, std::uint32_t length, const void* source = nullptr)
      : TanValueBuffer(vr, length, source) {}

  // 0 when empty, else one more than the number of separators.
  int Count() const;
  // Part `index` (from 0), untrimmed; empty beyond the last part.
  std::string Value(int index) const;
  void SetText(std::string_view text);
  // Appends one part: the separator goes in front unless the current text is empty.
  void Append(std::string_view text);
  // The whole buffer as text, trimmed of leading and trailing blanks and controls.
  std::string ToText() const;

  char FSeparator = '\\';
};

// The whole of a buffer as text, trimmed; at most `limit` bytes are taken.
std::string BufferText(const TanValueBuffer& value, std::uint32_t limit = 0xFFFFFFFFu);

}  // namespace QVN_dicom
