// A read-only INI file under the Windows profile rules: section and key names
// compare case-insensitively, the first section of a name and the first key
// of a name within it count, names and values are trimmed of blanks, lines
// starting with ';' are comments, and an integer value is an optional sign
// followed by leading digits (anything after them ignored), else the default.
//
// Reading is bounded: a file larger than the limit is refused with a reason,
// and every line is parsed within the bytes read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    static constexpr std::size_t kMaxFileSize = 1 << 20;

    // Parses text already in memory.
    static IniFile Parse(std::string_view text);
    // Reads and parses a file; nothing (with the reason in `error`) when it
    // does not exist, cannot be read or exceeds the limit.
    static std::optional<IniFile> Load(const std::string& path, std::string* error = nullptr);

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;

    // The integer rule on its own: sign and leading digits, saturated to 32 bits.
    static std::optional<std::int32_t> ParseInteger(std::string_view value);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> FSections;
};

}  // namespace platform
