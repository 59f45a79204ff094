#include "platform/DateTime.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace platform {
namespace {

// Days from 1 January 1970 of a proleptic Gregorian day.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CalendarDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return CalendarDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 30 December 1899 counted from 1 January 1970.
constexpr std::int64_t kEpochOffset = 25569;
constexpr std::int64_t kMsPerDay = 86400000;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

void AppendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += '0';
  out += digits;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, DateTimeValue& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  if (day > DaysInMonth(year, month)) return false;
  out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                            kEpochOffset);
  return true;
}

bool TryEncodeTime(int hours, int minutes, int seconds, int milliseconds, DateTimeValue& out) {
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
      milliseconds < 0 || milliseconds > 999)
    return false;
  const std::int64_t ms =
      ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
  out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

CalendarDate DecodeDate(DateTimeValue value) {
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return CalendarDate{};
  return CivilFromDays(static_cast<std::int64_t>(std::trunc(value)) - kEpochOffset);
}

ClockTime DecodeTime(DateTimeValue value) {
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return ClockTime{};
  double fraction = std::fabs(value - std::trunc(value));
  std::int64_t ms = std::llround(fraction * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  ClockTime t;
  t.milliseconds = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.seconds = static_cast<int>(ms % 60);
  ms /= 60;
  t.minutes = static_cast<int>(ms % 60);
  t.hours = static_cast<int>(ms / 60);
  return t;
}

std::string FormatDateTime(std::string_view format, DateTimeValue value, const FormatSettings& settings) {
  const CalendarDate date = DecodeDate(value);
  const ClockTime time = DecodeTime(value);
  std::string out;
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < format.size() && (format[i + n] | 0x20) == (c | 0x20)) ++n;
    return n;
  };
  while (i < format.size()) {
    const char c = format[i];
    const char lower = static_cast<char>(c | 0x20);
    if (c == '"' || c == '\'') {
      std::size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end < format.size() ? end + 1 : end;
      continue;
    }
    if (c == '/') {
      out += settings.dateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      out += settings.timeSeparator;
      ++i;
      continue;
    }
    std::size_t n = 0;
    switch (lower) {
      case 'd':
        n = run(c) >= 2 ? 2 : 1;
        AppendNumber(out, date.day, static_cast<int>(n));
        break;
      case 'm':
        n = run(c) >= 2 ? 2 : 1;
        AppendNumber(out, date.month, static_cast<int>(n));
        break;
      case 'y':
        n = run(c);
        if (n >= 3) {
          n = n >= 4 ? 4 : n;
          AppendNumber(out, date.year, 4);
        } else {
          AppendNumber(out, date.year % 100, 2);
        }
        break;
      case 'h':
        n = run(c) >= 2 ? 2 : 1;
        AppendNumber(out, time.hours, static_cast<int>(n));
        break;
      case 'n':
        n = run(c) >= 2 ? 2 : 1;
        AppendNumber(out, time.minutes, static_cast<int>(n));
        break;
      case 's':
        n = run(c) >= 2 ? 2 : 1;
        AppendNumber(out, time.seconds, static_cast<int>(n));
        break;
      case 'z':
        n = run(c) >= 3 ? 3 : 1;
        AppendNumber(out, time.milliseconds, static_cast<int>(n));
        break;
      default:
        out += c;
        n = 1;
        break;
    }
    i += n;
  }
  return out;
}

std::string FormatDateTime(std::string_view format, DateTimeValue value) {
  return FormatDateTime(format, value, GetFormatSettings());
}

DateTimeValue Now() {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm local{};
  const std::time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &local);
  DateTimeValue date = 0;
  DateTimeValue time = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000), time);
  return date + time;
}

DateTimeValue Today() { return std::trunc(Now()); }

}  // namespace platform
