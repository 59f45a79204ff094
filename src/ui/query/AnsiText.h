// Texts of the query windows between the controls (UTF-8) and the records
// (8-bit, in the system's ANSI code page).
#pragma once

#include <string>
#include <string_view>

namespace query {

// A character the code page cannot hold becomes "?".
std::string ToAnsi(std::string_view utf8);
std::string FromAnsi(std::string_view ansi);
// Blanks and control characters removed at both ends.
std::string Trimmed(std::string_view text);
// ASCII letters lower-cased; other bytes as they are.
std::string AsciiLowerCase(std::string_view text);

}  // namespace query
