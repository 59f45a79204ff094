// The one form in which typed words (logon passwords, rights and access
// words) are hashed and checked: the text in Unicode upper or lower case
// (full case mapping, as Python's str.upper and str.lower), in UTF-8. The
// settings' hashes are made from the same form.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class PasswordWordCase { Upper, Lower };

// `utf8` cased; invalid UTF-8 sequences stand for U+FFFD. Defined in
// platform_qtcore.
std::string PasswordWordForm(std::string_view utf8, PasswordWordCase wordCase);

}  // namespace platform
