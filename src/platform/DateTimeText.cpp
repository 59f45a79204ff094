#include "platform/DateTimeText.h"

#include <cstdio>

namespace platform {

std::string DateTimeText(const std::tm& local) {
  char text[64];
  int n;
  if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0) {
    n = std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900);
  } else {
    n = std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                      local.tm_sec);
  }
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

std::string NowDateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTimeText(local);
}

}  // namespace platform
