#include "dicom/elements/UIDGreater.h"

namespace QVN_utility {

namespace {

// One more than the length of the first component: the 1-based position of the
// first ".", the length plus 1 when there is none, 0 for an empty text.
std::size_t FirstComponentEnd(std::string_view s) {
  if (s.empty()) return 0;
  const std::size_t dot = s.find('.');
  return (dot == std::string_view::npos ? s.size() : dot) + 1;
}

// The rest after the first "."; empty when there is none.
std::string_view Rest(std::string_view s) {
  const std::size_t dot = s.find('.');
  return dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
}

}  // namespace

bool UIDGreater(std::string_view a, std::string_view b) {
  // Component by component, as a loop over the rests.
  for (;;) {
    const std::size_t ka = FirstComponentEnd(a);
    const std::size_t kb = FirstComponentEnd(b);
    if (ka != kb || ka == 0 || kb == 0) return kb < ka;
    for (std::size_t i = 0; i + 1 < ka; ++i) {
      const auto ca = static_cast<unsigned char>(a[i]);
      const auto cb = static_cast<unsigned char>(b[i]);
      if (ca != cb) return ca > cb;
    }
    a = Rest(a);
    b = Rest(b);
  }
}

bool UIDGreater(const char* a, const char* b) {
  return UIDGreater(std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}

}  // namespace QVN_utility
