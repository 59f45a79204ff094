/*
 * Reads and rewrites one section of an INI file as a numbered list of texts. Load and Save share
 * FRefused: a file that exists but does not load sets it, after which Save writes nothing until a
 * later Load succeeds or finds no file. Texts become UTF-8 on reading and ANSI on writing.
 */
#include "ui/query/dialogs/TabRememberedList.h"

#include <filesystem>
#include <map>

#include "platform/IniFile.h"
#include "ui/query/AnsiText.h"
#include "ui/query/logon/TabSettingsPasswords.h"

TabRememberedList::TabRememberedList(std::string folder, std::string fileName, std::string section,
                                     std::string prefix)
    : FFolder(std::move(folder)), FFileName(std::move(fileName)), FSection(std::move(section)),
      FPrefix(std::move(prefix))
{
}

std::string TabRememberedList::Path() const
{
    return platform::IniFile::FindInFolder(SettingsFolder(FFolder), FFileName);
}

std::vector<std::string> TabRememberedList::Load()
{
    std::vector<std::string> entries;
    FRefused = false;
    const std::string path = Path();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return entries;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    if (!ini) {
        FRefused = true;
        return entries;
    }
    const std::int32_t count = ini->ReadInteger(FSection, "Count", 0);
    // Entries by number, so that the list reads in the file's order.
    std::map<std::int64_t, std::string> byNumber;
    for (const auto& [key, value] : ini->SectionEntries(FSection)) {
        if (key.size() <= FPrefix.size() || query::AsciiLowerCase(key.substr(0, FPrefix.size())) !=
                                                query::AsciiLowerCase(FPrefix))
            continue;
        const std::string digits = key.substr(FPrefix.size());
        // Ten digits at most keep std::stoll within 64 bits. With the prefix "SD", "sd07" gives 7,
        // while "SD-1" and "SDx" are passed over.
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::int64_t number = std::stoll(digits);
        // With a Count of 3 the numbers 0 to 2 pass. "SD1" and "SD01" are the same number, and the
        // first one met is kept.
        if (number >= count || byNumber.count(number)) continue;
        byNumber.emplace(number, value);
    }
    for (const auto& [number, value] : byNumber)
        if (!query::Trimmed(value).empty()) entries.push_back(query::FromAnsi(value));
    return entries;
}

bool TabRememberedList::Save(const std::vector<std::string>& sortedEntries)
{
    if (FRefused) return false;
    const std::string path = Path();
    std::error_code ec;
    platform::IniFile ini = platform::IniFile::Parse("");
    if (std::filesystem::exists(path, ec)) {
        std::optional<platform::IniFile> loaded = platform::IniFile::Load(path);
        if (!loaded) {
            FRefused = true;
            return false;
        }
        ini = std::move(*loaded);
    }
    // Erasing first removes keys left from a longer list; the file's other sections stay, as it
    // was loaded above.
    ini.EraseSection(FSection);
    // Count includes empty entries, so numbers stay below it: "" and "CT" give a Count of 2 and
    // the key for 1 alone.
    ini.WriteString(FSection, "Count", std::to_string(sortedEntries.size()));
    for (std::size_t i = 0; i < sortedEntries.size(); ++i)
        if (!sortedEntries[i].empty())
            ini.WriteString(FSection, FPrefix + std::to_string(i), query::ToAnsi(sortedEntries[i]));
    return ini.Save(path);
}
