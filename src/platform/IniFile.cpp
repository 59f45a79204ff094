#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/AtomicFileWriter.h"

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

IniFile IniFile::Parse(std::string_view source) { return ParseOwned(TextBlock(source.begin(), source.end())); }

IniFile IniFile::ParseOwned(TextBlock&& source)
{
    IniFile ini;
    // Offsets are 32-bit: a larger text is read up to 4 GiB.
    if (source.size() > UINT32_MAX) source.resize(UINT32_MAX);
    ini.FText = std::move(source);
    const std::string_view text = ini.Text();
    // About one key line in 25 bytes, one section in 700.
    ini.FEntries.reserve(text.size() / 24 + 4);
    ini.FSections.reserve(text.size() / 512 + 4);
    ini.FIndex.reserve(text.size() / 512 + 4);
    auto span = [&](std::string_view part) {
        return Span{static_cast<std::uint32_t>(part.data() - text.data()), static_cast<std::uint32_t>(part.size())};
    };
    Section* current = nullptr;
    std::size_t pos = 0;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos < text.size()) {
        const std::size_t lineStart = pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end;
        // One line end: CR LF, LF or CR.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r')) ++pos;

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            if (current) current->end = lineStart;
            Section section;
            section.name = span(name);
            section.firstEntry = ini.FEntries.size();
            section.begin = lineStart;
            section.end = text.size();
            section.first = ini.FIndex.emplace(Folded(name), ini.FSections.size()).second;
            ini.FSections.push_back(section);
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
        ini.FEntries.push_back(Entry{span(key), span(value)});
        ++current->entryCount;
    }
    return ini;
}

std::optional<IniFile> IniFile::Load(const std::string& path, std::string* error, std::size_t maxSize)
{
    auto fail = [&](const std::string& reason) -> std::optional<IniFile> {
        if (error) *error = reason;
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open \"" + path + "\"");
    std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    // Read straight into the text, growing it as the file turns out larger
    // than it was at opening; the read stops at the limit.
    TextBlock text;
    struct stat st {};
    std::size_t capacity = 65536;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        capacity = static_cast<std::uint64_t>(st.st_size) > maxSize ? maxSize + 1 : std::size_t(st.st_size) + 1;
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(std::max(capacity, text.size() * 2));
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot read \"" + path + "\"");
        if (n == 0) break;
        used += std::size_t(n);
        if (used > maxSize) return fail("\"" + path + "\" is larger than " + std::to_string(maxSize) + " bytes");
    }
    text.resize(used);
    return ParseOwned(std::move(text));
}

