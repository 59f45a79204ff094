/*
 * Compares the UTF-8 made from UTF-16 with the expected bytes, for characters of one to four bytes
 * and for surrogates without a partner.
 */
#include "platform/Utf16Text.h"

#include <gtest/gtest.h>

namespace {

struct Utf16Case {
    std::u16string in;
    std::string out;
};

TEST(Utf16Text, EncodesEveryLengthAndKeepsLoneSurrogates)
{
    // A lone surrogate becomes three bytes instead of a replacement character: D800 gives ED A0
    // 80.
    const Utf16Case cases[] = {
        {u"", ""},
        {u"Primary", "Primary"},
        {u"Sagital \u00E4", "Sagital \xC3\xA4"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80"},
        {std::u16string{char16_t(0xDC00), u'a'}, "\xED\xB0\x80" "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Utf16ToUtf8(c.in), c.out);
}

}  // namespace
