// The date-time value: a count of days since 30 December 1899 whose fraction is
// the time of day (0.5 = noon), and its locale-free formatting.
#pragma once

#include <string>
#include <string_view>

#include "platform/FormatSettings.h"

namespace platform {

using DateTimeValue = double;

// The date of a calendar day (years 1 to 9999); false, with `out` unchanged,
// for a day that does not exist.
bool TryEncodeDate(int year, int month, int day, DateTimeValue& out);
// The fraction of a day of a clock time; false for values out of range
// (hours 0-23, minutes and seconds 0-59, milliseconds 0-999).
bool TryEncodeTime(int hours, int minutes, int seconds, int milliseconds, DateTimeValue& out);

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
struct ClockTime {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int milliseconds = 0;
};
// The calendar day of the value's whole part (negative values count back
// from 30 December 1899) and the clock time of its fraction.
CalendarDate DecodeDate(DateTimeValue value);
ClockTime DecodeTime(DateTimeValue value);

// Formats the value. Specifiers: d, dd (day), m, mm (month), yy, yyyy (year),
// h, hh, H, HH (hours), n, nn (minutes), s, ss (seconds), z, zzz
// (milliseconds); "/" stands for the date separator and ":" for the time
// separator of the settings; text in double or single quotes and every other
// character are copied.
std::string FormatDateTime(std::string_view format, DateTimeValue value, const FormatSettings& settings);
// The same with the process-wide settings.
std::string FormatDateTime(std::string_view format, DateTimeValue value);

// The local date and time from the system clock; today's date without a time.
DateTimeValue Now();
DateTimeValue Today();

}  // namespace platform