std::string IniFile::Folded(std::string_view name)
{
    std::string folded(Trim(name));
    for (char& c : folded) c = Lower(c);
    return folded;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const
{
    auto found = FIndex.find(Folded(name));
    return found == FIndex.end() ? nullptr : &FSections[found->second];
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const
{
    // Only the first section of a name counts.
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    for (std::size_t e = s->firstEntry; e < s->firstEntry + s->entryCount; ++e)
        if (SameName(View(FEntries[e].key), Trim(key))) return std::string(View(FEntries[e].value));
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

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    names.reserve(FIndex.size());
    for (const Section& s : FSections)
        if (s.first) names.emplace_back(View(s.name));
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::SectionEntries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    const Section* s = FindSection(section);
    if (!s) return entries;
    entries.reserve(s->entryCount);
    for (std::size_t e = s->firstEntry; e < s->firstEntry + s->entryCount; ++e) {
        const std::string_view key = View(FEntries[e].key);
        bool seen = false;
        for (const auto& earlier : entries)
            if (SameName(earlier.first, key)) {
                seen = true;
                break;
            }
        if (!seen) entries.emplace_back(key, View(FEntries[e].value));
    }
    return entries;
}

std::vector<std::string> IniFile::SectionKeys(std::string_view section) const
{
    std::vector<std::string> keys;
    for (auto& entry : SectionEntries(section)) keys.push_back(std::move(entry.first));
    return keys;
}

namespace {

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool IsWritableSectionName(std::string_view name)
{
    return !name.empty() && Trim(name) == name && name.find(']') == std::string_view::npos && !HasLineBreak(name);
}

bool IsWritableKey(std::string_view key)
{
    return !key.empty() && Trim(key) == key && key.find('=') == std::string_view::npos && key.front() != ';' &&
           key.front() != '[' && !HasLineBreak(key);
}

// The line end the text uses first; CR LF for a text without one.
std::string LineEndOf(std::string_view text)
{
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\r\n";
    if (text[at] == '\n') return "\n";
    return (at + 1 < text.size() && text[at + 1] == '\n') ? "\r\n" : "\r";
}

// Sets `key` in the text of one section (header line first): the value part of
// its first line is replaced, else a line is added after the last key line.
void SetKeyInSection(std::string& block, std::string_view key, std::string_view value, const std::string& eol)
{
    std::size_t pos = 0;
    std::size_t insertAt = std::string::npos;
    bool insertNeedsBreak = false;
    bool first = true;
    while (pos < block.size()) {
        const std::size_t lineStart = pos;
        std::size_t end = block.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = block.size();
        pos = end;
        if (pos < block.size() && block[pos] == '\r') ++pos;
        if (pos < block.size() && block[pos] == '\n' && (pos == end || block[pos - 1] == '\r')) ++pos;
        const std::string_view raw(block.data() + lineStart, end - lineStart);
        const std::string_view line = Trim(raw);
        if (first) {
            first = false;
            insertAt = pos;
            insertNeedsBreak = pos == end;
            continue;
        }
        if (line.empty() || line.front() == ';') continue;
        const std::size_t eq = raw.find('=');
        if (eq == std::string_view::npos) continue;
        insertAt = pos;
        insertNeedsBreak = pos == end;
        if (!SameName(Trim(raw.substr(0, eq)), key)) continue;
        std::size_t valueStart = lineStart + eq + 1;
        while (valueStart < end && IsBlank(block[valueStart])) ++valueStart;
        block.replace(valueStart, end - valueStart, value);
        return;
    }
    std::string line;
    if (insertNeedsBreak) line += eol;
    line.append(key).append("=").append(value);
    if (!insertNeedsBreak) line += eol;
    block.insert(insertAt == std::string::npos ? block.size() : insertAt, line);
}

}  // namespace

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!IsWritableSectionName(section) || !IsWritableKey(key)) return false;
    std::string clean(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';
    FChanges.push_back(Change{false, std::string(section), std::string(key), std::move(clean)});
    return true;
}

bool IniFile::EraseSection(std::string_view section)
{
    if (Trim(section).empty()) return false;
    FChanges.push_back(Change{true, std::string(Trim(section)), {}, {}});
    return true;
}

std::string IniFile::Render() const
{
    const TextBlock text = RenderText();
    return std::string(text.data(), text.size());
}

IniFile::TextBlock IniFile::RenderText() const
{
    const std::string_view whole = Text();
    struct Block {
        std::string folded;  // of a new section
        std::size_t begin = 0, end = 0;
        bool owned = false;
        bool erased = false;
        std::string text;
    };
    const std::string eol = LineEndOf(whole);
    std::vector<Block> blocks;
    blocks.reserve(FSections.size() + 2);
    const std::size_t firstSection = FSections.empty() ? FText.size() : FSections.front().begin;
    blocks.push_back(Block{{}, 0, firstSection, false, false, {}});
    for (const Section& s : FSections) blocks.push_back(Block{{}, s.begin, s.end, false, false, {}});
    // Folded name -> indices of its blocks in order, for the names the changes
    // touch (sections of this text first).
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    for (const Change& c : FChanges) byName.emplace(Folded(c.section), std::vector<std::size_t>{});
    if (!byName.empty())
        for (std::size_t i = 0; i < FSections.size(); ++i) {
            const std::string_view name = View(FSections[i].name);
            for (auto& [folded, indices] : byName)
                if (SameName(name, folded)) {
                    indices.push_back(i + 1);
                    break;
                }
        }

    for (const Change& c : FChanges) {
        const std::string folded = Folded(c.section);
        std::vector<std::size_t>& mine = byName[folded];
        if (c.erase) {
            for (std::size_t i : mine) blocks[i].erased = true;
            continue;
        }
        Block* target = nullptr;
        for (std::size_t i : mine)
            if (!blocks[i].erased) {
                target = &blocks[i];
                break;
            }
        if (!target) {
            blocks.push_back(Block{folded, 0, 0, true, false, "[" + c.section + "]" + eol});
            mine.push_back(blocks.size() - 1);
            target = &blocks.back();
        }
        if (!target->owned) {
            target->text = std::string(whole.substr(target->begin, target->end - target->begin));
            target->owned = true;
        }
        SetKeyInSection(target->text, c.key, c.value, eol);
    }

    std::size_t size = 0;
    for (const Block& b : blocks)
        if (!b.erased) size += (b.owned ? b.text.size() : b.end - b.begin) + eol.size();
    TextBlock out;
    out.reserve(size);
    auto append = [&out](std::string_view part) { out.insert(out.end(), part.begin(), part.end()); };
    for (const Block& b : blocks) {
        if (b.erased) continue;
        if (b.owned && b.begin == b.end && !out.empty() && out.back() != '\n' && out.back() != '\r') append(eol);
        if (b.owned)
            append(b.text);
        else
            append(whole.substr(b.begin, b.end - b.begin));
    }
    return out;
}

bool IniFile::Save(const std::string& path, std::string* error)
{
    TextBlock text = RenderText();
    AtomicFileWriter writer(path);
    if (!writer.Write(text.data(), text.size()) || !writer.Commit()) {
        if (error) *error = "cannot write \"" + path + "\": " + writer.ErrorText();
        return false;
    }
    *this = ParseOwned(std::move(text));
    return true;
}

std::string IniFile::FindInFolder(const std::string& folder, const std::string& name)
{
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/') base += '/';
    std::error_code ec;
    if (std::filesystem::exists(base + name, ec)) return base + name;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (SameName(entry, name)) return base + entry;
    }
    return base + name;
}

}  // namespace platform
