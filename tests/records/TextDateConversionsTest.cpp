/*
 * Checks the conversions that turn stored text into display text: dates, times, patient names and
 * character set terms. Most tests are tables of input and expected output that include damaged
 * input, because the converters return a fallback and do not report an error. The date and time
 * separators are process-wide settings which the constructor of TabConvertDateTimeDicomLibrary
 * sets, so the order of construction and formatting matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "records/patients/TabCleanPatientName.h"
#include "records/patients/TabConvertCharSet.h"
#include "records/patients/TabConvertDateTimeDicomLibrary.h"

namespace {

double Date(int y, int m, int d)
{
    // EXPECT_TRUE is used because a fatal ASSERT cannot be used in a function that returns a
    // value.
    double v = 0;
    EXPECT_TRUE(platform::TryEncodeDate(y, m, d, v));
    return v;
}

TEST(TabConvertDateTimeDicomLibrary, ConstructorSetsProcessFormats)
{
    platform::FormatSettings other;
    other.dateSeparator = '.';
    other.timeSeparator = '-';
    other.shortDateFormat = "yyyy.mm.dd";
    other.shortTimeFormat = "hh-nn";
    // Other settings are put in place first, so that the values read back below can only come from
    // the constructor.
    platform::SetFormatSettings(other);
    // The slash in a format stands for the current date separator, which is why dots come out here
    // and slashes after the constructor has run.
    EXPECT_EQ(platform::FormatDateTime("dd/mm/yyyy", Date(2005, 3, 7)), "07.03.2005");
    TabConvertDateTimeDicomLibrary converter;
    const platform::FormatSettings s = platform::GetFormatSettings();
    EXPECT_EQ(s.dateSeparator, '/');
    EXPECT_EQ(s.timeSeparator, ':');
    EXPECT_EQ(s.shortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(s.shortTimeFormat, "HH:nn:ss");
    EXPECT_EQ(converter.FormatDate("20050307", "dd/mm/yyyy"), "07/03/2005");
}

TEST(TabConvertDateTimeDicomLibrary, FormatDate)
{
    TabConvertDateTimeDicomLibrary c;
    struct Case {
        const char* text;
        const char* formatted;
    };
    // Eight digits are enough and the rest is ignored, as in "2005030799". The date 30/12/1899 has
    // the value 0, the same that DateOf gives for unreadable text, so FormatDate must not take a 0
    // for a failure.
    const Case cases[] = {
        {"20050307", "07/03/2005"},
        {"19600102", "02/01/1960"},
        {"07/03/2005", "07/03/2005"},  // display form comes back
        {"", ""},
        // Not a valid date: the text stays as it is.
        {"200503", "200503"},
        {"1960", "1960"},
        {"2005.03.07", "2005.03.07"},
        {"20050230", "20050230"},
        {"31/02/2005", "31/02/2005"},
        {"x", "x"},
        {"18991230", "30/12/1899"},  // day 0 is still a valid date
        {"2005030799", "07/03/2005"},
    };
    for (const Case& k : cases) EXPECT_EQ(c.FormatDate(k.text, "dd/mm/yyyy"), k.formatted) << k.text;
}

TEST(TabConvertDateTimeDicomLibrary, DateOf)
{
    TabConvertDateTimeDicomLibrary c;
    struct Case {
        const char* text;
        double value;
    };
    // Text that is incomplete or names a day that does not exist gives 0, as empty text does. 29
    // February is accepted for 2004 and refused for 2005.
    const Case cases[] = {
        {"", 0},
        {"20050307", Date(2005, 3, 7)},
        {"07/03/2005", Date(2005, 3, 7)},
        {"200503", 0},
        {"2005.03.07", 0},
        {"2004", 0},
        {"12/3", 0},
        {"1/", 0},
        {"07/03/20", 0},
        {"29/02/2004", Date(2004, 2, 29)},
        {"29/02/2005", 0},
    };
    for (const Case& k : cases) EXPECT_EQ(c.DateOf(k.text), k.value) << k.text;
    EXPECT_EQ(c.DateOfDisplayText("07/03/2005"), Date(2005, 3, 7));
    EXPECT_EQ(c.DateOfDisplayText(""), 0);
    EXPECT_EQ(c.DateOfDisplayText("07/03"), 0);
    EXPECT_EQ(Date(1899, 12, 30), 0);
    // Day 0 is 30 December 1899, so 1 January 1900 is two days later.
    EXPECT_EQ(Date(1900, 1, 1), 2);
}

TEST(TabConvertDateTimeDicomLibrary, FormatTime)
{
    TabConvertDateTimeDicomLibrary c;
    struct Case {
        const char* text;
        const char* formatted;
    };
    // Each field is judged by itself, and a bad one becomes 0 without spoiling the others:
    // "253000" loses its hour and gives 00:30:00, "146130" loses its minute and gives 14:00:30. A
    // blank before a digit is accepted, so " 5" is 5 seconds.
    const Case cases[] = {
        {"143005.123456", "14:30:05"},
        {"143005", "14:30:05"},
        {"1430", "14:30:00"},
        {"14:30:05", "14:30:05"},
        {"253000", "00:30:00"},
        {"14", "14:00:00"},
        {"", ""},
        {"146130", "14:00:30"},
        {"1430 5", "14:30:05"},
        {"-10000", "00:00:00"},
        {"ab3000", "00:30:00"},
        // A field cut short is read as the character that remains.
        {"1", "01:00:00"},
        {"143", "14:03:00"},
        {"14:3", "14:03:00"},
        {"14:30:5", "14:30:05"},
        {"14:", "14:00:00"},
    };
    for (const Case& k : cases) EXPECT_EQ(c.FormatTime(k.text), k.formatted) << k.text;
    // Empty text has the value of midnight here, while FormatTime keeps it empty.
    EXPECT_EQ(c.TimeOf(""), 0);
    double noon = 0;
    ASSERT_TRUE(platform::TryEncodeTime(12, 0, 0, 0, noon));
    EXPECT_EQ(c.TimeOf("120000"), noon);
}

TEST(TabCleanPatientName, Clean)
{
    TabCleanPatientName c;
    struct Case {
        std::string name;
        std::string clean;
    };
    // Each separator or quote becomes one blank, and blanks are trimmed only at the ends. The
    // caret and the backquote before X therefore leave two blanks inside the name.
    const Case cases[] = {
        {"DOE^JOHN^^^", "DOE JOHN"},
        {"A^B=C^D", "A B C D"},
        {"O'NEIL^`X`", "O NEIL  X"},
        {"\"QUOTED\"", "QUOTED"},
        {"", ""},
        {"^^^", ""},
        {"  PLAIN  ", "PLAIN"},
    };
    for (const Case& k : cases) EXPECT_EQ(c.Clean(k.name), k.clean) << k.name;

    // Each replacement keeps at most 200 characters after it.
    std::string longName(300, 'X');
    longName[9] = '\'';
    const std::string cleaned = c.Clean(longName);
    // The quote has 9 characters before it and 290 after it, of which 200 are kept: 9 + 1 + 200 =
    // 210.
    EXPECT_EQ(cleaned.size(), 210u);
    EXPECT_EQ(cleaned, std::string(9, 'X') + " " + std::string(200, 'X'));
}

TEST(TabCleanPatientName, ReplaceByBlank)
{
    TabCleanPatientName c;
    EXPECT_EQ(c.ReplaceByBlank("A-B-C", "-"), "A B C");
    EXPECT_EQ(c.ReplaceByBlank("ABC", "-"), "ABC");
    // Replacing a blank by a blank leaves a match in place, and an empty pattern matches
    // everywhere. Both must end and return the text unchanged.
    EXPECT_EQ(c.ReplaceByBlank("A B", " "), "A B");
    EXPECT_EQ(c.ReplaceByBlank("A B", ""), "A B");
}

TEST(TabConvertCharSet, FontCharsetOf)
{
    TabConvertCharSet c;
    struct Case {
        const char* term;
        int charset;
    };
    // The term must match exactly: lower case or a trailing blank already leads to the default of
    // 1, as do an empty and an unlisted term.
    const Case cases[] = {
        {"ISO_IR 6", 1},     {"ISO_IR 138", 177}, {"ISO_IR 144", 204}, {"ISO_IR 100", 1},
        {"iso_ir 144", 1},   {"ISO_IR 144 ", 1},  {"", 1},             {"ISO_IR 192", 1},
    };
    for (const Case& k : cases) EXPECT_EQ(c.FontCharsetOf(k.term), k.charset) << k.term;
}

}  // namespace
