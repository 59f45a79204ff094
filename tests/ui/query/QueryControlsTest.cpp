// The entry controls of the query windows: the upper-case and password
// entries, the sorted editable combo, and the date picker's unset state;
// texts set by the program fire nothing, typed ones do.
#include <QCalendarWidget>
#include <QDateEdit>

#include "QueryFixture.h"
#include "platform/gui/PlatformComboBox.h"
#include "platform/gui/PlatformDateEdit.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformPasswordEdit.h"

namespace {

using querytest::QueryFixture;

class QueryControlsTest : public QueryFixture {};

TEST_F(QueryControlsTest, EntriesReportTypedChangesOnly)
{
    platform::PlatformForm form;
    platform::PlatformUpperCaseEdit upper(&form);
    platform::PlatformPasswordEdit password(&form);
    // The upper-case handler stores the text as it stands at each call, so the list shows both how
    // often it fired and that the text was already upper-cased by then.
    std::vector<std::string> changes;
    upper.OnChange = [&] { changes.push_back(upper.GetText()); };
    password.OnChange = [&] { changes.push_back("password changed"); };
    upper.SetText("set");
    password.SetText("set");
    EXPECT_TRUE(changes.empty());
    // The bytes C3 A9 are é in UTF-8 and C3 89 is É. Typing goes on after the "SET" put in by the
    // program, so three typed characters give three reports.
    querytest::TypeText(upper.Native(), "ab\xC3\xA9");
    EXPECT_EQ(upper.GetText(), "SETAB\xC3\x89");
    EXPECT_EQ(changes, (std::vector<std::string>{"SETA", "SETAB", "SETAB\xC3\x89"}));
    querytest::TypeText(password.Native(), "x1");
    EXPECT_EQ(password.GetText(), "setx1");
    // The shown text has one star for each of the five characters of "setx1".
    EXPECT_EQ(password.GetShownText(), "*****");
    // The limit equals the present length, so the next key finds no room and the text stays.
    password.SetMaxLength(5);
    querytest::TypeText(password.Native(), "y");
    EXPECT_EQ(password.GetText(), "setx1");
}

TEST_F(QueryControlsTest, SortedEditableCombo)
{
    platform::PlatformForm form;
    platform::PlatformComboBox box(&form, platform::PlatformComboBox::Kind::Editable, true);
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.SetItems({"delta", "Alpha", "charlie"});
    EXPECT_EQ(box.GetItems(), (std::vector<std::string>{"Alpha", "charlie", "delta"}));
    // Filling an editable box selects nothing, unlike the drop-down list further down, which shows
    // its first item at once.
    EXPECT_EQ(box.GetText(), "");
    box.SetText("typed");
    // AddItem returns the place the sort gives the item: Alpha is 0, bravo 1, charlie 2, delta 3.
    EXPECT_EQ(box.AddItem("bravo"), 1);
    EXPECT_EQ(box.GetText(), "typed");  // adding keeps what stands in the box
    box.SetItemIndex(box.IndexOf("delta"));
    EXPECT_EQ(box.GetText(), "delta");
    // The search heeds case, so "DELTA" does not find "delta".
    EXPECT_EQ(box.IndexOf("DELTA"), -1);
    // Filling, adding, setting the text and selecting were all done by the program, so the count
    // is still zero before the first key.
    EXPECT_EQ(changes, 0);
    querytest::TypeText(box.Native(), "x");
    EXPECT_GT(changes, 0);
    EXPECT_EQ(box.GetText(), "deltax");

    platform::PlatformComboBox list(&form, platform::PlatformComboBox::Kind::DropDownList);
    list.AddItem("M");
    list.AddItem("F");
    EXPECT_EQ(list.GetText(), "M");
    // Index -1 clears the selection. A drop-down list then shows nothing, and a text that is none
    // of its items does not change that.
    list.SetItemIndex(-1);
    EXPECT_EQ(list.GetText(), "");
    list.SetText("ignored");
    EXPECT_EQ(list.GetText(), "");
}

TEST_F(QueryControlsTest, DatePickerUnsetAndSet)
{
    platform::PlatformForm form;
    platform::PlatformDateEdit picker(&form);
    int changes = 0;
    picker.OnChange = [&] { ++changes; };
    EXPECT_TRUE(picker.IsUnset());
    EXPECT_EQ(picker.GetShownText(), "");
    struct Case {
        platform::DateTimeValue date;
        const char* shown;
    };
    // Unset is a state of its own, so dates as early as 1850 must still show as dates. The
    // fraction of a value is its time of day: 0.75 on 29 February is dropped, and GetDate returns
    // the whole day.
    const Case cases[] = {{Day(2024, 2, 29), "29/02/2024"}, {Day(1899, 12, 30), "30/12/1899"},
                          {Day(1850, 1, 1), "01/01/1850"}, {Day(2024, 2, 29) + 0.75, "29/02/2024"}};
    for (const Case& c : cases) {
        picker.SetDate(c.date);
        EXPECT_EQ(picker.GetShownText(), c.shown);
        EXPECT_EQ(picker.GetDate(), std::floor(c.date)) << c.shown;
    }
    picker.SetDate(std::nullopt);
    EXPECT_TRUE(picker.IsUnset());
    EXPECT_EQ(changes, 0);
}

// Setting dates makes no calendar; the calendar, when it opens, and after
// that each date set, shows the picker's date.
TEST_F(QueryControlsTest, DatePickerMakesItsCalendarWhenItOpens)
{
    platform::PlatformForm form;
    platform::PlatformDateEdit picker(&form);
    auto* edit = static_cast<QDateEdit*>(picker.Native());
    picker.SetDate(Day(2024, 2, 29));
    picker.SetDate(Day(2023, 7, 14));
    // This must come before any call of calendarWidget(), because Qt makes the calendar on that
    // call. findChild only looks for one.
    EXPECT_EQ(edit->findChild<QCalendarWidget*>(), nullptr);
    ASSERT_NE(edit->calendarWidget(), nullptr);  // as the drop-down arrow opens it
    EXPECT_EQ(edit->calendarWidget()->selectedDate(), QDate(2023, 7, 14));
    // The calendar now exists, so this date has to reach it as well as the picker.
    picker.SetDate(Day(2022, 1, 3));
    EXPECT_EQ(edit->calendarWidget()->selectedDate(), QDate(2022, 1, 3));
}

}  // namespace
