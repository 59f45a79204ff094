/*
 * Blanks out five characters in turn, each pass working on the result of the one before, and trims
 * at the end.
 */
#include "records/patients/TabCleanPatientName.h"

#include "platform/TextFormat.h"

namespace {

constexpr std::size_t kKeptAfter = 200;

}  // namespace

std::string TabCleanPatientName::ReplaceByBlank(std::string_view text, std::string_view character) const
{
    std::string out(text);
    // An empty `character` would be found at every position, and the loop below would never end.
    if (character.empty() || character == " ") return out;
    std::size_t p = out.find(character);
    while (p != std::string::npos) {
        std::string rebuilt = out.substr(0, p);
        rebuilt += ' ';
        rebuilt += out.substr(p + character.size(), kKeptAfter);
        out = std::move(rebuilt);
        p = out.find(character, p + 1);
    }
    return out;
}

std::string TabCleanPatientName::Clean(std::string_view name) const
{
    std::string out(name);
    for (const char* c : {"'", "`", "^", "=", "\""}) out = ReplaceByBlank(out, c);
    return platform::Trim(out);
}
