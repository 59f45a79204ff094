#pragma once
// The language table: translates the interface's language keys (such as
// "Server_is_unreachable") into the texts of the user's language, read from
// the file "Languages/" + language name + ".xml". A missing file or key shows
// the key itself with its underscores turned into blanks.

#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {
class XmlChildTextReader;
}

class TvsLanguages {
public:
    // Reads the language file of `languageName` (the part before a country in
    // parentheses, as in "Hebrew (Israel)") from `folder` + "/Languages/",
    // the working folder when `folder` is empty. Nothing is reported when the
    // file cannot be used: every key then falls back to KeyToText.
    TvsLanguages(const std::string& languageName, const platform::XmlChildTextReader& reader,
                 const std::string& folder = std::string());
    ~TvsLanguages() = default;

    // The translation of the key (trimmed), or KeyToText(key) when the file
    // failed, holds no element of that name or holds it with an empty text.
    std::u16string Translate(std::string_view key) const;
    // Every "_" of the key replaced by a blank, trimmed, widened.
    static std::u16string KeyToText(std::string_view key);

    // The language alone: the characters before a "(", without the blanks before it.
    static std::string LanguageOnly(const std::string& languageName);
    // The file the table reads for the language name.
    static std::string LanguageFilePath(const std::string& languageName, const std::string& folder);

    bool Failed() const { return FFailed; }

private:
    bool FFailed = false;
    std::unordered_map<std::string, std::u16string> FTexts;
};
