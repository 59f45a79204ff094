// Text to integer by keeping only the characters that can belong to one.
#pragma once

#include <cstdint>

namespace QVN_utility {

// Keeps an optional leading "-" and the decimal digits of a text, dropping every
// other character, up to the first backslash: of a multi-valued text ("40\80")
// only the first value counts. A decimal point ends the number too: "12.7"
// gives 12 and "1.0" gives 1. The kept text holds at most 12 characters; a
// longer one never overflows the buffer (see TanStr2Int.cpp).
class TanStr2Int {
 public:
  static constexpr int kCapacity = 12;  // kept characters, without the NUL

  explicit TanStr2Int(const char* text);  // null counts as empty
  ~TanStr2Int() = default;

  // The kept text ("-" and digits).
  const char* AsText() const { return FText; }
  // The kept text as a signed 32-bit integer; 0 when it is empty, a lone "-",
  // or outside the signed 32-bit range.
  std::int32_t AsInt() const;

 private:
  char FText[kCapacity + 1] = {};
  bool FTooLong = false;  // more significant digits than the buffer holds
};

}  // namespace QVN_utility
