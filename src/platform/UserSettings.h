// Where the program's settings files live. A settings file in the current
// folder is used as it stands; otherwise the one in the user's configuration
// folder, $XDG_CONFIG_HOME/OrveNix (~/.config/OrveNix when that variable is
// unset or not an absolute path), where the program writes its first-run
// defaults.
#pragma once

#include <string>

namespace platform {

// The user's configuration folder of the program (not created here).
std::string UserSettingsFolder();

// The settings file `name` (its name matched without case): the current
// folder's when it has one, else the path in UserSettingsFolder(), whether
// or not a file lies there.
std::string FindSettingsFile(const std::string& name);

// The settings file `name` of `folder` when a folder is given (a caller's
// own settings folder), else FindSettingsFile(name).
std::string SettingsFileIn(const std::string& folder, const std::string& name);

}  // namespace platform
