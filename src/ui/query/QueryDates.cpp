/*
 * Formats and parses dates with fixed patterns, independent of the system's date separator, and
 * steps back by months. ParseShortDate reads strictly from left to right with ReadNumber and
 * leaves it to TryEncodeDate to reject days that do not exist.
 */
#include "ui/query/QueryDates.h"

#include <cmath>

#include "ui/query/AnsiText.h"

namespace query {

namespace {
const platform::FormatSettings& SlashSettings()
{
    // Copied on first use and then kept, so later changes to the general settings have no effect
    // here.
    static const platform::FormatSettings settings = [] {
        platform::FormatSettings s = platform::GetFormatSettings();
        s.dateSeparator = '/';
        return s;
    }();
    return settings;
}

// Advances pos past the digits it takes and stops at maxDigits. For a day of "123/" it takes 12,
// and the caller then fails on the 3 where it expects a slash.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits, int& out)
{
    std::size_t digits = 0;
    out = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        out = out * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits;
}
}  // namespace

std::string ShortDateText(platform::DateTimeValue date)
{
    return platform::FormatDateTime("dd/mm/yyyy", std::floor(date), SlashSettings());
}

std::string DicomDateText(platform::DateTimeValue date)
{
    return platform::FormatDateTime("yyyymmdd", std::floor(date), SlashSettings());
}

std::optional<platform::DateTimeValue> ParseShortDate(std::string_view text)
{
    const std::string t = Trimmed(text);
    std::size_t pos = 0;
    int day = 0, month = 0, year = 0;
    if (!ReadNumber(t, pos, 1, 2, day) || pos >= t.size() || t[pos++] != '/') return std::nullopt;
    if (!ReadNumber(t, pos, 1, 2, month) || pos >= t.size() || t[pos++] != '/') return std::nullopt;
    // Exactly four digits and nothing after them, so two-digit years are refused.
    if (!ReadNumber(t, pos, 4, 4, year) || pos != t.size()) return std::nullopt;
    platform::DateTimeValue value = 0;
    if (!platform::TryEncodeDate(year, month, day, value)) return std::nullopt;
    return value;
}

platform::DateTimeValue MonthsBefore(platform::DateTimeValue date, int months)
{
    const platform::CalendarDate d = platform::DecodeDate(date);
    // Months are counted from year 0 with January as 0. January 2024 less 2 is 24288 - 2 = 24286,
    // which gives year 2023, remainder 10 and so month 11.
    int total = d.year * 12 + (d.month - 1) - months;
    const int year = total / 12;
    const int month = total % 12 + 1;
    platform::DateTimeValue out = date;
    // Every month has 28 days, so the search need not go lower. 31 March 2024 less one month tries
    // 31 and 30 and settles on 29 February.
    for (int day = d.day; day >= 28; --day)
        if (platform::TryEncodeDate(year, month, day, out)) return out;
    platform::TryEncodeDate(year, month, d.day, out);
    return out;
}

}  // namespace query
