// The filter frames and windows: entries to filter and back, the study-date
// condition on a fixed day, the status rule, Enter, verification keys under
// translating languages, and the window's colours.
#include "QueryFixture.h"
#include "platform/XmlChildTextReader.h"
#include "platform/gui/PlatformListControls.h"
#include "records/runtime/TvsLanguages.h"
#include "ui/query/filters/TFiltersForm.h"
#include "ui/query/filters/TTelmoraFiltersForm.h"
#include "ui/query/filters/TabFilterFrame.h"

namespace {

using querytest::QueryFixture;
using Field = TabFiltersContainer;

// Takes the filter frames through both directions: GetFilters turns the entries into text fields
// of a TabFiltersContainer, and SetFilters puts such fields back into the controls. The usual
// round trip reads the filters, clones them, clears the frame and sets the clone. Other tests
// follow the cleared status the frame reports, the ways Enter and the apply button reach
// OnApplyFilters, and the enabling, dragging and colours of the windows. Date tests replace FToday
// so that results do not depend on the day of the run. The language tests install generated
// translation files and check that translated texts stay out of the filter.
class FilterFrameTest : public QueryFixture {
protected:
    // Sets the day before calling Clear, because Clear takes the dates of the range pickers from
    // FToday. In the other order the pickers would still hold dates worked out from the real day.
    static void Fix(TabFilterFrameBasis& frame, platform::DateTimeValue today)
    {
        frame.FToday = [today] { return today; };
        frame.Clear();
    }
    static std::string F(TabFiltersContainer& c, std::int32_t index) { return c.GetField(index)->GetText(); }
};

TEST_F(FilterFrameTest, PatientIdCarriesAStar)
{
    struct Case {
        std::string entry;
        std::string field;
        std::string shownBack;
    };
    // One star goes in front of the trimmed entry and one star comes off on the way back. " 77 "
    // becomes "*77" and shows as "77"; "*5" becomes "**5" and shows as "*5", so a star typed by
    // the user survives.
    const Case cases[] = {{"123", "*123", "123"}, {"", "*", ""}, {" 77 ", "*77", "77"}, {"*5", "**5", "*5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TTelmoraFiltersForm w;
        TabTelmoraFilterFrame& frame = *w.GetFilterFrame();
        frame.edPatientID->SetText(c.entry);
        TabFiltersContainer& filters = frame.GetFilters();
        EXPECT_EQ(F(filters, Field::kPatientId), c.field);
        // GetFilters hands out a reference, so the clone keeps these values apart from what the
        // frame does next.
        auto copy = filters.Clone();
        frame.Clear();
        frame.SetFilters(*copy);
        EXPECT_EQ(frame.edPatientID->GetText(), c.shownBack);
        // The second reading shows that stars do not pile up: "123" goes out as "*123", comes back
        // as "123" and goes out as "*123" again.
        EXPECT_EQ(F(frame.GetFilters(), Field::kPatientId), c.field);
    }
}

TEST_F(FilterFrameTest, EntriesGoToTheirFieldsTrimmed)
{
    TTelmoraFiltersForm w;
    TabTelmoraFilterFrame& f = *w.GetFilterFrame();
    struct Case {
        platform::PlatformTextEntry* edit;
        std::int32_t field;
    };
    // Each edit is paired with the field it must fill. The patient ID is not among them because of
    // its star, which PatientIdCarriesAStar covers.
    const Case cases[] = {{f.edPatientName.get(), Field::kPatientName},     {f.edPatientSex.get(), Field::kPatientSex},
                          {f.edStudyModality.get(), Field::kModality},      {f.edAccNumber.get(), Field::kAccessionNumber},
                          {f.edStudyRP.get(), Field::kReferringPhysician},  {f.edStudyUID.get(), Field::kStudyUid},
                          {f.edStudyDescription.get(), Field::kStudyDescription}, {f.edSeriesUID.get(), Field::kSeriesUid}};
    // The counter gives each edit a different text, " v0" to " v7", so two fields swapped by
    // mistake would show. The leading space has to be gone in the filter.
    int n = 0;
    // Three characters each: the sex entry takes no more.
    for (const Case& c : cases) c.edit->SetText(" v" + std::to_string(n++));
    TabFiltersContainer& filters = f.GetFilters();
    n = 0;
    for (const Case& c : cases) EXPECT_EQ(F(filters, c.field), "v" + std::to_string(n++)) << c.field;
    auto copy = filters.Clone();
    // Empties the edits first, so the texts checked below can only have come from SetFilters.
    f.Clear();
    f.SetFilters(*copy);
    n = 0;
    for (const Case& c : cases) EXPECT_EQ(c.edit->GetText(), "v" + std::to_string(n++)) << c.field;
}

TEST_F(FilterFrameTest, StudyDatesOnAFixedDay)
{
    struct Case {
        const char* what;
        platform::DateTimeValue today;
        bool month;
        // Used as the item index of the list. Index 0 stands for 0 days or months, so index 31 in
        // the day list means 31 days.
        int count;
        std::string from, to;
    };
    // The end is today and the start is today less the count. 31 days before 1 March 2024 is 30
    // January, since that February has 29 days. Months keep the day of the month where they can
    // and otherwise take the last day of the shorter month: 31 March 2023 less one month is 28
    // February, and 29 February 2024 less twelve is 28 February 2023.
    const Case cases[] = {
        {"0 days", Day(2024, 2, 29), false, 0, "29/02/2024", "29/02/2024"},
        {"31 days", Day(2024, 3, 1), false, 31, "30/01/2024", "01/03/2024"},
        {"12 months on 29 February", Day(2024, 2, 29), true, 12, "28/02/2023", "29/02/2024"},
        {"1 month on 31 March", Day(2023, 3, 31), true, 1, "28/02/2023", "31/03/2023"},
        {"3 months across the year", Day(2024, 1, 15), true, 3, "15/10/2023", "15/01/2024"},
        {"0 months", Day(2024, 7, 4), true, 0, "04/07/2024", "04/07/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTelmoraFiltersForm w;
        TabTelmoraFilterFrame& f = *w.GetFilterFrame();
        // Has to come before the click on the unit label, because Clear puts the unit back to
        // days.
        Fix(f, c.today);
        if (c.month) f.lblDayMonthClick();
        EXPECT_EQ(f.IsMonthUnit(), c.month);
        // Just one of the two lists is visible at a time. The window itself is not shown here, so
        // these checks read each list's own setting.
        EXPECT_EQ(f.cbMonth->IsVisible(), c.month);
        EXPECT_EQ(f.cbDay->IsVisible(), !c.month);
        EXPECT_EQ(f.lblDayMonth->GetText(), TabWidgetServices::Translate(c.month ? "month" : "days"));
        (c.month ? f.cbMonth : f.cbDay)->SetItemIndex(c.count);
        TabFiltersContainer& filters = f.GetFilters();
        EXPECT_EQ(F(filters, Field::kStudyDateFrom), c.from);
        EXPECT_EQ(F(filters, Field::kStudyDateTo), c.to);
    }
}

TEST_F(FilterFrameTest, ClearAndSetFilters)
{
    TTelmoraFiltersForm w;
    TabTelmoraFilterFrame& f = *w.GetFilterFrame();
    Fix(f, Day(2024, 2, 29));
    // Moves the text, unit, month count, verification and mode off their defaults, so that the
    // checks after Clear have something to catch.
    f.edPatientName->SetText("DOE");
    f.lblDayMonthClick();
    f.cbMonth->SetItemIndex(5);
    f.cbVerify->SetItemIndex(2);
    // Leaves period mode for the mode with two explicit dates; btMode2Click leads back.
    f.btMode1Click();
    f.Clear();
    EXPECT_TRUE(f.IsPeriodMode());
    EXPECT_FALSE(f.pnlMode2->IsVisible());
    EXPECT_FALSE(f.IsMonthUnit());
    EXPECT_EQ(f.cbDay->GetText(), "0");
    EXPECT_EQ(f.cbMonth->GetText(), "0");
    EXPECT_EQ(f.VerifyIndex(), 0);
    EXPECT_EQ(f.edPatientName->GetText(), "");
    // The range pickers are reset as well, although the frame is back in period mode. 300 months
    // are 25 years, and 1999 has no 29 February, so the start falls on the 28th.
    EXPECT_EQ(f.dtpDateEnd->GetDate(), Day(2024, 2, 29));
    EXPECT_EQ(f.dtpDateBegin->GetDate(), Day(1999, 2, 28));  // 300 months before, clamped

    TabFiltersContainer given;
    given.GetField(Field::kStudyDateFrom)->SetText("03/04/2020");
    given.GetField(Field::kStudyDateTo)->SetText("25/12/2021");
    given.GetField(Field::kVerify)->SetText("Notverified");
    // Explicit dates switch the frame to range mode. In period mode GetFilters would work the
    // dates out from today again, and 03/04/2020 to 25/12/2021 would be lost.
    f.SetFilters(given);
    EXPECT_FALSE(f.IsPeriodMode());
    EXPECT_TRUE(f.pnlMode2->IsVisible());
    EXPECT_EQ(f.dtpDateBegin->GetShownText(), "03/04/2020");
    EXPECT_EQ(f.dtpDateEnd->GetShownText(), "25/12/2021");
    // "Notverified" is the third entry of the list, hence index 2.
    EXPECT_EQ(f.VerifyIndex(), 2);
    TabFiltersContainer& back = f.GetFilters();
    EXPECT_EQ(F(back, Field::kStudyDateFrom), "03/04/2020");
    EXPECT_EQ(F(back, Field::kStudyDateTo), "25/12/2021");
    EXPECT_EQ(F(back, Field::kVerify), "Notverified");
    f.btMode2Click();
    EXPECT_TRUE(f.IsPeriodMode());
}

TEST_F(FilterFrameTest, StatusRule)
{
    struct Case {
        const char* what;
        std::function<void(TabTelmoraFilterFrame&)> act;
        bool cleared;
        // The values OnStatusChanged receives, in order. It reports changes of the status, not
        // actions: switching to months and back gives false and then true, while an action that
        // leaves the status alone gives nothing.
        std::vector<bool> events;
    };
    // What counts as a filter: a series UID alone does not, so the frame stays cleared and silent.
    // The month unit does count even with 0 months chosen, as does a verification choice.
    const Case cases[] = {
        {"nothing", [](TabTelmoraFilterFrame&) {}, true, {}},
        {"a name", [](TabTelmoraFilterFrame& f) { querytest::TypeText(f.edPatientName->Native(), "D"); }, false, {false}},
        {"a description", [](TabTelmoraFilterFrame& f) { querytest::TypeText(f.edStudyDescription->Native(), "x"); }, false, {false}},
        {"a series UID only", [](TabTelmoraFilterFrame& f) { querytest::TypeText(f.edSeriesUID->Native(), "1"); }, true, {}},
        {"month unit", [](TabTelmoraFilterFrame& f) { f.lblDayMonthClick(); }, false, {false}},
        {"month unit and back", [](TabTelmoraFilterFrame& f) { f.lblDayMonthClick(); f.lblDayMonthClick(); }, true, {false, true}},
        {"3 days",
         [](TabTelmoraFilterFrame& f) {
             // The index is set from code and the change handler is then called by hand, standing
             // in for a choice made by the user. Exactly one event may come out of the two steps.
             f.cbDay->SetItemIndex(3);
             f.cbDayChange();
         },
         false,
         {false}},
        {"verified only",
         [](TabTelmoraFilterFrame& f) {
             // The verification list is checked through the same handler as the day list.
             f.cbVerify->SetItemIndex(1);
             f.cbDayChange();
         },
         false,
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTelmoraFiltersForm w;
        TabTelmoraFilterFrame& f = *w.GetFilterFrame();
        std::vector<bool> events;
        // Attached before Clear, so that a needless report from Clear would be recorded.
        f.OnStatusChanged = [&events](bool cleared) { events.push_back(cleared); };
        f.Clear();
        EXPECT_TRUE(f.GetCleared());
        EXPECT_TRUE(events.empty());  // already cleared: no change to report
        w.Show();
        f.edPatientName->SetFocus();
        c.act(f);
        EXPECT_EQ(f.GetCleared(), c.cleared);
        EXPECT_EQ(events, c.events);
        w.Close();
    }
}

TEST_F(FilterFrameTest, EnterFromEveryKindOfEntryApplies)
{
    TTelmoraFiltersForm w;
    TabTelmoraFilterFrame& f = *w.GetFilterFrame();
    std::vector<std::string> applied;
    // Records the patient name of each filter applied, which shows both how often the handler ran
    // and that it got the current entries.
    w.OnApplyFilters = [&applied](TabFiltersContainer& c) { applied.push_back(c.GetField(Field::kPatientName)->GetText()); };
    w.Show();
    f.edPatientName->SetText("SMITH");
    const std::vector<platform::PlatformControl*> entries = {f.edPatientName.get(), f.edSeriesUID.get(), f.cbDay.get(),
                                                             f.cbVerify.get(), f.dtpDateBegin.get()};
    // Switches to range mode, the mode dtpDateBegin belongs to.
    f.btMode1Click();
    for (platform::PlatformControl* c : entries) {
        querytest::TypeKey(c->Native(), Qt::Key_Return);
        // Escape must not apply. The count below would be too high if it did.
        querytest::TypeKey(c->Native(), Qt::Key_Escape);
    }
    // One "SMITH" for each of the five controls: a control that ignores Enter makes the list
    // shorter, and one that applies twice makes it longer.
    EXPECT_EQ(applied, std::vector<std::string>(entries.size(), "SMITH"));
    f.btApply->Click();
    EXPECT_EQ(applied.size(), entries.size() + 1);
}

TEST_F(FilterFrameTest, ApplyWithNothingBoundKeepsTheEntries)
{
    TTelmoraFiltersForm w;
    TabTelmoraFilterFrame& f = *w.GetFilterFrame();
    f.edPatientName->SetText("DOE");
    f.edAccNumber->SetText("A1");
    // OnApplyFilters is left unset, so the button and Enter have to cope without a handler and
    // must not lose what was typed.
    f.btApply->Click();
    querytest::TypeKey(f.edPatientName->Native(), Qt::Key_Return);
    EXPECT_EQ(f.edPatientName->GetText(), "DOE");
    EXPECT_EQ(f.edAccNumber->GetText(), "A1");
    f.btClear->Click();
    EXPECT_EQ(f.edPatientName->GetText(), "");
}

TEST_F(FilterFrameTest, SeriesUidEdit)
{
    TTelmoraFiltersForm w;
    TabTelmoraFilterFrame& t = *w.GetFilterFrame();
    // In this frame the series UID edit stays enabled with or without a study UID, unlike in the
    // plain frame below.
    for (const char* uid : {"", "1.2.3"}) {
        t.edStudyUID->SetText(uid);
        t.edEditChange();
        EXPECT_TRUE(platform::PlatformIsEnabled(*t.edSeriesUID)) << uid;
    }
    TFiltersForm plain;
    TabFilterFrame& p = *plain.FGetFilterFrame();
    // With these arguments the verification list is hidden.
    EXPECT_EQ(p.Initialization(true, false), "");
    EXPECT_FALSE(p.cbVerify->IsVisible());
    struct Case {
        const char* uid;
        bool enabled;
    };
    // In the plain frame a series UID can be entered only while there is a study UID. The third
    // case empties the study UID again to show that the edit is also disabled again, and that the
    // label colour follows it both ways.
    for (const Case& c : {Case{"", false}, Case{"1.2", true}, Case{"", false}}) {
        p.edStudyUID->SetText(c.uid);
        p.edEditChange();
        EXPECT_EQ(platform::PlatformIsEnabled(*p.edSeriesUID), c.enabled) << c.uid;
        EXPECT_EQ(p.lblSeriesUID->GetFontColor(), c.enabled ? TabFilterFrame::kWhite : TabFilterFrame::kGrey);
    }
    // Disabling the interface reaches the patient name too, whose edit is turned off and whose
    // label goes grey.
    plain.FSetInterfaceEnable(false);
    EXPECT_FALSE(plain.FGetInterfaceEnable());
    EXPECT_FALSE(platform::PlatformIsEnabled(*p.edPatientName));
    EXPECT_EQ(p.lblPatientName->GetFontColor(), TabFilterFrame::kGrey);
    // Enabling the interface applies the study UID rule again instead of simply turning on each
    // edit.
    plain.FSetInterfaceEnable(true);
    EXPECT_TRUE(platform::PlatformIsEnabled(*p.cbDay));
    EXPECT_EQ(p.lblPatientName->GetFontColor(), TabFilterFrame::kWhite);
    EXPECT_FALSE(platform::PlatformIsEnabled(*p.edSeriesUID));  // the study UID is still empty
    EXPECT_EQ(p.lblSeriesUID->GetFontColor(), TabFilterFrame::kGrey);
}

TEST_F(FilterFrameTest, PlainWindowAppliesAndDrags)
{
    TFiltersForm w;
    TabFilterFrame& f = *w.FGetFilterFrame();
    EXPECT_EQ(f.lblDayMonth->GetText(), "days");
    EXPECT_EQ(f.cbVerify->GetItems(), (std::vector<std::string>{"All", "Verified", "Notverified"}));
    int applied = 0;
    w.OnApplyFilters = [&applied](TabFiltersContainer& c) {
        ++applied;
        // Checked inside the handler, as the container is only looked at while the call runs.
        EXPECT_EQ(c.GetField(Field::kModality)->GetText(), "CT");
    };
    f.edStudyModality->SetText("CT");
    querytest::TypeKey(f.edStudyModality->Native(), Qt::Key_Return);
    EXPECT_EQ(applied, 1);
    w.SetLeft(100);
    w.SetTop(100);
    // Moves reach the bar without a button held only with tracking on.
    platform::PlatformSetMouseTracking(*w.pnlClose, true);
    // Both the fake cursor and the position within the bar move by 20 across and 30 down, so a
    // window at 100, 100 must end at 120, 130. The cursor is set before each event so that the two
    // agree when the bar handles it.
    platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{130, 110});
    platform::PlatformSendMouse(*w.pnlClose, platform::PlatformMouseAction::Press, platform::PlatformButton::Left, 10, 10);
    // The bar is teal while the button is held and navy once it is released.
    EXPECT_EQ(w.pnlClose->GetColor(), TabCaptionDrag::kTeal);
    platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{150, 140});
    platform::PlatformSendMouse(*w.pnlClose, platform::PlatformMouseAction::Move, platform::PlatformButton::Left, 30, 40);
    platform::PlatformSendMouse(*w.pnlClose, platform::PlatformMouseAction::Release, platform::PlatformButton::Left, 30, 40);
    EXPECT_EQ(w.Left(), 120);
    EXPECT_EQ(w.Top(), 130);
    EXPECT_EQ(w.pnlClose->GetColor(), TabCaptionDrag::kNavy);
}

TEST_F(FilterFrameTest, ColoursByDepthStayThroughActivationAndDrag)
{
    // Packs red into the lowest byte, then green, then blue: rgb(21, 39, 64) is 0x402715.
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); };
    struct Case {
        std::int32_t depth;
        std::uint32_t labels, bar, text;
    };
    // Depths 24 and 32 share one set of colours, and 16 bits falls back to grey labels, a black
    // bar and white text.
    const Case cases[] = {
        {32, rgb(121, 172, 243), rgb(21, 39, 64), rgb(202, 221, 251)},
        {24, rgb(121, 172, 243), rgb(21, 39, 64), rgb(202, 221, 251)},
        {16, rgb(128, 128, 128), rgb(0, 0, 0), rgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // Set before the window is created, because the colours are already checked straight after
        // construction.
        platform::PlatformScreens::SetFakeDepth(c.depth);
        TTelmoraFiltersForm w;
        TabTelmoraFilterFrame& f = *w.GetFilterFrame();
        // Compares the same three colours at each stage. This matters most for the bar: in the
        // plain window it changes colour during a drag, here it must not.
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(w.pnlClose->GetColor(), c.bar);
            EXPECT_EQ(w.lbCaption->GetFontColor(), c.text);
            for (auto* l : {f.Label1.get(), f.Label2.get(), f.Label3.get()}) EXPECT_EQ(l->GetFontColor(), c.labels);
        };
        check("created");
        EXPECT_EQ(w.lbCaption->GetText(), "   " + TabWidgetServices::Translate("Filter_Settings"));
        w.Show();
        // The activation handlers are called directly, so each stage is reached whatever the
        // window system does with focus.
        w.FormActivate();
        check("activated");
        w.FormDeactivate();
        check("deactivated");
        w.SetLeft(200);
        w.SetTop(150);
        platform::PlatformSetMouseTracking(*w.pnlClose, true);
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{220, 155});
        platform::PlatformSendMouse(*w.pnlClose, platform::PlatformMouseAction::Press, platform::PlatformButton::Left, 5, 5);
        check("pressed");
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{260, 175});
        platform::PlatformSendMouse(*w.pnlClose, platform::PlatformMouseAction::Move, platform::PlatformButton::Left, 45, 25);
        check("dragged");
        platform::PlatformSendMouse(*w.pnlClose, platform::PlatformMouseAction::Release, platform::PlatformButton::Left, 45, 25);
        check("released");
        // Confirms that the drag really took place, so the unchanged colours mean something: the
        // cursor moved by 40 and 20, from 200, 150 to 240, 170.
        EXPECT_EQ(w.Left(), 240);
        EXPECT_EQ(w.Top(), 170);
        w.Close();
    }
}

