// The English name of the language the user's account prefers ("Hebrew",
// "Russian", "English"), which picks the language file of the interface.
#pragma once

#include <string>

namespace platform {

// Environment variable that overrides the account's language (tests, kiosks).
inline constexpr const char* kLanguageEnvironmentVariable = "ORVENIX_LANGUAGE";

// The language name: `setting` when not empty, else the value of
// ORVENIX_LANGUAGE when set and not empty, else the language of the locale of
// LC_ALL, LC_MESSAGES or LANG (the first set), named in English. A C or POSIX
// locale, or none, counts as English. Defined in platform_qtcore.
std::string AccountLanguageName(const std::string& setting = {});

}  // namespace platform
