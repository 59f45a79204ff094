/*
 * Cuts fields at fixed positions out of date and time texts, has the platform encode them and
 * formats the resulting value for display. FormatDate and DateOf both go through TryDateOf, which
 * tells a display date from a DA text by its slashes. A date field that is missing or no number
 * becomes 0, and the encoder then decides whether the date stands.
 */
#include "records/patients/TabConvertDateTimeDicomLibrary.h"

#include "platform/FormatSettings.h"
#include "platform/TextFormat.h"

namespace {

// The characters [from, from + count) of the text, fewer when it ends sooner,
// as an integer; 0 when they are no integer.
int NumberAt(std::string_view text, std::size_t from, std::size_t count)
{
    // substr throws when it starts beyond the end of the text, so that case is answered here.
    if (from >= text.size()) return 0;
    return platform::TextToIntDef(text.substr(from, count), 0);
}

bool IsDisplayDate(std::string_view text) { return text.size() >= 6 && text[2] == '/' && text[5] == '/'; }

}  // namespace

void TabConvertDateTimeDicomLibrary::SetProcessFormats()
{
    platform::FormatSettings settings;
    settings.dateSeparator = '/';
    settings.timeSeparator = ':';
    settings.shortDateFormat = "dd/mm/yyyy";
    settings.shortTimeFormat = "HH:nn:ss";
    platform::SetFormatSettings(settings);
}

bool TabConvertDateTimeDicomLibrary::TryDateOfDisplayText(std::string_view text, platform::DateTimeValue& value) const
{
    if (text.empty()) return false;
    // The separators are stepped over unread: "05/03/2024" gives day 5, month 3, year 2024. A year
    // cut short counts as 0.
    const int day = text.size() >= 2 ? NumberAt(text, 0, 2) : 0;
    const int month = text.size() >= 5 ? NumberAt(text, 3, 2) : 0;
    const int year = text.size() >= 10 ? NumberAt(text, 6, 4) : 0;
    return platform::TryEncodeDate(year, month, day, value);
}

bool TabConvertDateTimeDicomLibrary::TryDateOf(std::string_view text, platform::DateTimeValue& value) const
{
    if (text.empty()) return false;
    if (IsDisplayDate(text)) return TryDateOfDisplayText(text, value);
    const int year = text.size() >= 4 ? NumberAt(text, 0, 4) : 0;
    const int month = text.size() >= 6 ? NumberAt(text, 4, 2) : 0;
    const int day = text.size() >= 8 ? NumberAt(text, 6, 2) : 0;
    return platform::TryEncodeDate(year, month, day, value);
}

platform::DateTimeValue TabConvertDateTimeDicomLibrary::DateOfDisplayText(std::string_view text) const
{
    platform::DateTimeValue value = 0;
    // The value 0 is also 30 December 1899, so only the bool of the Try methods tells a date from
    // none.
    return TryDateOfDisplayText(text, value) ? value : 0;
}

platform::DateTimeValue TabConvertDateTimeDicomLibrary::DateOf(std::string_view text) const
{
    platform::DateTimeValue value = 0;
    return TryDateOf(text, value) ? value : 0;
}

std::string TabConvertDateTimeDicomLibrary::FormatDate(std::string_view date, std::string_view format) const
{
    if (date.empty()) return std::string();
    platform::DateTimeValue value = 0;
    if (!TryDateOf(date, value)) return std::string(date);
    return platform::FormatDateTime(format, value);
}

platform::DateTimeValue TabConvertDateTimeDicomLibrary::TimeOf(std::string_view text) const
{
    if (text.empty()) return 0;
    // Each field is two characters, or the one that remains at the end.
    auto field = [&](std::size_t& p, int limit) {
        int v = NumberAt(text, p, 2);
        p += 2;
        // The cast turns a negative number into a large one, -1 into 65535, so a single comparison
        // refuses both ends of the range.
        return static_cast<unsigned>(static_cast<std::uint16_t>(v)) > static_cast<unsigned>(limit) ? 0 : v;
    };
    // Colons are optional, so "12:34:56" and "123456.78" both give 12, 34 and 56.
    auto skipColon = [&](std::size_t& p) {
        if (p < text.size() && text[p] == ':') ++p;
    };
    int hours = 0, minutes = 0, seconds = 0;
    std::size_t p = 0;
    if (p < text.size()) hours = field(p, 23);
    skipColon(p);
    if (p < text.size()) minutes = field(p, 59);
    skipColon(p);
    if (p < text.size()) seconds = field(p, 59);
    platform::DateTimeValue value = 0;
    platform::TryEncodeTime(hours, minutes, seconds, 0, value);
    return value;
}

std::string TabConvertDateTimeDicomLibrary::FormatTime(std::string_view time) const
{
    if (time.empty()) return std::string();
    // Unlike FormatDate, this does not return unreadable text unchanged: a text without usable
    // numbers shows as midnight.
    return platform::FormatDateTime("HH:nn:ss", TimeOf(time));
}
