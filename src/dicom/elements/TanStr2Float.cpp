#include "dicom/elements/TanStr2Float.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/TextFormat.h"

namespace QVN_utility {

TanStr2Float::TanStr2Float(const char* text) {
  if (!text) text = "";
  int n = 0;
  const char* p = text;
  if (*p == '+') {
    ++p;  // the sign is dropped
  } else if (*p == '-') {
    FText[n++] = '-';
    ++p;
  }
  bool point = false, exponent = false, sign = false;  // the leading "-" does not count as a sign
  for (; *p && *p != '\\' && n < kCapacity; ++p) {  // the first value of a multi-valued text
    const char c = *p;
    if (c >= '0' && c <= '9') {
      FText[n++] = c;
    } else if (c == '.') {
      if (!point) FText[n++] = c, point = true;
    } else if (c == 'e' || c == 'E') {
      if (!exponent) FText[n++] = c, exponent = true;
    } else if (c == '+' || c == '-') {
      if (!sign) FText[n++] = c, sign = true;
    }
  }
  FText[n] = '\0';
}

double TanStr2Float::AsFloat() const {
  // The platform reader is locale-free and reads the longest numeric prefix,
  // as the C run time's "%f" does in the C locale.
  const double value = platform::TextToReal(FText);
  // Beyond the single-precision range "%f" gives an infinity; converting such a
  // double to float directly is not defined by C++.
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<double>(static_cast<float>(value));
}

}  // namespace QVN_utility
