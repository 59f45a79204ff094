/*
 * Turns the bytes of a findings text into a list of owned records. ParseText cuts the text into
 * lines and hands each one that is not blank to ParseLine; one bad line discards everything
 * gathered so far. Lines and tokens are views into the caller's buffer, and only the key and text
 * of a finished finding are copied out of it.
 */
#include "records/images/TsgLUMEDAInfo.h"

#include <charconv>

namespace {

// A decimal integer with an optional sign and nothing else, within 32 bits.
bool ParseInteger(std::string_view text, std::int32_t& out)
{
    // std::from_chars takes a minus sign but no plus sign, so one plus is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, 10);
    // Too large a number sets ec, and "12a" stops p before end; both leave `out` untouched.
    if (ec != std::errc() || p != end) return false;
    out = value;
    return true;
}

}  // namespace

std::unique_ptr<TsgLUMEDAInfo> TsgLUMEDAInfo::Clone() const
{
    return std::make_unique<TsgLUMEDAInfo>(*this);
}

std::unique_ptr<TsgLUMEDAInfo> TsgLUMEDAInfo::ParseLine(std::string_view line)
{
    std::string_view tokens[5];
    std::size_t index = 0;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the end of the line closes the last
    // token.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            tokens[index] = line.substr(start, i - start);
            if (i == line.size() || index == 4) break;
            ++index;
            start = i + 1;
        }
    }
    auto finding = std::make_unique<TsgLUMEDAInfo>();
    // The row comes before the column: "K1 120 80 15 mass" gives FY 120, FX 80 and FSize 15.
    if (!ParseInteger(tokens[1], finding->FY) || !ParseInteger(tokens[2], finding->FX) ||
        !ParseInteger(tokens[3], finding->FSize))
        return nullptr;
    finding->FKey = std::string(tokens[0]);
    finding->FText = std::string(tokens[4]);
    return finding;
}

std::vector<std::string_view> TsgLUMEDAInfo::SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TsgLUMEDAInfoList TsgLUMEDAInfo::ParseText(const void* bytes, std::size_t count)
{
    TsgLUMEDAInfoList findings;
    if (!bytes || count == 0) return findings;
    const std::string_view text(static_cast<const char*>(bytes), count);
    for (std::string_view line : SplitLines(text)) {
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        std::unique_ptr<TsgLUMEDAInfo> finding = ParseLine(line);
        if (!finding) return {};
        // Tested after the numbers, so a line with an empty key and a bad number still voids the
        // whole text.
        if (finding->FKey.empty()) continue;
        findings.push_back(std::move(finding));
    }
    return findings;
}
