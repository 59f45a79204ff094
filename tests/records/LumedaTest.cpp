/*
 * Checks how a text of findings becomes a list of records, from cutting lines to copying a record.
 * The table of LumedaCase values runs through ParseText, and each case gives the text and the
 * findings expected in order. Blank lines and findings with an empty key are left out, while one
 * malformed line empties the whole result. ParseLine, SplitLines and Clone are then tested on
 * their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "records/images/TsgLUMEDAInfo.h"

namespace {

struct Expected {
    const char* key;
    // y stands before x, as in the text: "IM0001 120 240 30 nodule" gives FY 120, FX 240 and FSize
    // 30.
    int y, x, size;
    const char* text;
};

struct LumedaCase {
    const char* name;
    std::string text;
    std::vector<Expected> findings;
};

class LumedaText : public ::testing::TestWithParam<LumedaCase> {};

TEST_P(LumedaText, GivesTheFindings)
{
    const LumedaCase& c = GetParam();
    TsgLUMEDAInfoList list = TsgLUMEDAInfo::ParseText(c.text.data(), c.text.size());
    // Must be fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(list.size(), c.findings.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]->FKey, c.findings[i].key);
        EXPECT_EQ(list[i]->FY, c.findings[i].y);
        EXPECT_EQ(list[i]->FX, c.findings[i].x);
        EXPECT_EQ(list[i]->FSize, c.findings[i].size);
        EXPECT_EQ(list[i]->FText, c.findings[i].text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LumedaText,
    ::testing::Values(
        LumedaCase{"OneLine", "IM0001 120 240 30 nodule", {{"IM0001", 120, 240, 30, "nodule"}}},
        LumedaCase{"SixthTokenDropped", "IM1 1 2 3 text more words", {{"IM1", 1, 2, 3, "text"}}},
        LumedaCase{"FourTokensEmptyText", "IM1 1 2 3", {{"IM1", 1, 2, 3, ""}}},
        LumedaCase{"SignedIntegers", "K -5 +6 -7 t", {{"K", -5, 6, -7, "t"}}},
        LumedaCase{"TabsAreCharacters", "a\tb 1 2 3 x\ty", {{"a\tb", 1, 2, 3, "x\ty"}}},
        LumedaCase{"CrLfLastLineNoExtra", "A 1 2 3 a\r\nB 4 5 6 b\r\n", {{"A", 1, 2, 3, "a"}, {"B", 4, 5, 6, "b"}}},
        LumedaCase{"LfAndCrEnds", "A 1 2 3 a\nB 4 5 6 b\rC 7 8 9 c", {{"A", 1, 2, 3, "a"}, {"B", 4, 5, 6, "b"}, {"C", 7, 8, 9, "c"}}},
        LumedaCase{"TrailingBlankLineKept", "A 1 2 3 a\r\n\r\n", {{"A", 1, 2, 3, "a"}}},
        LumedaCase{"BlankLinesBetween", "\nA 1 2 3 a\n  \n\nB 4 5 6 b\n", {{"A", 1, 2, 3, "a"}, {"B", 4, 5, 6, "b"}}},
        LumedaCase{"EmptyKeyDropped", " 1 2 3 x\nA 1 2 3 a", {{"A", 1, 2, 3, "a"}}},
        LumedaCase{"EmptyText", "", {}},
        LumedaCase{"BadIntegerVoidsAll", "A 1 2 3 a\nB 1 12a 3 b", {}},
        LumedaCase{"TooFewTokensVoidsAll", "A 1 2 3 a\nB 1 2", {}},
        LumedaCase{"DoubleSpaceVoidsAll", "A 1  2 3 a", {}},
        LumedaCase{"OverflowVoidsAll", "A 1 2 99999999999 a", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lumeda, EmptyByteCountGivesEmptyList)
{
    // Either condition is enough: good text with a count of 0, or a null pointer with a count of
    // 5.
    EXPECT_TRUE(TsgLUMEDAInfo::ParseText("A 1 2 3 a", 0).empty());
    EXPECT_TRUE(TsgLUMEDAInfo::ParseText(nullptr, 5).empty());
}

TEST(Lumeda, ParseLineRefusesMalformedLines)
{
    EXPECT_EQ(TsgLUMEDAInfo::ParseLine(""), nullptr);
    EXPECT_EQ(TsgLUMEDAInfo::ParseLine("A 1 2 x"), nullptr);
    EXPECT_EQ(TsgLUMEDAInfo::ParseLine("A 1 2 -"), nullptr);
    // The leading blank makes an empty first token, which a single line may have; it is ParseText
    // that drops such a finding, as the case EmptyKeyDropped shows.
    auto f = TsgLUMEDAInfo::ParseLine(" 1 2 3");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FKey, "");
}

TEST(Lumeda, SplitLinesHandlesEveryLineEnd)
{
    using V = std::vector<std::string_view>;
    EXPECT_EQ(TsgLUMEDAInfo::SplitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(TsgLUMEDAInfo::SplitLines("a\n"), (V{"a"}));
    EXPECT_EQ(TsgLUMEDAInfo::SplitLines("a\n\n"), (V{"a", ""}));
    // The first CR ends one empty line by itself, and the second pairs with the LF to end another,
    // so there are two lines and not three.
    EXPECT_EQ(TsgLUMEDAInfo::SplitLines("\r\r\n"), (V{"", ""}));
    EXPECT_EQ(TsgLUMEDAInfo::SplitLines(""), V{});
}

TEST(Lumeda, CloneCopiesEveryField)
{
    TsgLUMEDAInfo f;
    f.FKey = "IM";
    f.FX = 1;
    f.FY = 2;
    f.FSize = 3;
    f.FText = "t";
    auto c = f.Clone();
    EXPECT_NE(c.get(), &f);
    EXPECT_EQ(c->FKey, "IM");
    EXPECT_EQ(c->FX, 1);
    EXPECT_EQ(c->FY, 2);
    EXPECT_EQ(c->FSize, 3);
    EXPECT_EQ(c->FText, "t");
}

}  // namespace
