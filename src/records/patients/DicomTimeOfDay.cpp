#include "records/patients/DicomTimeOfDay.h"

#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field of at most `width` characters from `pos` (0-based), cut short at
// the end of the text.
std::string Field(std::string_view text, std::size_t pos, std::size_t width)
{
    if (pos >= text.size()) return {};
    return std::string(text.substr(pos, width));
}

// The field when it lies within [low, high] as text, else `low`.
std::string Bounded(std::string field, const char* low, const char* high)
{
    if (field < low || field > high) return low;
    return field;
}

bool ToNumber(const std::string& field, int& value)
{
    if (field.empty()) return false;
    value = 0;
    for (char c : field) {
        if (!IsDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::int64_t DicomTimeOfDay(std::string_view tm)
{
    if (tm.empty()) return 0;
    const std::size_t length = tm.size();
    std::string hours = Bounded(Field(tm, 0, length == 1 ? 1 : 2), "00", "23");
    std::string minutes = "00";
    std::string seconds = "00";
    std::string fraction = "000000";

    // p is the 0-based position of the next field; a field is read when the
    // text goes on past the character at p.
    std::size_t p = 2;
    if (length > p + 1) {
        if (!IsDigit(tm[p])) ++p;  // a separator
        minutes = Bounded(Field(tm, p, 2), "00", "59");
        p += 2;
    }
    if (length > p + 1) {
        if (!IsDigit(tm[p])) ++p;
        seconds = Bounded(Field(tm, p, 2), "00", "59");
        p += 2;
    }
    if (length > p + 1) {
        ++p;  // the full stop, whatever it is
        std::string_view rest = tm.substr(p);
        if (rest.size() > 6) return 0;
        for (std::size_t i = 0; i < rest.size(); ++i) fraction[i] = rest[i];
    }
    std::string millis = Bounded(fraction.substr(0, 3), "000", "999");

    int h = 0, m = 0, s = 0, ms = 0;
    if (!ToNumber(hours, h) || !ToNumber(minutes, m) || !ToNumber(seconds, s) || !ToNumber(millis, ms)) return 0;
    return ((static_cast<std::int64_t>(h) * 60 + m) * 60 + s) * 1000 + ms;
}
