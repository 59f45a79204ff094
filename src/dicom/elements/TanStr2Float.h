// Text to real by keeping only the characters that can belong to one.
#pragma once

namespace QVN_utility {

// Keeps a leading "-" (a leading "+" is dropped), then the digits, the first
// ".", the first "e"/"E" and the first further "+"/"-" of a text, dropping
// every other character, up to the first backslash: of a multi-valued text
// ("40\80") only the first value counts. The kept text holds at most
// kCapacity characters; the rest of a longer one is dropped, never overflowing.
class TanStr2Float {
 public:
  // Larger than 16 characters so that every single value the program meets fits:
  // a DS (at most 16 characters) and reals in the general text format with 15
  // significant digits ("-1.23456789012345E-100", 22 characters).
  static constexpr int kCapacity = 32;  // kept characters, without the NUL

  explicit TanStr2Float(const char* text);  // null counts as empty
  ~TanStr2Float() = default;

  // The kept text.
  const char* AsText() const { return FText; }
  // The longest numeric prefix of the kept text as a single-precision real,
  // returned widened; 0 when no number can be read ("", "-", "e5"). "." is the
  // decimal point whatever the process locale.
  double AsFloat() const;

 private:
  char FText[kCapacity + 1] = {};
};

}  // namespace QVN_utility
