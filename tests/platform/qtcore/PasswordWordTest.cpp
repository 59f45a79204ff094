// The form typed words are hashed in, against Python's str.upper and
// str.lower encoded as UTF-8 (the README's recipe for the settings' hashes).
#include <gtest/gtest.h>

#include <string>

#include "platform/PasswordWord.h"
#include "support/RunCommand.h"

namespace {

std::string Python(const std::string& method, const std::string& word)
{
    const testsupport::CommandResult r = testsupport::RunCommand(
        "PYTHONUTF8=1 python3 -c \"import sys;sys.stdout.buffer.write(sys.argv[2].__getattribute__(sys.argv[1])()"
        ".encode('utf-8'))\" " + method + " '" + word + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

TEST(PasswordWord, UpperAndLowerCaseAsPythonInUtf8)
{
    const char* words[] = {
        "Kestrel7",                                     // ASCII
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" "Gal",       // Hebrew (no case) and Latin
        "Stra\xC3\x9F" "e",                             // German sharp s: "STRASSE" in upper case
        "\xC3\xA9t\xC3\xA9",                            // accented Latin
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",  // Cyrillic
        "\xC7\x85" "a",                                 // a title-case letter
    };
    for (const char* word : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(platform::PasswordWordForm(word, platform::PasswordWordCase::Upper), Python("upper", word));
        EXPECT_EQ(platform::PasswordWordForm(word, platform::PasswordWordCase::Lower), Python("lower", word));
    }
}

}  // namespace
