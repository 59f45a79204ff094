// The process-wide date and time format settings that every date and time
// formatting of the program uses unless it is given settings of its own.
#pragma once

#include <string>

namespace platform {

struct FormatSettings {
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string shortDateFormat = "dd/mm/yyyy";
  std::string shortTimeFormat = "HH:nn:ss";
};

// A copy of the current settings; safe from any thread.
FormatSettings GetFormatSettings();
// Replaces the settings; safe from any thread.
void SetFormatSettings(const FormatSettings& settings);

}  // namespace platform
