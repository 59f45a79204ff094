/*
 * Converts integers and reals to text and back. std::to_chars and std::from_chars do the digit
 * work, and the code around them handles signs, hexadecimal prefixes, trailing zeros and the
 * choice between fixed and scientific notation. The integer readers trim their text and require
 * all of it to be a number, while TextToReal takes a prefix, skips no blanks and reports how far
 * it read.
 */
#include "platform/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {

std::string ToHex(std::uint64_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[32];
  int n = 0;
  // Digits come out lowest first and are reversed at the end; the loop runs at least once, so 0
  // still gives a digit. For 1AH and four digits the buffer holds "A100", which becomes "001A".
  do {
    buf[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n < digits && n < static_cast<int>(sizeof buf)) buf[n++] = '0';
  std::string out(static_cast<std::size_t>(n), '0');
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = buf[n - 1 - i];
  return out;
}

std::string ToDecimal(std::uint64_t value) {
  // The largest value has 20 digits, so the conversion cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string ToDecimal(std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string FloatToText(double value, int precision) {
  if (precision < 1) precision = 1;
  // 17 significant digits are enough to tell any two doubles apart.
  if (precision > 17) precision = 17;
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Negative zero compares equal too and loses its sign here.
  if (value == 0) return "0";

  // Round to `precision` significant digits in scientific form: d.ddddde[+-]x
  char buf[64];
  // One digit stands before the point, hence precision - 1 after it. Rounding comes before the
  // exponent is read, so a carry is already counted: 9.99 at precision 2 gives "1.0e+01" and ends
  // as "10".
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  const std::size_t epos = s.find('e');
  std::string digits;
  for (char c : s.substr(0, epos))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  // from_chars accepts a minus but no plus, so the "+" of "e+03" is stepped over.
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  if (negative) out.push_back('-');
  if (exponent >= -5 && exponent < precision) {
    if (exponent >= 0) {
      const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
      // The trailing zeros were stripped, so those of the integer part are put back: 1500 has
      // digits "15" and exponent 3, and needs two zeros to fill four places.
      if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
      } else {
        out += digits.substr(0, intDigits);
        out.push_back('.');
        out += digits.substr(intDigits);
      }
    } else {
      out += "0.";
      // For 0.00012 the digits are "12" and the exponent is -4, so three zeros go between the
      // point and the digits.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
  } else {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('E');
    out += std::to_string(exponent);
  }
  return out;
}

std::optional<std::int64_t> TextToInt(std::string_view text) {
  text = TrimView(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // Both tests are needed: the error code catches a missing digit, a second sign or a value beyond
  // 64 bits, the end pointer catches trailing text as in "12a".
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  // The negative range reaches one further than the positive one, so a magnitude of 2^63 passes
  // only with a minus sign.
  if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1u : 0u)) return std::nullopt;
  // Negating while still unsigned avoids signed overflow for the lowest value.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::int32_t TextToIntDef(std::string_view text, std::int32_t fallback) {
  auto v = TextToInt(text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return fallback;
  return static_cast<std::int32_t>(*v);
}

double TextToReal(std::string_view text, std::size_t* consumed) {
  // Find the longest prefix of the form [sign] digits [. digits] [e [sign] digits].
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissaDigits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++mantissaDigits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) {
    if (consumed) *consumed = 0;
    return 0.0;
  }
  std::size_t end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < n && text[j] >= '0' && text[j] <= '9') ++j, ++expDigits;
    // An "e" without digits after it is not part of the number: "2em" reads as 2 with one
    // character consumed.
    if (expDigits > 0) end = j;
  }
  // from_chars accepts no leading '+'.
  std::size_t start = (text[0] == '+') ? 1 : 0;
  double value = 0.0;
  auto r = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: saturate the way strtod does.
    const bool negative = text[start] == '-';
    std::size_t epos = std::string_view(text.data(), end).find_first_of("eE");
    const bool tiny = epos != std::string_view::npos && epos + 1 < end && text[epos + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
    if (negative) value = -value;
  } else if (r.ec != std::errc()) {
    if (consumed) *consumed = 0;
    return 0.0;
  }
  // The length counts from the start of the text, including a skipped "+": "+2.5kg" gives 4.
  if (consumed) *consumed = end;
  return value;
}

// The result points into the caller's text and lasts no longer than that text does. Codes are
// compared as unsigned, or characters above 127 could turn negative and be trimmed as blanks.
std::string_view TrimView(std::string_view text) {
  // The escape begins an ISO 2022 code extension: it is part of the text.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32 && c != '\x1B'; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

}  // namespace platform