// Language files that translate every key of the frame.
class FilterLanguageTest : public FilterFrameTest {
protected:
    void SetUp() override
    {
        FilterFrameTest::SetUp();
        // Read after the base SetUp, so TearDown puts back whatever was in force once the fixture
        // was ready.
        FSaved = TabWidgetServices::GetLanguages();
    }
    void TearDown() override
    {
        // TabWidgetServices was given a plain pointer to FLanguages. It has to be pointed
        // elsewhere before that member is destroyed with the test object.
        TabWidgetServices::SetLanguages(FSaved);
        FilterFrameTest::TearDown();
    }
    // Writes a language file with one element per key, loads it and makes it the current language.
    // Keys and texts go in unescaped, so keys must be valid element names and texts must hold no
    // markup characters. Windows built afterwards show these texts.
    void UseLanguage(const std::string& name, const std::map<std::string, std::string>& texts)
    {
        std::filesystem::create_directories(FDir / "Languages");
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n";
        for (const auto& [key, text] : texts) xml += "  <" + key + ">" + text + "</" + key + ">\n";
        xml += "</strings>\n";
        querytest::WriteAll(FDir / "Languages" / (name + ".xml"), xml);
        // When a test switches languages in a loop, the lines below free the TvsLanguages of the
        // round before, so the services are first pointed back to the saved one.
        TabWidgetServices::SetLanguages(FSaved);
        FReader = platform::CreateXmlChildTextReader();
        FLanguages = std::make_unique<TvsLanguages>(name, *FReader, FDir.string());
        ASSERT_FALSE(FLanguages->Failed());
        TabWidgetServices::SetLanguages(FLanguages.get());
    }
    // Not owned; kept only to be handed back.
    const TvsLanguages* FSaved = nullptr;
    // Declared before FLanguages and therefore destroyed after it, because TvsLanguages is given a
    // reference to this reader.
    std::unique_ptr<platform::XmlChildTextReader> FReader;
    std::unique_ptr<TvsLanguages> FLanguages;
};

