// The form typed words are hashed in, against Python's str.upper and
// str.lower encoded as UTF-8 (the README's recipe for the settings' hashes).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/PasswordWord.h"
#include "support/RunCommand.h"

namespace {

// Python's upper and lower case of each word in UTF-8, in one run: two
// lines of hex per word.
std::vector<std::string> Python(const std::vector<std::string>& words)
{
    std::string command = "PYTHONUTF8=1 python3 -c \"import sys\nfor w in sys.argv[1:]:\n"
                          "    print(w.upper().encode('utf-8').hex())\n    print(w.lower().encode('utf-8').hex())\"";
    for (const std::string& w : words) command += " '" + w + "'";
    const testsupport::CommandResult r = testsupport::RunCommand(command);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> out;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < line.size(); i += 2) bytes += char(std::stoi(line.substr(i, 2), nullptr, 16));
        out.push_back(bytes);
    }
    return out;
}

TEST(PasswordWord, UpperAndLowerCaseAsPythonInUtf8)
{
    const std::vector<std::string> words = {
        "Kestrel7",                                          // ASCII
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" "Gal",            // Hebrew (no case) and Latin
        "Stra\xC3\x9F" "e",                                  // German sharp s: "STRASSE" in upper case
        "\xC3\xA9t\xC3\xA9",                                 // accented Latin
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",  // Cyrillic
        "\xC7\x85" "a",                                      // a title-case letter
    };
    const std::vector<std::string> python = Python(words);
    ASSERT_EQ(python.size(), 2 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i]);
        EXPECT_EQ(platform::PasswordWordForm(words[i], platform::PasswordWordCase::Upper), python[2 * i]);
        EXPECT_EQ(platform::PasswordWordForm(words[i], platform::PasswordWordCase::Lower), python[2 * i + 1]);
    }
}

}  // namespace
