// Locale-independent conversions between numbers and 8-bit text.
//
// Nothing here consults the process locale: the decimal separator is always
// ".", whatever a window toolkit has set with setlocale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Upper-case hexadecimal with leading zeros to at least `digits` digits.
std::string ToHex(std::uint64_t value, int digits);

// Plain decimal integers ("%lu", "%ld" style): no separators, "-" for negatives.
std::string ToDecimal(std::uint64_t value);
std::string ToDecimal(std::int64_t value);
inline std::string ToDecimal(std::uint32_t v) { return ToDecimal(static_cast<std::uint64_t>(v)); }
inline std::string ToDecimal(std::int32_t v) { return ToDecimal(static_cast<std::int64_t>(v)); }
inline std::string ToDecimal(std::uint16_t v) { return ToDecimal(static_cast<std::uint64_t>(v)); }
inline std::string ToDecimal(std::int16_t v) { return ToDecimal(static_cast<std::int64_t>(v)); }

// The general real-to-text format: at most `precision` (default 15) significant
// digits, rounded; trailing zeros and an unneeded point removed; fixed notation
// when the magnitude is at least 0.00001 and the integer part has at most
// `precision` digits, otherwise scientific ("1E-6", "1.5E20", "-2E-7").
std::string FloatToText(double value, int precision = 15);

// Text to integer: optional surrounding blanks, an optional sign, decimal digits
// (or "$"/"0x" followed by hexadecimal digits). Nothing else may follow.
std::optional<std::int64_t> TextToInt(std::string_view text);
// The same with a default for text that is not a number or does not fit in int32.
std::int32_t TextToIntDef(std::string_view text, std::int32_t fallback);

// Reads the longest prefix of `text` that forms a decimal real number
// ([sign] digits [. digits] [e|E [sign] digits]); `consumed` receives its length
// (0 when no number could be read, in which case the result is 0).
double TextToReal(std::string_view text, std::size_t* consumed = nullptr);

// Removes leading and trailing characters with codes up to 32 (blanks, NUL and
// other control characters) but the escape (1BH), which begins an ISO 2022
// code extension of a DICOM text.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);

}  // namespace platform
