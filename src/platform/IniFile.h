// An INI file under the Windows profile rules: section and key names compare
// case-insensitively, the first section of a name and the first key of a name
// within it count, names and values are trimmed of blanks, lines starting with
// ';' are comments, a value enclosed in a pair of quotes loses them, and an
// integer value is an optional sign followed by leading digits (anything after
// them ignored), else the default.
//
// Reading is bounded: a file larger than the limit is refused with a reason,
// and every line is parsed within the bytes read.
//
// Writing keeps every byte it does not change: comments, order, unknown keys
// and line ends stay. Changes (WriteString, EraseSection) are collected and
// applied together by Render or Save; Save replaces the file at once through a
// temporary file, so a crash leaves the old file or the new one. Reads answer
// from the text as loaded (or as last saved), not from pending changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/LargeBuffer.h"

namespace platform {

class IniFile {
public:
    // The limit of settings files; tables pass a larger one to Load.
    static constexpr std::size_t kMaxFileSize = 1 << 20;

    // Parses text already in memory.
    static IniFile Parse(std::string_view text);
    // Reads and parses a file; nothing (with the reason in `error`) when it
    // does not exist, cannot be read or exceeds `maxSize` bytes.
    static std::optional<IniFile> Load(const std::string& path, std::string* error = nullptr,
                                       std::size_t maxSize = kMaxFileSize);

    // The path of `name` in `folder`: the entry of the folder whose name equals
    // `name` without regard to case (an exact match first), else folder/name.
    static std::string FindInFolder(const std::string& folder, const std::string& name);

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;

    // Section names in file order, each name once (as its first section spells it).
    std::vector<std::string> SectionNames() const;
    // The keys of the first section of the name in file order, each key once;
    // empty when there is no such section.
    std::vector<std::string> SectionKeys(std::string_view section) const;
    // Keys with their values, as SectionKeys orders them.
    std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view section) const;

    // The integer rule on its own: sign and leading digits, saturated to 32 bits.
    static std::optional<std::int32_t> ParseInteger(std::string_view value);

    // Sets a key: its line in the first section of the name is rewritten in
    // place, else the key is appended to that section's keys, else a new
    // section is appended at the end. CR and LF in the value become blanks.
    // False, and nothing recorded, for a name that cannot be written (an empty
    // one, a section name with "]", a key with "=" or starting with ";" or "[",
    // any CR or LF in a name, blanks around a name).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Removes every section of the name with its lines. False for an empty name.
    bool EraseSection(std::string_view section);
    bool HasChanges() const { return !FChanges.empty(); }
    void DiscardChanges() { FChanges.clear(); }

    // The text with the pending changes applied in the order they were made.
    std::string Render() const;
    // Writes Render() to `path` as one replacement; the object then holds the
    // new text without pending changes. False, with the reason in `error`, and
    // the file as it was, on failure.
    bool Save(const std::string& path, std::string* error = nullptr);

    std::string_view Text() const { return std::string_view(FText.data(), FText.size()); }

    // One key and its value as views into the text.
    struct EntryView {
        std::string_view key;
        std::string_view value;
    };
    // Calls `visit` for each section in file order, skipping later sections of
    // a name already seen, with its name and every key line in file order
    // (a repeated key name included: the first one counts).
    template <class Visit>
    void VisitSections(Visit&& visit) const
    {
        std::vector<EntryView> entries;
        for (std::size_t i = 0; i < FSections.size(); ++i) {
            const Section& s = FSections[i];
            if (!s.first) continue;
            entries.clear();
            for (std::size_t e = s.firstEntry; e < s.firstEntry + s.entryCount; ++e)
                entries.push_back(EntryView{View(FEntries[e].key), View(FEntries[e].value)});
            visit(View(s.name), entries);
        }
    }

private:
    // The text and the key table of a large table run to tens of megabytes:
    // they take huge pages and are not cleared before being written.
    using TextBlock = std::vector<char, LargeAllocator<char>>;

    // A range of the text.
    struct Span {
        std::uint32_t pos = 0;
        std::uint32_t len = 0;
    };
    struct Entry {
        Span key;
        Span value;
    };
    struct Section {
        Span name;
        std::size_t firstEntry = 0;  // into FEntries
        std::size_t entryCount = 0;
        std::size_t begin = 0;  // first byte of the header line
        std::size_t end = 0;    // first byte of the next header line, or the text's end
        bool first = false;     // the first section of its name
    };
    struct Change {
        bool erase = false;
        std::string section;
        std::string key;
        std::string value;
    };

    // Parses a text the object then keeps.
    static IniFile ParseOwned(TextBlock&& text);
    // Render into a block of its own.
    TextBlock RenderText() const;
    const Section* FindSection(std::string_view name) const;
    static std::string Folded(std::string_view name);

    std::string_view View(Span s) const { return Text().substr(s.pos, s.len); }

    TextBlock FText;
    std::vector<Section> FSections;
    std::vector<Entry, LargeAllocator<Entry>> FEntries;
    // Folded name -> index of the first section of that name.
    std::unordered_map<std::string, std::size_t> FIndex;
    std::vector<Change> FChanges;
};

}  // namespace platform
