#include "dicom/elements/TanCharArray.h"

#include <algorithm>
#include <cstring>

#include "platform/TextFormat.h"

namespace QVN_dicom {

std::string BufferText(const TanValueBuffer& value, std::uint32_t limit) {
  const std::uint32_t n = std::min(value.FLength, limit);
  if (n == 0 || !value.FData) return {};
  return platform::Trim(std::string_view(reinterpret_cast<const char*>(value.FData), n));
}

int TanCharArray::Count() const {
  if (FLength == 0 || !FData) return 0;
  return 1 + static_cast<int>(std::count(FData, FData + FLength, static_cast<unsigned char>(FSeparator)));
}

std::string TanCharArray::Value(int index) const {
  if (FLength == 0 || !FData || index < 0) return {};
  int part = 0;
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i <= FLength; ++i) {
    if (i == FLength || FData[i] == static_cast<unsigned char>(FSeparator)) {
      if (part == index) return std::string(reinterpret_cast<const char*>(FData) + start, i - start);
      ++part;
      start = i + 1;
    }
  }
  return {};
}

void TanCharArray::SetText(std::string_view text) {
  TanValueBuffer::SetText(text.data(), static_cast<std::uint32_t>(text.size()));
}

void TanCharArray::Append(std::string_view text) {
  std::string current = ToText();
  if (current.empty()) {
    current.assign(text);
  } else {
    current.push_back(FSeparator);
    current.append(text);
  }
  SetText(current);
}

std::string TanCharArray::ToText() const { return BufferText(*this); }

}  // namespace QVN_dicom
