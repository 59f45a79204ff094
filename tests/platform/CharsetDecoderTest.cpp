#include "platform/CharsetDecoder.h"

#include <gtest/gtest.h>

namespace {

TEST(CharsetDecoder, DecodesByCharacterSet)
{
    struct Case {
        const char* characterSet;
        std::string bytes;
        bool personName;
        std::string text;  // UTF-8
    };
    const Case cases[] = {
        {"", "Caf\xE9 \x80\x9F", false, "Caf\xC3\xA9 \xE2\x82\xAC\xC5\xB8"},  // Windows-1252
        {"UNKNOWN", "\xE9", false, "\xC3\xA9"},
        {"ISO_IR 6", "ABC", false, "ABC"},
        {"ISO_IR 100", "\x80\xE9", false, "\xC2\x80\xC3\xA9"},  // Latin-1 keeps the C1 range
        {"ISO_IR 100 ", "\xE9", false, "\xC3\xA9"},            // padding of the term
        {"ISO_IR 101", "\xB1", false, "\xC4\x85"},
        {"ISO_IR 144", "\xBB\xEE", false, "\xD0\x9B\xD1\x8E"},
        {"ISO_IR 126", "\xC4", false, "\xCE\x94"},
        {"ISO_IR 127", "\xE4", false, "\xD9\x84"},
        {"ISO_IR 138", "\xF9", false, "\xD7\xA9"},
        {"ISO_IR 148", "\xFD", false, "\xC4\xB1"},
        {"ISO_IR 166", "\xA1", false, "\xE0\xB8\x81"},
        {"ISO_IR 13", "\xB1^\\", true, "\xEF\xBD\xB1^\\"},
        {"ISO_IR 192", "\xE7\x8E\x8B", false, "\xE7\x8E\x8B"},
        {"ISO_IR 192", "\xFF", false, "\xEF\xBF\xBD"},  // not UTF-8
        {"GB18030", "\xCD\xF5", false, "\xE7\x8E\x8B"},
        {"GBK", "\xCD\xF5", false, "\xE7\x8E\x8B"},
        {"ISO_IR 100", "", false, ""},
        // Code extensions.
        {"\\ISO 2022 IR 87", "\x1B$B;3ED\x1B(B^A", true, "\xE5\xB1\xB1\xE7\x94\xB0^A"},
        {"\\ISO 2022 IR 87", "\x1B$B;3E", true, "\xE5\xB1\xB1\xEF\xBF\xBD"},  // a pair cut short
        {"\\ISO 2022 IR 87", "\x1B$B;", true, "\xEF\xBF\xBD"},
        {"\\ISO 2022 IR 159", "\x1B$(D\x30\x21\x1B(B", false, "\xE4\xB8\x82"},
        {"\\ISO 2022 IR 149", "\x1B$)C\xC8\xAB", true, "\xED\x99\x8D"},
        {"\\ISO 2022 IR 149", "\x1B$)C\xC8", true, "\xEF\xBF\xBD"},
        {"\\ISO 2022 IR 58", "\x1B$)A\xCD\xF5", true, "\xE7\x8E\x8B"},
        {"ISO 2022 IR 100", "\xE9", false, "\xC3\xA9"},
        {"ISO 2022 IR 6\\ISO 2022 IR 100", "A\x1B-A\xE9", false, "A\xC3\xA9"},
        {"ISO 2022 IR 6\\ISO 2022 IR 144\\ISO 2022 IR 126", "\x1B-L\xBB\x1B-F\xC4", false,
         "\xD0\x9B\xCE\x94"},
        // Delimiters return to the first term's sets; "^" and "=" only in names.
        {"ISO 2022 IR 100\\ISO 2022 IR 144", "\x1B-L\xBB\\\xE9", false, "\xD0\x9B\\\xC3\xA9"},
        {"ISO 2022 IR 100\\ISO 2022 IR 144", "\x1B-L\xBB^\xE9", true, "\xD0\x9B^\xC3\xA9"},
        {"ISO 2022 IR 100\\ISO 2022 IR 144", "\x1B-L\xBB^\xE9", false, "\xD0\x9B^\xD1\x89"},
        {"ISO 2022 IR 13\\ISO 2022 IR 87", "\xD4\xCF^\x1B$B;3\x1B(J", true, "\xEF\xBE\x94\xEF\xBE\x8F^\xE5\xB1\xB1"},
        // An escape sequence that designates nothing known stays as it is.
        {"\\ISO 2022 IR 87", "\x1B$ZA", false, "\x1B$ZA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DecodeDicomText(c.bytes, c.characterSet, c.personName), c.text)
            << c.characterSet << " / " << c.bytes;
}

TEST(CharsetDecoder, KnownCharacterSets)
{
    EXPECT_TRUE(platform::IsKnownCharacterSet(""));
    EXPECT_TRUE(platform::IsKnownCharacterSet("ISO_IR 100"));
    EXPECT_TRUE(platform::IsKnownCharacterSet("\\ISO 2022 IR 87\\ISO 2022 IR 159"));
    EXPECT_TRUE(platform::IsKnownCharacterSet("GB18030"));
    EXPECT_FALSE(platform::IsKnownCharacterSet("ISO_IR 999"));
    EXPECT_FALSE(platform::IsKnownCharacterSet("ISO 2022 IR 6\\KOI8"));
}

}  // namespace
