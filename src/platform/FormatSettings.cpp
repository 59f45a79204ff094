#include "platform/FormatSettings.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

FormatSettings& Settings() {
  static FormatSettings settings;
  return settings;
}

}  // namespace

FormatSettings GetFormatSettings() {
  std::lock_guard<std::mutex> guard(SettingsLock());
  return Settings();
}

void SetFormatSettings(const FormatSettings& settings) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  Settings() = settings;
}

}  // namespace platform
