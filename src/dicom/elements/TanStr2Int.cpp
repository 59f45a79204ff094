#include "dicom/elements/TanStr2Int.h"

#include "platform/TextFormat.h"

namespace QVN_utility {

TanStr2Int::TanStr2Int(const char* text) {
  if (!text) text = "";
  int n = 0;
  const char* p = text;
  if (*p == '-') {
    FText[n++] = '-';
    ++p;
  }
  const int digitsStart = n;
  // The first value of a multi-valued text, and of it the integer part: a
  // fraction ("12.7") counts no more than the text after the value.
  for (; *p && *p != '\\' && *p != '.'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (n == kCapacity) {
      // Full. Leading zeros carry no value: drop one to make room. Otherwise the
      // number has more than 11 significant digits, which is outside the 32-bit
      // range whatever follows, and AsInt gives 0.
      if (FText[digitsStart] == '0') {
        for (int i = digitsStart; i + 1 < n; ++i) FText[i] = FText[i + 1];
        --n;
      } else {
        FTooLong = true;
        continue;
      }
    }
    FText[n++] = *p;
  }
  FText[n] = '\0';
}

std::int32_t TanStr2Int::AsInt() const {
  if (FTooLong) return 0;
  // Only "-" and digits are kept, so the platform's strict reader sees a plain
  // decimal number (or nothing readable, giving the default 0).
  return platform::TextToIntDef(FText, 0);
}

}  // namespace QVN_utility
