#include "platform/IniFile.h"

#include <cstdio>
#include <memory>

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text)
{
    IniFile ini;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            ini.FSections.push_back(Section{std::string(name), {}});
            current = &ini.FSections.back();
            continue;
        }
        if (!current) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                  (value.front() == '\'' && value.back() == '\'')))
            value = value.substr(1, value.size() - 2);
        current->entries.push_back(Entry{std::string(key), std::string(value)});
    }
    return ini;
}

std::optional<IniFile> IniFile::Load(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& reason) -> std::optional<IniFile> {
        if (error) *error = reason;
        return std::nullopt;
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return fail("cannot open \"" + path + "\"");
    std::string text;
    char block[4096];
    for (;;) {
        std::size_t n = std::fread(block, 1, sizeof block, file.get());
        if (n == 0) break;
        if (text.size() + n > kMaxFileSize)
            return fail("\"" + path + "\" is larger than " + std::to_string(kMaxFileSize) + " bytes");
        text.append(block, n);
    }
    if (std::ferror(file.get())) return fail("cannot read \"" + path + "\"");
    return Parse(text);
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const
{
    for (const Section& s : FSections) {
        if (!SameName(s.name, Trim(section))) continue;
        for (const Entry& e : s.entries)
            if (SameName(e.key, Trim(key))) return e.value;
        return std::nullopt;  // only the first section of a name counts
    }
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    std::optional<std::string> value = ReadString(section, key);
    return value ? *value : std::string(fallback);
}

std::optional<std::int32_t> IniFile::ParseInteger(std::string_view value)
{
    value = Trim(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty() || value.front() < '0' || value.front() > '9') return std::nullopt;
    std::int64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > std::int64_t(1) << 32) n = std::int64_t(1) << 32;  // saturates below
    }
    if (negative) n = -n;
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(n);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    std::optional<std::string> value = ReadString(section, key);
    if (!value) return fallback;
    return ParseInteger(*value).value_or(fallback);
}

}  // namespace platform
