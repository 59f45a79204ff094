/*
 * Works out which path a settings file is read from. SettingsFileIn looks only in a folder it is
 * given; without one, FindSettingsFile tries the current folder and falls back to
 * UserSettingsFolder.
 */
#include "platform/UserSettings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/IniFile.h"

namespace platform {

std::string UserSettingsFolder()
{
    std::filesystem::path folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config && std::filesystem::path(config).is_absolute()) {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty the result is /tmp/.config/OrveNix.
        folder = std::filesystem::path(home && *home ? home : "/tmp") / ".config";
    }
    return (folder / "OrveNix").string();
}

std::string FindSettingsFile(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (!ec) {
        const std::string here = IniFile::FindInFolder(current.string(), name);
        // A failed check sets ec instead of throwing and, like a directory of that name, leads on
        // to the user's folder.
        if (std::filesystem::is_regular_file(here, ec)) return here;
    }
    return IniFile::FindInFolder(UserSettingsFolder(), name);
}

std::string SettingsFileIn(const std::string& folder, const std::string& name)
{
    return folder.empty() ? FindSettingsFile(name) : IniFile::FindInFolder(folder, name);
}

}  // namespace platform
