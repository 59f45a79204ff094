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

}  // namespace platform
