/*
 * Turns the settings section into two arrays of stored hashes and tests typed entries against
 * them. Load fills both arrays by position, and each check brings the entry to one case before
 * hashing, so a stored hash must be made from the word in that same case.
 */
#include "ui/query/logon/TabSettingsPasswords.h"

#include <filesystem>
#include <system_error>

#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "platform/PasswordHash.h"
#include "platform/PasswordWord.h"

std::string SettingsFolder(const std::string& folder)
{
    if (!folder.empty()) return folder;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    return ec ? std::string(".") : current.string();
}

TabSettingsPasswords TabSettingsPasswords::Load(const std::string& folder)
{
    TabSettingsPasswords passwords;
    const std::string path = platform::SettingsFileIn(folder, kFileName);
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    if (!ini) return passwords;
    static const char* logonKeys[] = {"Logon1", "Logon2", "Logon3"};
    static const char* accessKeys[] = {"Access100", "Access0", "Access1"};
    for (std::size_t i = 0; i < 3; ++i) {
        passwords.FLogon[i] = ini->ReadString(kSection, logonKeys[i], "");
        passwords.FAccess[i] = ini->ReadString(kSection, accessKeys[i], "");
    }
    return passwords;
}

bool TabSettingsPasswords::IsLogonPassword(std::string_view entry) const
{
    const std::string upper = platform::PasswordWordForm(entry, platform::PasswordWordCase::Upper);
    bool any = false;
    // Verify stands left of the "||", so a match in the first slot does not skip the other two.
    for (const std::string& stored : FLogon) any = platform::PasswordHash::Verify(upper, stored) || any;
    return any;
}

std::int32_t TabSettingsPasswords::AccessLevel(std::string_view entry) const
{
    // Same order as accessKeys in Load: a match in slot 0, read from "Access100", gives 100.
    // Reorder both together.
    static constexpr std::int32_t levels[] = {100, 0, 1};
    const std::string lower = platform::PasswordWordForm(entry, platform::PasswordWordCase::Lower);
    std::int32_t level = -1;
    // The test for -1 comes last, so every slot is verified while the first match keeps its level.
    for (std::size_t i = 0; i < 3; ++i)
        if (platform::PasswordHash::Verify(lower, FAccess[i]) && level == -1) level = levels[i];
    return level;
}
