/*
 * Checks filter fields that hold one text each, and the container that keeps twelve of them. A
 * string field's constructor trims and upper-cases its text while SetText stores it untouched, so
 * a typed pattern is normalised by building a field from it before it goes to Matches. Reset
 * empties the container except for its two dates, which come from the stored default or the
 * current day.
 */
#include "records/patients/TabFiltersContainer.h"

#include <gtest/gtest.h>

#include "platform/DateTime.h"

namespace {

std::string Today() { return platform::FormatDateTime("dd/mm/yyyy", platform::Today()); }

TEST(TabStringFieldString, Matches)
{
    struct Case {
        const char* value;
        const char* pattern;
        bool match;
    };
    // An empty pattern filters nothing out. Text around a star cannot share characters: STH fails
    // ST*TH because its one T would be needed twice, and SH fails S*H*H because each H needs its
    // own. In **A*B only the first two stars are wild.
    const Case cases[] = {
        {"SMITH", "", true},      {"", "", true},          {"SMITH", "*", true},     {"", "*", true},
        {"", "**", true},         {"SMITH", "SMITH", true}, {"SMITHS", "SMITH", false}, {"SMIT", "SMITH", false},
        {"SMITH", "SMI*", true},  {"SMI", "SMI*", true},   {"SMYTH", "SMI*", false}, {"SMITH", "*TH", true},
        {"TH", "*TH", true},      {"SMITHY", "*TH", false}, {"SMITH", "*MIT*", true}, {"MT", "*MIT*", false},
        {"MIT", "*MIT*", true},
        // A star between other characters: prefix and suffix.
        {"SMITH", "S*TH", true},  {"STH", "S*TH", true},   {"STH", "ST*TH", false},  {"SMYTHE", "S*TH", false},
        {"SMITH", "S*I*H", true}, {"SIH", "S*I*H", true},  {"SH", "S*H*H", false},  {"SHH", "S*H*H", true},
        {"SMITH", "*M*H", true},  {"SMITH", "S**H", true}, {"SMITH", "S*T*", true},  {"SMITH", "S*X*", false},
        // Stars after the second are characters.
        {"A*B", "**A*B", true},   {"AXB", "**A*B", false},
    };
    for (const Case& c : cases) {
        // Filled through SetText so that the constructor's trimming and upper-casing cannot
        // influence the match.
        TabStringFieldString field("");
        field.SetText(c.value);
        EXPECT_EQ(field.Matches(c.pattern), c.match) << c.value << " ~ " << c.pattern;
    }
}

TEST(TabStringFieldString, ConstructorTrimsAndUpperCases)
{
    struct Case {
        const char* text;
        const char* kept;
    };
    // Control characters such as \x01 are trimmed too. Upper-casing follows cp1252, so \xFF
    // becomes \x9F, while \xDF and \xB5 have no upper-case byte there and stay.
    const Case cases[] = {
        {"  smith \t", "SMITH"},
        {"\x01M\xFCller\x00", "M\xDCLLER"},  // cp1252 u-umlaut
        {"\xE9t\xE9 \xFF \x9A \xDF \xB5", "\xC9T\xC9 \x9F \x8A \xDF \xB5"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TabStringFieldString(c.text).GetText(), c.kept) << c.text;
    TabStringFieldString value(" Smith ");
    EXPECT_TRUE(value.Matches(TabStringFieldString("smi*").GetText()));
}

TEST(TabDateFieldString, ComparesText)
{
    TabDateFieldString d("31/12/2004");
    // Characters are compared from the left, so the day decides first: 3 is above 0, which puts
    // 31/12/2004 after 01/01/2005.
    EXPECT_FALSE(d.LessOrEqual("01/01/2005"));
    EXPECT_TRUE(d.GreaterOrEqual("01/01/2005"));
    EXPECT_TRUE(d.LessOrEqual("31/12/2004"));
    EXPECT_TRUE(d.GreaterOrEqual("31/12/2004"));
    EXPECT_TRUE(d.LessOrEqual("31/12/20045"));
    EXPECT_FALSE(d.GreaterOrEqual("31/12/20045"));
    // Bytes compare as unsigned, 192 against 122; a signed char would turn \xC0 negative.
    EXPECT_TRUE(TabDateFieldString("\xC0").GreaterOrEqual("z"));
}

TEST(TabFiltersContainer, ResetAndDefaults)
{
    TabFiltersContainer withDefault("01/01/2000");
    EXPECT_EQ(withDefault.GetCount(), 12);
    EXPECT_EQ(withDefault.GetField(3)->GetText(), "01/01/2000");
    EXPECT_EQ(withDefault.GetField(4)->GetText(), Today());
    for (int i : {0, 1, 2, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(withDefault.GetField(i)->GetText(), "") << i;

    TabFiltersContainer plain("");
    EXPECT_EQ(plain.GetField(3)->GetText(), Today());
    EXPECT_EQ(plain.GetField(4)->GetText(), Today());
    EXPECT_EQ(plain.GetField(12), nullptr);
    EXPECT_EQ(plain.GetField(-1), nullptr);

    withDefault.GetField(0)->SetText("  smith ");  // stored as given
    withDefault.GetField(3)->SetText("05/05/2005");
    EXPECT_EQ(withDefault.GetField(0)->GetText(), "  smith ");
    withDefault.Reset();
    EXPECT_EQ(withDefault.GetField(0)->GetText(), "");
    EXPECT_EQ(withDefault.GetField(3)->GetText(), "01/01/2000");

    EXPECT_STREQ(TabFiltersContainer::kKeys[0], "PATIENT_NAME");
    EXPECT_STREQ(TabFiltersContainer::kKeys[3], "STUDY_DATE_TIME");
    // Fields 3 and 4 share one key, so a key alone does not identify a field.
    EXPECT_STREQ(TabFiltersContainer::kKeys[4], "STUDY_DATE_TIME");
    EXPECT_STREQ(TabFiltersContainer::kKeys[11], "VERIFY");
}

TEST(TabFiltersContainer, CloneAndAssignAreIndependent)
{
    auto source = std::make_unique<TabFiltersContainer>("01/01/2000");
    for (int i = 0; i < 12; ++i) source->GetField(i)->SetText("text" + std::to_string(i));
    auto copy = source->Clone();
    // The default start date is not cloned, which is why Reset below gives the copy the current
    // day.
    EXPECT_EQ(copy->FDefaultDateFrom, "");
    source.reset();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(copy->GetField(i)->GetText(), "text" + std::to_string(i));
    copy->Reset();
    EXPECT_EQ(copy->GetField(3)->GetText(), Today());

    TabFiltersContainer target("02/02/2002");
    TabFiltersContainer other("");
    other.GetField(0)->SetText("DOE");
    target.Assign(other);
    EXPECT_EQ(target.GetField(0)->GetText(), "DOE");
    EXPECT_EQ(target.GetField(3)->GetText(), Today());
    // Assign replaces the texts but leaves the target its own default for a later Reset.
    EXPECT_EQ(target.FDefaultDateFrom, "02/02/2002");
    other.GetField(0)->SetText("ROE");
    EXPECT_EQ(target.GetField(0)->GetText(), "DOE");
}

}  // namespace
