/*
 * Drives one iconv descriptor, held for the life of the object, through a fixed buffer. The
 * descriptor remembers shift state between calls, so both conversions reset it before they start.
 * They share ConvertSome, whose stopping position lets ConvertReplacing insert a replacement and
 * go on.
 */
#include "platform/TextConverter.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD";

iconv_t Handle(void* h) { return static_cast<iconv_t>(h); }

// Converts from `in` as far as possible; `in` advances past what was taken.
// Returns 0 when all was taken, else the errno of the stop (EILSEQ, EINVAL).
int ConvertSome(iconv_t cd, std::string_view& in, std::string& out) {
  char buffer[1024];
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  int error = 0;
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == static_cast<std::size_t>(-1)) {
      // A full buffer is no failure: its bytes are already in `out`, and `src` stands at the first
      // byte not yet converted.
      if (errno == E2BIG) continue;
      error = errno == 0 ? EILSEQ : errno;
      break;
    }
  }
  if (error == 0) {
    // Flush a shift state.
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
  }
  in = std::string_view(src, srcLeft);
  return error;
}

}  // namespace

TextConverter::TextConverter(std::string_view from, std::string_view to) {
  iconv_t cd = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  // iconv_open reports failure as -1, not null; FHandle then stays null, which is what the other
  // methods test.
  if (cd != reinterpret_cast<iconv_t>(-1)) FHandle = cd;
}

TextConverter::~TextConverter() {
  if (FHandle) iconv_close(Handle(FHandle));
}

bool TextConverter::Convert(std::string_view in, std::string& out) {
  if (!FHandle) return false;
  iconv(Handle(FHandle), nullptr, nullptr, nullptr, nullptr);
  return ConvertSome(Handle(FHandle), in, out) == 0;
}

void TextConverter::ConvertReplacing(std::string_view in, std::string& out) {
  if (!FHandle) {
    for (std::size_t i = 0; i < in.size(); ++i) out += kReplacement;
    return;
  }
  iconv(Handle(FHandle), nullptr, nullptr, nullptr, nullptr);
  while (!in.empty()) {
    if (ConvertSome(Handle(FHandle), in, out) == 0) break;
    out += kReplacement;
    // Dropping a single byte lets the bytes after it be tried afresh: from UTF-8, "A", FFH, "B"
    // gives "A", U+FFFD, "B".
    in.remove_prefix(1);
    iconv(Handle(FHandle), nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace platform
