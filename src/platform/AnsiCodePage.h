// Upper-casing of 8-bit texts through the configured 8-bit code page
// (Windows-1252 unless configured otherwise), independent of the process
// locale: a byte is upper-cased when the code page holds the upper-case form
// of its character.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Selects the code page by its iconv name ("CP1252", "CP1251", "ISO-8859-7" ...).
// False, with the current code page kept, when iconv does not know it or it is
// not an 8-bit code page.
bool SetAnsiCodePage(std::string_view iconvName);
std::string AnsiCodePage();

std::string AnsiUpperCase(std::string_view text);

// The 8-bit code page of a language as Windows gives it to an account:
// "CP1255" for Hebrew, "CP1251" for Russian, "CP1252" for every other. The
// name is a POSIX locale name ("he_IL.UTF-8", "ru", "C").
std::string AnsiCodePageOfLocale(std::string_view localeName);
// The user's locale name by POSIX precedence: LC_ALL, then LC_CTYPE, then
// LANG; empty when none is set.
std::string UserLocaleName();

}  // namespace platform