TEST_F(FilterLanguageTest, VerificationTravelsAsItsKey)
{
    struct Case {
        const char* language;
        std::array<std::string, 3> entries;
        std::string days;
    };
    // The entries stand in the order all, verified, not verified. The "Pseudo" language puts
    // brackets round each key, so a text shown without them would not have come from the language
    // file.
    const Case cases[] = {
        {"Russian", {"\xD0\x92\xD1\x81\xD0\xB5", "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xBE",
                     "\xD0\x9D\xD0\xB5 \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xBE"},
         "\xD0\xB4\xD0\xBD\xD0\xB5\xD0\xB9"},
        {"Hebrew", {"\xD7\x94\xD7\x9B\xD7\x9C", "\xD7\x9E\xD7\x90\xD7\x95\xD7\x9E\xD7\xAA", "\xD7\x9C\xD7\x90 \xD7\x9E\xD7\x90\xD7\x95\xD7\x9E\xD7\xAA"},
         "\xD7\x99\xD7\x9E\xD7\x99\xD7\x9D"},
        {"Pseudo", {"[[All]]", "[[Verified]]", "[[Notverified]]"}, "[[days]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        UseLanguage(c.language, {{"All", c.entries[0]},
                                 {"Verified", c.entries[1]},
                                 {"Notverified", c.entries[2]},
                                 {"days", c.days},
                                 {"month", "[[month]]"},
                                 {"Filter_Settings", "[[Filter_Settings]]"},
                                 {"Name", "[[Name]]"}});
        // Built inside the loop and after UseLanguage, since the list entries and labels are
        // checked right after construction.
        TTelmoraFiltersForm w;
        TabTelmoraFilterFrame& f = *w.GetFilterFrame();
        EXPECT_EQ(f.cbVerify->GetItems(), std::vector<std::string>(c.entries.begin(), c.entries.end()));
        EXPECT_EQ(f.lblPatientName->GetText(), "[[Name]]");
        EXPECT_EQ(f.lblDayMonth->GetText(), c.days);
        // The filter must carry these keys whatever the list shows: with "Pseudo", index 1 shows
        // "[[Verified]]" but the field holds "Verified". A filter made under one language
        // therefore still works under another.
        const char* keys[] = {"All", "Verified", "Notverified"};
        for (int i = 0; i < 3; ++i) {
            f.cbVerify->SetItemIndex(i);
            TabFiltersContainer& filters = f.GetFilters();
            EXPECT_EQ(F(filters, Field::kVerify), keys[i]);
            auto copy = filters.Clone();
            // Puts the list back to index 0, so for the other two indexes the choice has to come
            // from the key in the clone.
            f.Clear();
            f.SetFilters(*copy);
            EXPECT_EQ(f.VerifyIndex(), i);
            EXPECT_EQ(f.cbVerify->GetText(), c.entries[std::size_t(i)]);
        }
        // The unit is held apart from its label: IsMonthUnit must turn true although the label
        // reads "[[month]]" and not "month".
        f.lblDayMonthClick();
        EXPECT_EQ(f.lblDayMonth->GetText(), "[[month]]");
        EXPECT_TRUE(f.IsMonthUnit());
        f.lblDayMonthClick();
        EXPECT_EQ(f.lblDayMonth->GetText(), c.days);
    }
}

TEST_F(FilterLanguageTest, TypedHebrewNameReachesTheFilterInTheCodePage)
{
    // The expected bytes below exist only in this code page, so the test stops if it cannot be
    // set.
    ASSERT_TRUE(platform::SetAnsiCodePage("CP1255"));
    TTelmoraFiltersForm w;
    TabTelmoraFilterFrame& f = *w.GetFilterFrame();
    w.Show();
    f.edPatientName->SetFocus();
    querytest::TypeText(f.edPatientName->Native(), "\xD7\xA9\xD7\xA8\xD7\x94");  // Hebrew "Sara"
    // The edit works in UTF-8 and the filter field in the ANSI code page: the six bytes typed
    // become three, D7 A9 turning into F9.
    EXPECT_EQ(F(f.GetFilters(), Field::kPatientName), "\xF9\xF8\xE4");
    auto copy = f.GetFilters().Clone();
    f.Clear();
    f.SetFilters(*copy);
    // SetFilters converts the other way, so the edit holds the UTF-8 text again and not the raw
    // code page bytes.
    EXPECT_EQ(f.edPatientName->GetText(), "\xD7\xA9\xD7\xA8\xD7\x94");
}

}  // namespace
