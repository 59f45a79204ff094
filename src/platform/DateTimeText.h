// The program's standard date-time text: "dd/mm/yyyy hh:nn:ss" in local time,
// 24-hour clock; at exactly midnight the time is left out ("dd/mm/yyyy").
#pragma once

#include <ctime>
#include <string>

namespace platform {

std::string DateTimeText(const std::tm& local);
// The current local date and time as above.
std::string NowDateTimeText();

}  // namespace platform
