// Dates of the query windows: the short date text "dd/mm/yyyy" both ways and
// month arithmetic.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace query {

// "dd/mm/yyyy" of the value's whole day.
std::string ShortDateText(platform::DateTimeValue date);
// The date of "d/m/yyyy" or "dd/mm/yyyy" (blanks around allowed); nothing
// for any other text or a day that does not exist.
std::optional<platform::DateTimeValue> ParseShortDate(std::string_view text);
// The same day of the month `months` months earlier, clamped to the end of
// that month (29 February less 12 months is 28 February).
platform::DateTimeValue MonthsBefore(platform::DateTimeValue date, int months);
// "yyyymmdd" of the value's whole day.
std::string DicomDateText(platform::DateTimeValue date);

}  // namespace query
