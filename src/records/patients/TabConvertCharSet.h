#pragma once
// The Specific Character Set of patient, study and series texts: the font
// character set that labels showing them use, and the texts decoded to
// Unicode.

#include <cstdint>
#include <string>
#include <string_view>

class TabConvertCharSet {
public:
    // Windows font character sets by number.
    static constexpr std::int32_t kDefaultCharset = 1;
    static constexpr std::int32_t kHebrewCharset = 177;
    static constexpr std::int32_t kRussianCharset = 204;

    // "ISO_IR 138" gives 177, "ISO_IR 144" 204, every other term 1 (compared
    // exactly: case-sensitive, not trimmed).
    std::int32_t FontCharsetOf(std::string_view term) const;
    // The text decoded to UTF-8 by the Specific Character Set value
    // (`personName` for texts of VR PN, whose component groups reset the code
    // extensions).
    std::string ToUnicode(std::string_view text, std::string_view characterSet, bool personName = false) const;
};
