/*
 * Loads one language's key-to-text table from an XML file and answers lookups from it. The
 * constructor does all the reading: it builds the path, has the reader collect the child texts,
 * and stores them trimmed in FTexts, or sets FFailed. Translate then only reads that state, and
 * falls back to KeyToText, which derives a readable text from the key itself.
 */
#include "records/runtime/TvsLanguages.h"

#include "platform/XmlChildTextReader.h"

namespace {

// Appends the UTF-16 form of UTF-8 text; malformed sequences become U+FFFD.
std::u16string Widen(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        char32_t code = 0xFFFD;
        std::size_t length = 1;
        // Number of continuation bytes the lead byte announces; 4 marks a byte that cannot start a
        // sequence, which leaves the U+FFFD default with a length of 1.
        std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
        if (extra == 0) {
            code = lead;
        } else if (extra <= 3 && i + extra < text.size()) {
            // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For C3 A9, 3 shifted by
            // 6 with 0x29 added gives U+00E9.
            char32_t value = lead & (0x3F >> extra);
            bool ok = true;
            for (std::size_t k = 1; k <= extra; ++k) {
                unsigned char c = static_cast<unsigned char>(text[i + k]);
                if ((c & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                value = (value << 6) | (c & 0x3F);
            }
            static const char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
            // Refuses overlong forms (C0 80 would give 0, below 0x80), surrogates and values past
            // U+10FFFF. Length then stays 1, so decoding resumes at the very next byte.
            if (ok && value >= kMinimum[extra] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
                code = value;
                length = extra + 1;
            }
        }
        if (code >= 0x10000) {
            // Surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::u16string TrimWide(const std::u16string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] <= u' ') ++begin;
    while (end > begin && text[end - 1] <= u' ') --end;
    return text.substr(begin, end - begin);
}

const char kTopElement[] = "strings";

}  // namespace

TvsLanguages::TvsLanguages(const std::string& languageName, const platform::XmlChildTextReader& reader,
                           const std::string& folder) {
    platform::XmlChildTexts document;
    std::string error;
    if (!reader.Read(LanguageFilePath(languageName, folder), document, error) ||
        document.TopElement != kTopElement) {
        FFailed = true;
        return;
    }
    for (auto& [name, text] : document.Children) {
        // An element with an empty text still takes its name, so a later duplicate cannot supply
        // one.
        std::u16string trimmed = TrimWide(text);
        // The first element of a name is the one a lookup finds.
        if (!trimmed.empty()) FTexts.try_emplace(name, std::move(trimmed));
        else FTexts.try_emplace(name);
    }
}

std::u16string TvsLanguages::Translate(std::string_view key) const {
    if (!FFailed) {
        auto found = FTexts.find(std::string(key));
        if (found != FTexts.end() && !found->second.empty()) return found->second;
    }
    return KeyToText(key);
}

std::u16string TvsLanguages::KeyToText(std::string_view key) {
    // Underscores are replaced before trimming, so those at the ends vanish too: "_Save_as_" gives
    // "Save as".
    std::string text(key);
    for (char& c : text) {
        if (c == '_') c = ' ';
    }
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return Widen(std::string_view(text).substr(begin, end - begin));
}

std::string TvsLanguages::LanguageOnly(const std::string& languageName) {
    std::string name = languageName.substr(0, languageName.find('('));
    // The sizes differ only when a "(" was found; a name without one keeps its trailing blanks.
    if (name.size() != languageName.size()) {
        while (!name.empty() && name.back() == ' ') name.pop_back();
    }
    return name;
}

std::string TvsLanguages::LanguageFilePath(const std::string& languageName, const std::string& folder) {
    // The base is never empty here, which back() requires.
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/') base += '/';
    return base + "Languages/" + LanguageOnly(languageName) + ".xml";
}
