/*
 * Converts text between UTF-8 and the system's ANSI code page, and trims and lower-cases byte
 * strings. Both conversions return the input bytes unchanged when no converter can be opened.
 * ToAnsi converts the text as a whole and goes through it piece by piece only if that fails.
 */
#include "ui/query/AnsiText.h"

#include "platform/AnsiCodePage.h"
#include "platform/TextConverter.h"

namespace query {

std::string ToAnsi(std::string_view utf8)
{
    platform::TextConverter converter("UTF-8", platform::AnsiCodePage());
    std::string out;
    if (!converter.IsOpen()) return std::string(utf8);
    if (converter.Convert(utf8, out)) return out;
    // Character by character, so one foreign character does not lose the rest.
    out.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length: 0xC3 means 2 bytes, 0xE2 means 3. A stray continuation
        // byte counts as 1, so the loop still advances.
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off at the end of the text takes just the bytes that are left.
        if (i + len > utf8.size()) len = utf8.size() - i;
        platform::TextConverter one("UTF-8", platform::AnsiCodePage());
        std::string piece;
        if (one.Convert(utf8.substr(i, len), piece)) out += piece;
        else out += '?';
        i += len;
    }
    return out;
}

std::string FromAnsi(std::string_view ansi)
{
    platform::TextConverter converter(platform::AnsiCodePage(), "UTF-8");
    std::string out;
    if (!converter.IsOpen()) return std::string(ansi);
    converter.ConvertReplacing(ansi, out);
    return out;
}

std::string Trimmed(std::string_view text)
{
    // Bytes are compared as unsigned; where char is signed, those from 0x80 up would otherwise be
    // negative and be trimmed as blanks.
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

std::string AsciiLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace query
