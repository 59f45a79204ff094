// Conversion of bytes between two character encodings through glibc's iconv.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class TextConverter {
 public:
  // Opens a conversion from `from` to `to` (iconv names); IsOpen() tells
  // whether iconv knows both.
  TextConverter(std::string_view from, std::string_view to);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  bool IsOpen() const { return FHandle != nullptr; }

  // Converts the whole input, appending to `out`; false (with `out` holding
  // what was converted before) when the input holds a sequence that the
  // source encoding does not define or the target cannot represent, or is cut.
  bool Convert(std::string_view in, std::string& out);
  // Converts the input into UTF-8 (the converter must target "UTF-8"),
  // replacing every byte that cannot be converted by U+FFFD and going on
  // after it.
  void ConvertReplacing(std::string_view in, std::string& out);

 private:
  void* FHandle = nullptr;
};

}  // namespace platform
