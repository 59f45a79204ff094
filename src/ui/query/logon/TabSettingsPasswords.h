// The configured passwords of the workstation settings file
// "QVNQRClient.ini", section "Passwords": salted hashes only
// ("pbkdf2-sha256$iterations$salt-hex$hash-hex"). "Logon1".."Logon3" are the
// remote-archive logon words (checked upper-cased); "Access100", "Access0"
// and "Access1" the access words of the levels 100, 0 and 1 (checked
// lower-cased). Entries are typed texts in UTF-8, cased and hashed in the
// form of platform/PasswordWord.h. A missing file, section or key, or a text
// that is not a hash, lets no password pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TabSettingsPasswords {
public:
    static constexpr const char* kFileName = "QVNQRClient.ini";
    static constexpr const char* kSection = "Passwords";

    // Reads the section from the settings file of `folder` (the file name
    // found without regard to case).
    static TabSettingsPasswords Load(const std::string& folder);

    // Whether the entry, upper-cased, is one of the logon words. Every word
    // is checked, whichever matches.
    bool IsLogonPassword(std::string_view entry) const;
    // 100, 0 or 1 for the first access word equal to the entry lower-cased;
    // -1 for any other entry.
    std::int32_t AccessLevel(std::string_view entry) const;

    std::array<std::string, 3> FLogon;
    std::array<std::string, 3> FAccess;
};

// The folder the settings files are read from: `folder`, or the current
// directory when it is empty.
std::string SettingsFolder(const std::string& folder);
