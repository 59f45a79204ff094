// The patient-list window with its tab frame and tab managers, driven as the
// source manager drives it: a fake source side records every event the window
// fires and answers queries by request id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/canvas/TabFullScreenForm.h"
#include "platform/DateTime.h"
#include "platform/ProcessExit.h"
#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformScreens.h"
#include "records/FakeClock.h"
#include "records/patients/TabPatientList.h"
#include "ui/patientlist/TabListDialogs.h"
#include "ui/query/dialogs/TabMediumQuestion.h"
#include "ui/sourcelist/TSourceDicomFileUIForm.h"
#include "widgets/TabInfoPanelKinds.h"
#include "widgets/TabWidgetServices.h"

namespace {

namespace fs = std::filesystem;
using SeriesList = TiaPatientListWindow::SeriesList;

// The success flag of TryEncodeDate is dropped here, so a caller must pass a real calendar date.
platform::DateTimeValue Day(int year, int month, int day)
{
    platform::DateTimeValue v = 0;
    platform::TryEncodeDate(year, month, day, v);
    return v;
}

// One series: number, UID, modality.
struct SeriesSpec {
    const char* number;
    const char* uid;
};
// One patient with one study.
struct PatientSpec {
    const char* id;
    const char* name;
    const char* studyUid;
    std::vector<SeriesSpec> series;
};

// Builds the node tree bottom up, each level moved into its parent, so the returned list owns
// everything. The order of the specs is kept as given: a test can hand in patients and series
// unsorted and then see what order the tab gives them.
std::unique_ptr<TabPatientList> MakeList(const std::vector<PatientSpec>& patients)
{
    auto list = std::make_unique<TabPatientList>();
    for (const PatientSpec& p : patients) {
        auto patient = std::make_unique<TabPatientContainerNode>();
        // Patients carry the id in field 0 and the name in field 1, and Tree prints the latter.
        patient->SetField(0, p.id);
        patient->SetField(1, p.name);
        auto study = std::make_unique<TabStudyContainerNode>();
        // Field 1 is the UID on studies and series alike, but the name on a patient.
        study->SetField(1, p.studyUid);
        study->SetField(4, "CT");
        for (const SeriesSpec& s : p.series) {
            auto series = std::make_unique<TabSeriesContainerNode>(3);
            // The number goes in as text, so "10" comes before "2" unless the code under test
            // compares the numbers by value.
            series->SetField(0, s.number);
            series->SetField(1, s.uid);
            // Field 4 of a series is its modality. A test that needs another one than CT
            // overwrites it after building the list.
            series->SetField(4, "CT");
            study->AddSeries(std::move(series));
        }
        patient->AddStudy(std::move(study));
        list->FPatients.push_back(std::move(patient));
    }
    return list;
}

// "name: uid uid | name: uid" of a list, in its order.
std::string Tree(const TabPatientList& list)
{
    // Studies are run together under their patient. A patient ADAMS with series 1.1.1 and a
    // patient ZED with 1.2.2 and 1.2.10 give "ADAMS: 1.1.1 | ZED: 1.2.2 1.2.10", and an empty list
    // gives an empty string.
    std::string out;
    for (const auto& p : list.FPatients) {
        // The text is empty only before the first patient, since each one adds at least its colon,
        // so the separator never leads.
        if (!out.empty()) out += " | ";
        out += p->GetField(1) + ":";
        for (const auto& st : p->FStudies)
            for (const auto& s : st->FSeriesList) out += " " + s->GetField(1);
    }
    return out;
}

// Copies the UIDs out as strings. The records made from them stay valid when the tab later
// destroys the nodes, as happens right after an edit or a delete.
std::vector<std::string> Uids(const SeriesList& series)
{
    std::vector<std::string> uids;
    for (const TabSeriesContainerNode* s : series) uids.push_back(s->GetField(1));
    return uids;
}

// Answers at once without opening a dialog, so no test waits for a user: the access level is 0 and
// an edit is reported as not made.
class StandInDialogs : public TabListDialogs {
public:
    std::int32_t AskAccessLevel(std::int32_t, std::int32_t) override { return 0; }
    bool EditSeries(TabEditContainer&) override { return false; }
};

// Each test gets a new window whose timers run on a fake clock and whose events land in the
// vectors below. Time passes only through clock.Advance, so a test can check the state one
// millisecond before and exactly at a deadline.
class PatientListWindowTest : public ::testing::Test {
protected:
    // One fired query. The two dates are copied as text in the form day/month/year, because the
    // filter is only lent to the handler.
    struct QuerySent {
        std::uint32_t requestId;
        std::uint32_t clientId;
        std::string from, to;
        // Fake clock time in milliseconds at which the query was fired, used to measure the
        // distance between resends.
        std::int64_t at;
    };
    // One view request. The two enabled flags are read inside the handler, since the window
    // restores both controls before the request returns.
    struct ViewSent {
        std::vector<std::string> uids;
        std::int32_t viewport;
        bool mpr;
        bool tabsEnabled, buttonsEnabled;
    };
    // Edits and deletes share this record, so their order among each other is kept too.
    struct ChangeSent {
        std::vector<std::string> uids;
        std::string name;  // the edit's patient name; empty for a delete
        std::uint32_t requestId, clientId;
        std::string from;
    };
    struct Box {
        std::string caption, text;
        platform::PlatformMessageIcon icon;
    };

    void SetUp() override
    {
        // Installed before the window is built, so that timers made by the window or its tabs come
        // from the fake clock.
        TabWidgetServices::SetTimerFactory([this] { return clock.NewTimer(); });
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 1024}});
        // The point lies outside the only monitor, so no widget is under the cursor, whatever the
        // real mouse does.
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{-10, -10});
        // Message boxes are recorded instead of shown; a real one would block the test in its own
        // event loop.
        platform::PlatformDialogs::SetMessageResponder(
            [this](const std::string& c, const std::string& t, platform::PlatformMessageIcon i) {
                boxes.push_back({c, t, i});
            });
        // Only the code is recorded, so the test process lives on when the watchdog ends the
        // program.
        platform::SetExitHandler([this](int code) { exits.push_back(code); });
        // The interval is static and thus shared by all tests in the process, which is why
        // TearDown puts the normal value back.
        TabPatientListManager::SetWatchdogInterval(kWatchdog);
        // A folder that does not exist keeps display settings of the machine out of the test.
        area.LoadFrom("/nonexistent");
        // The window is given a pointer to the area, so area is declared before it and outlives
        // it.
        window = std::make_unique<TSourceDicomFileUIForm>(&area);
        frame().SetDialogs(&dialogs);
        // Fixes today at 14/12/2026. The expected "to" dates, and the "from" date of the remote
        // tabs, follow from this value, so it must be set before a tab is created.
        frame().FToday = [] { return Day(2026, 12, 14); };
        window->OnQuery = [this](std::uint32_t r, const TabFiltersContainer& f, std::uint32_t c) {
            queries.push_back({r, c, f.GetField(TabFiltersContainer::kStudyDateFrom)->GetText(),
                               f.GetField(TabFiltersContainer::kStudyDateTo)->GetText(), clock.Now()});
        };
        window->OnClose = [this] { ++closes; };
        // The frame is asked for its state here, in the middle of the request, as this is the only
        // moment at which the controls are disabled.
        window->OnSendToView = [this](const SeriesList& l, std::int32_t v, bool mpr) {
            views.push_back({Uids(l), v, mpr, frame().FPageControl->IsEnabled(),
                             platform::IsControlEnabled(*frame().pnlButton)});
        };
        window->OnEdit = [this](const SeriesList& l, const TabEditContainer& e, const TabFiltersContainer& f,
                                std::uint32_t r, std::uint32_t c) {
            changes.push_back({Uids(l), *e.FieldByIndex(TabEditContainer::kPatientName), r, c,
                               f.GetField(TabFiltersContainer::kStudyDateFrom)->GetText()});
        };
        // A delete has no texts, so the empty name is what tells it from an edit in the shared
        // vector.
        window->OnDelete = [this](const SeriesList& l, const TabFiltersContainer& f, std::uint32_t r,
                                  std::uint32_t c) {
            changes.push_back({Uids(l), "", r, c, f.GetField(TabFiltersContainer::kStudyDateFrom)->GetText()});
        };
        window->OnSendToBurn = [this](const SeriesList& l, std::int32_t kind) { burns.emplace_back(Uids(l), kind); };
    }
    void TearDown() override
    {
        // The window goes first, while the clock, the dialogs and the record vectors still exist.
        // The vectors are declared after it, so plain member destruction would take them away
        // before the window whose handlers write to them.
        window.reset();
        TabPatientListManager::SetWatchdogInterval(TabTimeOutTimer::kIntervalMs);
        // The exit, message and timer hooks are global and hold this fixture's address, so each is
        // cleared before the fixture is gone.
        platform::SetExitHandler({});
        platform::PlatformDialogs::SetMessageResponder(nullptr);
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        TabWidgetServices::SetTimerFactory(nullptr);
    }

    TPreselectFrame& frame() { return window->GetFrame(); }
    // The index must be below TabCount. It is the position of the tab, not its client id, and
    // positions move down when an earlier tab is removed.
    TabPatientListManager& tab(int i) { return *frame().Manager(i); }
    // Reply of the source to the tab's current query.
    void Answer(int i, const TabPatientList& list) { window->AddPatientList(tab(i).GetRequestId(), list); }
    // Counts the rows the viewer shows, which need not equal the number of series. Tests therefore
    // compare it with an earlier count, a lower bound or zero.
    std::size_t Rows(int i) { return tab(i).GetViewer().GetList().GetContainer().GetRows().size(); }
    // The pointer belongs to the tab's list and dies with it, so it is fetched anew for each use
    // after a reply, an edit or a delete. On an empty list at() throws.
    TabSeriesContainerNode* FirstSeries(int i)
    {
        return tab(i).GetPatientList().FPatients.at(0)->FStudies.at(0)->FSeriesList.at(0).get();
    }

    // Milliseconds. Short, yet well above the 20 ms delay of a deferred query, so the two timings
    // cannot be confused.
    static constexpr std::int32_t kWatchdog = 100;
    FakeClock clock;
    TabFullScreenForm area;
    StandInDialogs dialogs;
    std::unique_ptr<TSourceDicomFileUIForm> window;
    std::vector<QuerySent> queries;
    std::vector<ViewSent> views;
    std::vector<ChangeSent> changes;
    std::vector<std::pair<std::vector<std::string>, std::int32_t>> burns;
    std::vector<Box> boxes;
    std::vector<int> exits;
    int closes = 0;
};

TEST_F(PatientListWindowTest, EveryCreatorMakesATabOfItsKindWithItsDates)
{
    // A pointer to member lets one loop drive the six creators that share a signature. The seventh
    // takes a user and a password as well and is called on its own after the loop.
    struct Case {
        const char* what;
        void (TSourceDicomFileUIForm::*create)(const std::string&, const std::string&, std::uint32_t);
        std::int32_t kind;
        // Local and CD tabs start at 24/12/1986, while the remote archive starts at today and so
        // covers a single day.
        const char* from;
    };
    const Case cases[] = {
        {"current folder", &TSourceDicomFileUIForm::CreateOrveNixCurrentLocalTab, 0, "24/12/1986"},
        {"CD", &TSourceDicomFileUIForm::CreateOrveNixCDTab, 0, "24/12/1986"},
        {"local database", &TSourceDicomFileUIForm::CreateOrveNixLocalDBTab, 0, "24/12/1986"},
        {"remote archive", &TSourceDicomFileUIForm::CreateOrveNixRemoteDBTab, 0, "14/12/2026"},
        {"WC CD", &TSourceDicomFileUIForm::CreateWCOrveNixCDTab, 1, "24/12/1986"},
        {"WC local database", &TSourceDicomFileUIForm::CreateWCLocalDBTab, 3, "24/12/1986"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tabs are appended, so the count before the call is the index of the new one.
        const std::int32_t index = frame().TabCount();
        ((*window).*c.create)(c.what, std::string("/src/") + c.what, 40u + std::uint32_t(index));
        // Fatal on failure, because the lines below index the new tab.
        ASSERT_EQ(frame().TabCount(), index + 1);
        EXPECT_EQ(frame().FPageControl->PageCaption(index), c.what);
        EXPECT_EQ(frame().FPageControl->PageHint(index), std::string("/src/") + c.what);
        EXPECT_EQ(frame().FPageControl->GetActivePageIndex(), index);  // the new tab is the active page
        EXPECT_EQ(tab(index).GetButtonKind(), c.kind);
        EXPECT_EQ(tab(index).GetViewer().GetKind(), c.kind);
        EXPECT_EQ(tab(index).GetClientId(), 40u + std::uint32_t(index));
        EXPECT_EQ(tab(index).GetFilter().GetField(TabFiltersContainer::kStudyDateFrom)->GetText(), c.from);
        EXPECT_EQ(tab(index).GetFilter().GetField(TabFiltersContainer::kStudyDateTo)->GetText(), "14/12/2026");
    }
    window->CreateWCRemoteDBTab("WC remote", "", 99, "alice", "secret");
    // Index 6, after the six tabs of the table.
    EXPECT_EQ(tab(6).GetButtonKind(), 2);
    EXPECT_EQ(tab(6).GetFilter().GetField(TabFiltersContainer::kStudyDateFrom)->GetText(), "14/12/2026");

    // Every tab has its own request id, none 0, though made within one tick.
    for (int i = 0; i < frame().TabCount(); ++i) {
        // Id 0 is kept free: a reply carrying it must reach no tab.
        EXPECT_NE(tab(i).GetRequestId(), 0u);
        for (int j = 0; j < i; ++j) EXPECT_NE(tab(i).GetRequestId(), tab(j).GetRequestId());
    }
    EXPECT_TRUE(queries.empty());  // creating a tab queries nothing
}

TEST_F(PatientListWindowTest, DefaultLoadingQueriesEveryTabOnceAndShowsTheFirstTabsFilters)
{
    // The result is the number of tabs that will query, here none.
    EXPECT_EQ(window->DefaultLoading(), 0);
    clock.Advance(1000);
    EXPECT_TRUE(queries.empty());

    window->CreateOrveNixLocalDBTab("Local DB", "/db/LocalDB.ini", 7);
    window->CreateOrveNixRemoteDBTab("Remote DB", "", 9);
    // The tab created last is active at this point, so the move to page 0 below is the work of
    // DefaultLoading.
    ASSERT_EQ(frame().FPageControl->GetActivePageIndex(), 1);
    EXPECT_EQ(window->DefaultLoading(), 2);
    EXPECT_EQ(frame().FPageControl->GetActivePageIndex(), 0);
    EXPECT_TRUE(queries.empty());  // from each tab's own 20 ms timer
    // Steps of 19 and 1 pin the delay to exactly 20 ms.
    clock.Advance(19);
    EXPECT_TRUE(queries.empty());
    clock.Advance(1);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].clientId, 7u);
    EXPECT_EQ(queries[0].requestId, tab(0).GetRequestId());
    EXPECT_EQ(queries[0].from, "24/12/1986");
    EXPECT_EQ(queries[1].clientId, 9u);
    EXPECT_EQ(queries[1].requestId, tab(1).GetRequestId());
    EXPECT_EQ(queries[1].from, "14/12/2026");
    EXPECT_EQ(queries[1].to, "14/12/2026");
    EXPECT_NE(queries[0].requestId, queries[1].requestId);
    // This is 600 watchdog intervals of 100 ms. Had the first queries been watched, resends and an
    // error box would have shown up long before.
    clock.Advance(60000);  // first queries are not watched
    EXPECT_EQ(queries.size(), 2u);
    EXPECT_TRUE(boxes.empty());

    // The filter window shows the first tab's filters and applies to it.
    TTelmoraFiltersForm& filters = frame().GetFiltersForm();
    EXPECT_EQ(filters.GetFilterFrame()->GetFilters().GetField(TabFiltersContainer::kStudyDateFrom)->GetText(),
              "24/12/1986");
    // Apply queries at once: the third query is there without any advance of the clock.
    filters.Apply();
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries[2].clientId, 7u);
    EXPECT_EQ(queries[2].from, "24/12/1986");

    // The user's change of page binds the window to the page's tab.
    frame().FPageControl->UserSelect(1);
    // Exactly one tab is bound at a time. If the old one stayed active, Apply would go to the
    // wrong source.
    EXPECT_FALSE(tab(0).IsActive());
    EXPECT_TRUE(tab(1).IsActive());
    EXPECT_EQ(filters.GetFilterFrame()->GetFilters().GetField(TabFiltersContainer::kStudyDateFrom)->GetText(),
              "14/12/2026");
    filters.Apply();
    EXPECT_EQ(queries.back().clientId, 9u);
}

TEST_F(PatientListWindowTest, RepliesReachOnlyTheTabOfTheirIdAndMergeSorted)
{
    window->CreateOrveNixLocalDBTab("Local DB", "/db", 1);
    window->CreateOrveNixRemoteDBTab("Remote DB", "", 2);
    window->DefaultLoading();
    clock.Advance(20);
    // Patients and series are both out of order, and 10 stands before 2, so sorting by text
    // instead of by number would show.
    const auto first = MakeList({{"P2", "ZED", "1.2", {{"10", "1.2.10"}, {"2", "1.2.2"}}},
                                 {"P1", "ADAMS", "1.1", {{"1", "1.1.1"}}}});
    // Repeats series 1.2.2 of the same patient and study and adds one series and one patient,
    // which covers merging on each level.
    const auto second = MakeList({{"P2", "ZED", "1.2", {{"3", "1.2.3"}, {"2", "1.2.2"}}},
                                  {"P3", "MILLER", "1.3", {{"5", "1.3.5"}}}});

    // Another tab's id, no tab's id, the id of no request: nothing changes.
    const std::uint32_t unknown = tab(0).GetRequestId() + tab(1).GetRequestId() + 1000;
    // With no matching id the call returns the count of open tabs, 2 here, so a non-zero result
    // does not mean that a tab took the list.
    EXPECT_EQ(window->AddPatientList(unknown, *first), 2);
    EXPECT_EQ(window->AddPatientList(0, *first), 2);
    EXPECT_EQ(Tree(tab(0).GetPatientList()), "");
    EXPECT_EQ(Tree(tab(1).GetPatientList()), "");
    Answer(1, *first);
    EXPECT_EQ(Tree(tab(0).GetPatientList()), "");
    EXPECT_EQ(Tree(tab(1).GetPatientList()), "ADAMS: 1.1.1 | ZED: 1.2.2 1.2.10");

    // Two archives answer one query: one list, patients by name, series by number.
    Answer(1, *second);
    // Series 2 came in both replies and is held once, 3 falls between 2 and 10, and MILLER falls
    // between ADAMS and ZED.
    EXPECT_EQ(Tree(tab(1).GetPatientList()), "ADAMS: 1.1.1 | MILLER: 1.3.5 | ZED: 1.2.2 1.2.3 1.2.10");
    EXPECT_GE(Rows(1), 3u);  // the rows of the merged list
    EXPECT_EQ(Tree(*first), "ZED: 1.2.10 1.2.2 | ADAMS: 1.1.1");  // the reply stays the caller's
    EXPECT_EQ(Tree(tab(0).GetPatientList()), "");

    // A query of the tab takes a new id: replies to the old one are dropped.
    const std::uint32_t old = tab(1).GetRequestId();
    // Refresh works on the active page, so tab 1 has to be selected first.
    frame().FPageControl->UserSelect(1);
    frame().Refresh();
    // Refresh goes through the same 20 ms timer as the first query, and the new id is checked only
    // after it has run.
    clock.Advance(20);
    EXPECT_NE(tab(1).GetRequestId(), old);
    EXPECT_EQ(queries.back().requestId, tab(1).GetRequestId());
    const auto late = MakeList({{"P9", "LATE", "9.9", {{"1", "9.9.1"}}}});
    window->AddPatientList(old, *late);
    // The list shown before stays in place while the refreshed query waits for its answer; the
    // late reply neither replaces it nor adds to it.
    EXPECT_EQ(Tree(tab(1).GetPatientList()), "ADAMS: 1.1.1 | MILLER: 1.3.5 | ZED: 1.2.2 1.2.3 1.2.10");
}

// A source's notice shows in its own tab's list place, and goes when that
// tab queries again.
TEST_F(PatientListWindowTest, AListNoticeStaysInItsTabUntilTheTabQueriesAgain)
{
    window->CreateOrveNixCDTab("CD-ROM", "/cd/", 1);
    window->CreateOrveNixLocalDBTab("Local DB", "/db", 2);
    window->DefaultLoading();
    clock.Advance(20);
    const std::string text = "The DICOMDIR of this folder does not open:\n/cd/dicomdir";
    // The sum equals one of the ids only if the other id plus 1000 wraps round to 0, so in
    // practice it names no tab.
    window->ShowListNotice(tab(1).GetRequestId() + tab(0).GetRequestId() + 1000, text);
    EXPECT_EQ(tab(0).GetUIFrame().Notice(), "");
    window->ShowListNotice(tab(0).GetRequestId(), text);
    EXPECT_EQ(tab(0).GetUIFrame().Notice(), text);
    EXPECT_EQ(tab(1).GetUIFrame().Notice(), "");

    // Another tab's query leaves it; the tab's own takes it away.
    frame().FPageControl->UserSelect(1);
    // Queries tab 1 alone, which is why the notice in tab 0 has to survive it.
    frame().Refresh();
    clock.Advance(20);
    EXPECT_EQ(tab(0).GetUIFrame().Notice(), text);
    frame().FPageControl->UserSelect(0);
    frame().Refresh();
    clock.Advance(20);
    EXPECT_EQ(tab(0).GetUIFrame().Notice(), "");
}

TEST_F(PatientListWindowTest, TabsFoundByPathAndRemovedByClient)
{
    window->CreateOrveNixLocalDBTab("Local DB", "/db/LocalDB.ini", 3);
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom/", 5);
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom1/", 6);
    // The result is the client id of the tab, not its index: this tab is at index 1 and has client
    // 5.
    EXPECT_EQ(window->SearchByPath("/media/cdrom/"), 5);
    // The two CD paths differ by one character, so the match has to be on the whole path.
    EXPECT_EQ(window->SearchByPath("/media/cdrom1/"), 6);
    EXPECT_EQ(window->SearchByPath("/media/cdrom2/"), -1);
    // An empty path finds nothing.
    EXPECT_EQ(window->SearchByPath(""), -1);

    // The argument is a client id, in spite of the method's name. No tab has 77, so nothing is
    // removed.
    window->DeleteByIndex(77);
    EXPECT_EQ(frame().TabCount(), 3);
    // A tab removed before its first query's timer sends nothing.
    window->DefaultLoading();
    // Client 6 goes between the start of its 20 ms timer and the time it would fire, so a timer
    // outliving its tab would add a third query.
    window->DeleteByIndex(6);
    clock.Advance(20);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].clientId, 3u);
    EXPECT_EQ(queries[1].clientId, 5u);
    queries.clear();
    // A client id can be used again once its tab is gone. This tab gets no DefaultLoading and
    // therefore sends nothing.
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom1/", 6);
    // Takes out the middle one of three, so client 6 moves from index 2 to 1 and pages and
    // managers must move together.
    window->DeleteByIndex(5);
    ASSERT_EQ(frame().TabCount(), 2);
    EXPECT_EQ(frame().FPageControl->PageCount(), 2);
    EXPECT_EQ(window->SearchByPath("/media/cdrom/"), -1);
    EXPECT_EQ(tab(0).GetClientId(), 3u);
    EXPECT_EQ(tab(1).GetClientId(), 6u);

    // The CD's tab goes; Refresh then queries the active tab, and nothing
    // once no tab is left.
    window->DeleteByIndex(6);
    window->Refresh();
    clock.Advance(20);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].clientId, 3u);
    window->DeleteByIndex(3);
    EXPECT_EQ(frame().TabCount(), 0);
    window->Refresh();
    // Called directly with no tab left. Both handlers must return without reaching for an active
    // manager.
    frame().FButtonRefreshClick();
    frame().FPageControlChanging();
    clock.Advance(100);
    EXPECT_EQ(queries.size(), 1u);
    // No tab is open, so the count returned is 0.
    EXPECT_EQ(window->AddPatientList(1, *MakeList({})), 0);
}

TEST_F(PatientListWindowTest, ButtonsRefreshHiddenFindOpensFiltersCloseFires)
{
    EXPECT_FALSE(frame().FButtonRefresh->IsVisible());
    window->CreateOrveNixCurrentLocalTab("Current Local", "/data/", 1);
    EXPECT_FALSE(frame().FButtonRefresh->IsVisible());
    EXPECT_TRUE(frame().FButtonFind->IsVisible());
    window->DefaultLoading();
    clock.Advance(20);
    ASSERT_EQ(queries.size(), 1u);
    // Activating a tab sets up the buttons again, and Refresh must remain hidden after that as
    // well.
    frame().SetFirstActive();
    EXPECT_FALSE(frame().FButtonRefresh->IsVisible());
    EXPECT_TRUE(frame().FButtonFind->IsVisible());
    EXPECT_EQ(frame().FButtonFind->GetCaption(), TabWidgetServices::Translate("Find"));
    EXPECT_EQ(frame().FButtonFind->GetHint(), TabWidgetServices::Translate("Open_Filter_Settings"));

    EXPECT_FALSE(frame().GetFiltersForm().IsVisible());
    frame().FButtonFind->Click();
    EXPECT_TRUE(frame().GetFiltersForm().IsVisible());
    frame().FButtonClose->Click();
    // The button only fires the event. The window itself remains usable, as the Apply below shows.
    EXPECT_EQ(closes, 1);

    // Applying closes the filter window and sends a watched query.
    frame().GetFiltersForm().Apply();
    EXPECT_FALSE(frame().GetFiltersForm().IsVisible());
    EXPECT_EQ(queries.size(), 2u);
    // A query from the filter window arms the watchdog, unlike the first one sent by
    // DefaultLoading.
    EXPECT_TRUE(tab(0).IsWatchdogArmed());
}

TEST_F(PatientListWindowTest, EditAndDeleteEmptyTheListUntilTheNextReply)
{
    window->CreateWCLocalDBTab("Local DB", "/db/LocalDB.ini", 4);
    window->DefaultLoading();
    clock.Advance(20);
    const auto reply = MakeList({{"P1", "ADAMS", "1.1", {{"1", "1.1.1"}, {"2", "1.1.2"}}}});
    Answer(0, *reply);
    // Kept to compare with the count after the edited tree arrives, which has the same shape and
    // so must give the same rows.
    const std::size_t shown = Rows(0);
    ASSERT_GT(shown, 0u);

    TabEditContainer texts;
    *texts.FieldByIndex(TabEditContainer::kPatientName) = "BAKER";
    // Fires the viewer's event directly with finished texts, so no edit dialog takes part.
    tab(0).GetViewer().OnEdit(SeriesList{FirstSeries(0)}, texts);
    ASSERT_EQ(changes.size(), 1u);
    // The handler still saw the series: the list is emptied only after the source has taken the
    // edit.
    EXPECT_EQ(changes[0].uids, std::vector<std::string>{"1.1.1"});
    EXPECT_EQ(changes[0].name, "BAKER");
    EXPECT_EQ(changes[0].requestId, tab(0).GetRequestId());
    EXPECT_EQ(changes[0].clientId, 4u);
    EXPECT_EQ(changes[0].from, "24/12/1986");
    // The old tree no longer matches the source, so both the data and the rows go until the source
    // answers.
    EXPECT_TRUE(tab(0).GetPatientList().FPatients.empty());
    EXPECT_EQ(Rows(0), 0u);

    // The source answers the edit under the same id with the changed tree.
    const auto edited = MakeList({{"P1", "BAKER", "1.1", {{"1", "1.1.1"}, {"2", "1.1.2"}}}});
    // An edit keeps the request id, unlike a query, and so this answer is accepted.
    Answer(0, *edited);
    EXPECT_EQ(Tree(tab(0).GetPatientList()), "BAKER: 1.1.1 1.1.2");
    EXPECT_EQ(Rows(0), shown);

    // Fetches the series again, since the nodes of the list before the edit no longer exist.
    tab(0).GetViewer().OnDelete(SeriesList{FirstSeries(0)});
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].uids, std::vector<std::string>{"1.1.1"});
    EXPECT_EQ(changes[1].name, "");
    EXPECT_EQ(changes[1].requestId, tab(0).GetRequestId());
    EXPECT_EQ(Rows(0), 0u);
    const auto remaining = MakeList({{"P1", "BAKER", "1.1", {{"2", "1.1.2"}}}});
    Answer(0, *remaining);
    EXPECT_EQ(Tree(tab(0).GetPatientList()), "BAKER: 1.1.2");

    // Burning carries the tab's button kind.
    tab(0).GetViewer().OnSendToBurn(SeriesList{FirstSeries(0)});
    ASSERT_EQ(burns.size(), 1u);
    // Kind 3 is that of the WC local database tab created at the start.
    EXPECT_EQ(burns[0].second, 3);
}

// The source may take an edit or a delete in an event loop of its own (its
// network wait, a box asking for its disk) in which the tab is closed: the
// tab is destroyed there, and its list is not touched afterwards (the
// sanitizer build tells).
TEST_F(PatientListWindowTest, ATabClosedWhileItsEditOrDeleteIsTakenIsLeftAlone)
{
    for (const bool edit : {true, false}) {
        SCOPED_TRACE(edit ? "edit" : "delete");
        // Made anew in each pass, because the first pass ends with its tab closed.
        window->CreateWCLocalDBTab("Local DB", "/db/LocalDB.ini", 4);
        window->DefaultLoading();
        clock.Advance(20);
        Answer(0, *MakeList({{"P1", "ADAMS", "1.1", {{"1", "1.1.1"}}}}));
        ASSERT_GT(Rows(0), 0u);
        // The source's own event loop runs the tab's deferred close.
        const auto closed = [this] {
            // Takes the tab out of the frame, while the manager object itself is freed on a later
            // timer turn.
            window->DeleteByIndex(4);
            // One millisecond runs that turn here, inside the handler, so the manager is already
            // destroyed when control returns to the code that fired the event.
            clock.Advance(1);
        };
        int taken = 0;
        // Holds references to locals of this pass, so it must not be fired once the pass is over.
        window->OnEdit = [&](const SeriesList&, const TabEditContainer&, const TabFiltersContainer&, std::uint32_t,
                             std::uint32_t) {
            ++taken;
            closed();
        };
        window->OnDelete = [&](const SeriesList&, const TabFiltersContainer&, std::uint32_t, std::uint32_t) {
            ++taken;
            closed();
        };
        // The series pointer belongs to the tab and dies inside the call. After the handler
        // returns, neither it nor the tab may be used.
        if (edit) tab(0).GetViewer().OnEdit(SeriesList{FirstSeries(0)}, TabEditContainer());
        else tab(0).GetViewer().OnDelete(SeriesList{FirstSeries(0)});
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(frame().TabCount(), 0);
    }
}

TEST_F(PatientListWindowTest, AViewRequestDisablesTabsAndButtonsOnlyWhileItIsHandled)
{
    window->CreateOrveNixCurrentLocalTab("Current Local", "/data/", 1);
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom/", 2);
    EXPECT_FALSE(window->SendFirstSeriesToView());  // nothing listed yet
    window->DefaultLoading();
    clock.Advance(20);
    // Series 2 comes first in the reply, so the first row is 1.1.1 only if the tab has sorted the
    // list.
    const auto reply = MakeList({{"P1", "ADAMS", "1.1", {{"2", "1.1.2"}, {"1", "1.1.1"}}}});
    Answer(0, *reply);

    tab(0).GetViewer().GetList().SelectedSeries(FirstSeries(0), true);
    // A click on the MPR picture sends the selected series with viewport 3 and the MPR flag set.
    tab(0).GetViewer().PictureClicked(TContainsFrameViewer::kMPRPicture, 3);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].uids, std::vector<std::string>{"1.1.1"});
    EXPECT_EQ(views[0].viewport, 3);
    EXPECT_TRUE(views[0].mpr);
    EXPECT_FALSE(views[0].tabsEnabled);
    EXPECT_FALSE(views[0].buttonsEnabled);
    // Both controls are usable again as soon as the request has returned; the flags in the record
    // show that they were off during it.
    EXPECT_TRUE(frame().FPageControl->IsEnabled());
    EXPECT_TRUE(platform::IsControlEnabled(*frame().pnlButton));

    // The first tab views its first series row in viewport 1.
    EXPECT_TRUE(window->SendFirstSeriesToView());
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].uids, std::vector<std::string>{"1.1.1"});
    EXPECT_EQ(views[1].viewport, 1);
    EXPECT_FALSE(views[1].mpr);
    EXPECT_TRUE(frame().FPageControl->IsEnabled());

    // A single patient of the first reply: every series, viewport 1, 20 ms on.
    window->SendFirstPatientToView(tab(1).GetRequestId() + 1000, *reply);  // no such tab
    window->SendFirstPatientToView(tab(0).GetRequestId(), *reply);
    // Nothing goes out yet for either call: the first names no tab, the second waits for its
    // timer.
    EXPECT_EQ(views.size(), 2u);
    clock.Advance(20);
    ASSERT_EQ(views.size(), 3u);
    // All series of the patient in the tab's sorted order, although the reply held 2 before 1.
    EXPECT_EQ(views[2].uids, (std::vector<std::string>{"1.1.1", "1.1.2"}));
    EXPECT_EQ(views[2].viewport, 1);
    EXPECT_FALSE(views[2].tabsEnabled);
}

// The view of the single patient of a reply is sent 20 ms on: the first
// series asked for meanwhile is that view (no send of its own, which would
// take the rows selected for it), and a send made meanwhile (a click on
// View) leaves the patient's view whole: every series, never an empty
// selection. The first list's reply tells why nothing is viewed only when
// it holds nothing to view.
TEST_F(PatientListWindowTest, SinglePatientsViewPendingIsTheFirstSeriesView)
{
    window->CreateOrveNixCurrentLocalTab("Current Local", "/data/", 1);
    window->DefaultLoading();
    clock.Advance(20);
    // An unanswered list gives an empty reason, so a caller can tell "not yet" from "nothing to
    // view".
    EXPECT_EQ(window->WhyFirstListViewsNothing(), "");  // not answered yet
    const auto reply = MakeList({{"P1", "ADAMS", "1.1", {{"2", "1.1.2"}, {"1", "1.1.1"}}}});
    Answer(0, *reply);
    EXPECT_EQ(window->WhyFirstListViewsNothing(), "");
    const std::vector<std::string> whole{"1.1.1", "1.1.2"};

    window->SendFirstPatientToView(tab(0).GetRequestId(), *reply);
    // Reports success although nothing has been sent, because the pending patient view counts as
    // the first series view.
    EXPECT_TRUE(window->SendFirstSeriesToView());
    EXPECT_TRUE(views.empty());
    clock.Advance(20);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].uids, whole);

    window->SendFirstPatientToView(tab(0).GetRequestId(), *reply);
    // The click sends at once what is selected, which is the whole patient picked for the pending
    // view. Then the timer sends its own view to viewport 1, so the two make three views in all.
    tab(0).GetViewer().PictureClicked(TContainsFrameViewer::kViewPicture, 2);
    clock.Advance(20);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[1].uids, whole);
    EXPECT_EQ(views[2].uids, whole);
    EXPECT_EQ(views[2].viewport, 1);

    // A reply without series (a new query clears the list).
    tab(0).Query(tab(0).GetFilter());
    // The query is out but not answered, so the reason is empty again.
    EXPECT_EQ(window->WhyFirstListViewsNothing(), "");
    Answer(0, *MakeList({}));
    // The quoted path is the one the tab was created with.
    EXPECT_EQ(window->WhyFirstListViewsNothing(), "the patient list of \"/data/\": its list holds no series");
    EXPECT_FALSE(window->SendFirstSeriesToView());

    // A reply whose only series holds a file of no image, and no images.
    auto plan = MakeList({{"P2", "BAKER", "1.2", {{"1", "1.2.1"}}}});
    // Refers into plan, which must stay alive and keep its vectors unchanged while the fields are
    // set.
    TabSeriesContainerNode& series = *plan->FPatients[0]->FStudies[0]->FSeriesList[0];
    series.FImageCount = 0;
    series.FFiles = {"RP000001"};
    series.FFolder = "/data/";
    series.SetField(4, "RTPLAN");
    tab(0).Query(tab(0).GetFilter());
    Answer(0, *plan);
    // The file is named by joining folder and file name, "/data/" and "RP000001", and the modality
    // comes from field 4.
    EXPECT_EQ(window->WhyFirstListViewsNothing(),
              "the patient list of \"/data/\": its list holds no series with images: \"/data/RP000001\" is no "
              "image to show (a file of a series of modality RTPLAN)");
    EXPECT_FALSE(window->SendFirstSeriesToView());
}

TEST_F(PatientListWindowTest, WatchdogResendsTwiceThenEndsTheProgramWithCodeOne)
{
    window->CreateOrveNixRemoteDBTab("Remote DB", "", 8);
    window->DefaultLoading();
    clock.Advance(20);
    // Drops the unwatched first query, so the counts below start at the watched one.
    queries.clear();
    const std::int64_t start = clock.Now();
    frame().GetFiltersForm().Apply();
    ASSERT_EQ(queries.size(), 1u);
    const std::uint32_t id = queries[0].requestId;
    // Timeline of the watched query, with an interval of 100: sent at 0, resent at 100 and 200,
    // given up at 300. Here it is 99 and nothing has happened.
    clock.Advance(kWatchdog - 1);
    EXPECT_EQ(queries.size(), 1u);
    clock.Advance(1);
    ASSERT_EQ(queries.size(), 2u);  // the first resend, same query
    EXPECT_EQ(queries[1].at - start, kWatchdog);
    // A resend keeps the id, so an answer to any of the three sendings still reaches the tab.
    EXPECT_EQ(queries[1].requestId, id);
    clock.Advance(kWatchdog);
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries[2].at - start, 2 * kWatchdog);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(exits.empty());
    clock.Advance(kWatchdog);
    // The third silent interval brings the error in place of another resend.
    EXPECT_EQ(queries.size(), 3u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, TabWidgetServices::Translate("Error"));
    EXPECT_EQ(boxes[0].text, TabWidgetServices::Translate("Server_is_unreachable") + ".\n" +
                                 TabWidgetServices::Translate("Application will be terminated") + ".");
    EXPECT_EQ(boxes[0].icon, platform::PlatformMessageIcon::Error);
    // Exactly one exit, with code 1.
    EXPECT_EQ(exits, std::vector<int>{1});
}

TEST_F(PatientListWindowTest, WatchdogStopsAtAReplyAndLeavesUnwatchedQueriesAlone)
{
    window->CreateOrveNixLocalDBTab("Local DB", "/db", 1);
    window->CreateOrveNixRemoteDBTab("Remote DB", "", 2);
    window->DefaultLoading();
    // The 20 ms of the deferred queries, then ten silent intervals.
    clock.Advance(20 + 10 * kWatchdog);
    EXPECT_EQ(queries.size(), 2u);  // QueryLater is not watched
    EXPECT_TRUE(boxes.empty());

    // A local answer 50 ms after the query stops the watchdog.
    frame().GetFiltersForm().Apply();
    ASSERT_EQ(queries.size(), 3u);
    clock.Advance(50);
    Answer(0, *MakeList({{"P1", "ADAMS", "1.1", {{"1", "1.1.1"}}}}));
    // The reply disarms the timer halfway through its interval of 100.
    EXPECT_FALSE(tab(0).IsWatchdogArmed());
    clock.Advance(10 * kWatchdog);
    EXPECT_EQ(queries.size(), 3u);

    // One silent period, then an answer: the resends count starts again.
    frame().GetFiltersForm().Apply();
    clock.Advance(kWatchdog);
    // Three queries so far, one from this Apply and one resend after a silent interval.
    EXPECT_EQ(queries.size(), 5u);
    EXPECT_EQ(tab(0).GetResendsLeft(), 1);
    Answer(0, *MakeList({}));
    // Even an empty list counts as an answer and restores both resends.
    EXPECT_EQ(tab(0).GetResendsLeft(), 2);
    clock.Advance(10 * kWatchdog);
    EXPECT_EQ(queries.size(), 5u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(exits.empty());

    // A watched tab removed before its time-out leaves nothing behind.
    frame().GetFiltersForm().Apply();
    // Client 1 is the active tab with the armed watchdog. Its timer must go with it, or the ten
    // intervals below would bring resends and the error box.
    window->DeleteByIndex(1);
    clock.Advance(10 * kWatchdog);
    // Five before, plus the one from Apply.
    EXPECT_EQ(queries.size(), 6u);
    EXPECT_TRUE(boxes.empty());
}

// The tab's source asks for the disc inside the query call (as a local gate
// does), and the user takes ten watchdog intervals to answer: no resend and
// no error meanwhile; the watchdog runs its full interval from the answer.
TEST_F(PatientListWindowTest, WatchdogCountsNoTimeWhileTheDiscIsAskedFor)
{
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom/", 2);
    window->DefaultLoading();
    clock.Advance(20);
    queries.clear();
    int asked = 0;
    // Plays a user who lets ten intervals pass and then cancels. The clock moves inside the query
    // call, so an armed watchdog would fire right here.
    platform::PlatformDialogs::SetRetryCancelResponder([&](const std::string&, const std::string&) {
        ++asked;
        clock.Advance(10 * kWatchdog);
        return false;
    });
    // A copy of the recording handler, needed because the next statement replaces the original
    // that the new one still calls.
    const auto record = window->OnQuery;
    window->OnQuery = [&](std::uint32_t r, const TabFiltersContainer& f, std::uint32_t c) {
        record(r, f, c);
        // The query is recorded first, so the size is 1 only for the first sending and the resend
        // asks nothing.
        if (queries.size() == 1) TabMediumQuestion::Ask("Check disk!", "Disk is absent");
    };
    frame().GetFiltersForm().Apply();
    // The responder refers to locals of this test, so it is taken away as soon as it has served.
    platform::PlatformDialogs::SetRetryCancelResponder({});
    EXPECT_EQ(asked, 1);
    // Counted in full, the 1000 ms in the box would have used up both resends and ended the
    // program.
    EXPECT_EQ(queries.size(), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(tab(0).IsWatchdogArmed());
    // The interval starts at the answer: 99 ms are silent and the next one brings the resend under
    // the same id.
    clock.Advance(kWatchdog - 1);
    EXPECT_EQ(queries.size(), 1u);
    clock.Advance(1);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[1].requestId, queries[0].requestId);
    EXPECT_TRUE(exits.empty());
}

TEST_F(PatientListWindowTest, CloseLaterRemovesTheTabAndActivatesTheFirst)
{
    window->CreateOrveNixLocalDBTab("Local DB", "/db", 1);
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom/", 2);
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom1/", 3);
    ASSERT_EQ(frame().FPageControl->GetActivePageIndex(), 2);
    tab(1).GetUIFrame().sbClose->Click();  // the list frame's close button
    // Steps of 29 and 1 pin the delay of the close button to 30 ms.
    clock.Advance(29);
    EXPECT_EQ(frame().TabCount(), 3);
    clock.Advance(1);
    ASSERT_EQ(frame().TabCount(), 2);
    EXPECT_EQ(frame().FPageControl->PageCount(), 2);
    // The page active before was that of client 3, so going to page 0 is a rule of closing and not
    // what was left over.
    EXPECT_EQ(frame().FPageControl->GetActivePageIndex(), 0);
    EXPECT_TRUE(tab(0).IsActive());
    EXPECT_EQ(window->SearchByPath("/media/cdrom/"), -1);
    EXPECT_EQ(window->SearchByPath("/media/cdrom1/"), 3);
    clock.Advance(1);  // the closed tab is freed on the next turn
    // The filter window must now be bound to the first tab and not to the closed one.
    frame().GetFiltersForm().Apply();
    EXPECT_EQ(queries.back().clientId, 1u);
}

TEST_F(PatientListWindowTest, ProgressFrameAndLocalDatabaseRefresh)
{
    window->CreateOrveNixLocalDBTab("Local DB", "/db", 1);
    window->CreateOrveNixCDTab("CD-ROM", "/media/cdrom/", 2);
    TPreselectFrameProgressBar& progress = frame().GetProgress();
    EXPECT_FALSE(progress.IsVisible());
    EXPECT_EQ(progress.Label1->GetText(), TabWidgetServices::Translate("Loading") + " :");
    frame().ProgressForLocalDBInit(40);
    EXPECT_TRUE(progress.IsVisible());
    EXPECT_EQ(progress.lblPatientName->GetText(), "");
    EXPECT_EQ(progress.ProgressBar->GetMinimum(), 0);
    EXPECT_EQ(progress.ProgressBar->GetMaximum(), 40);
    EXPECT_EQ(progress.ProgressBar->GetPosition(), 0);
    // The second argument is the position itself, within the 0 to 40 set up before.
    frame().ProgressForLocalDB("ADAMS", 25);
    EXPECT_EQ(progress.lblPatientName->GetText(), "ADAMS");
    EXPECT_EQ(progress.ProgressBar->GetPosition(), 25);

    // Hides the progress frame and queries through the usual 20 ms timer.
    frame().RefreshPatientListLocalDB();
    EXPECT_FALSE(progress.IsVisible());
    clock.Advance(20);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].clientId, 1u);  // the first tab, not the active one

    frame().Initialization("1010");
    EXPECT_EQ(frame().GetParameters(), "1010");
    // The window passes the string on to the same parameters that Initialization sets on the
    // frame, so the later call wins.
    window->SetParametersForButtons("0110");
    EXPECT_EQ(frame().GetParameters(), "0110");
}

TEST_F(PatientListWindowTest, WindowCentredOnTheWorkAreaWithItsInfoPanels)
{
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("plw_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // An area that holds the window 120 below its top (to 50 + 120 + 627).
    std::ofstream(dir / "QVNQRClient.ini") << "[Display]\nLeft=100\nTop=50\nWidth=1001\nHeight=797\n";
    TabFullScreenForm placed;
    placed.LoadFrom(dir.string());
    // One 97 lower: the window moves up to end on its bottom edge.
    std::ofstream(dir / "QVNQRClient.ini") << "[Display]\nLeft=100\nTop=50\nWidth=1001\nHeight=700\n";
    TabFullScreenForm lower;
    lower.LoadFrom(dir.string());
    // Both areas have read their values by now, so the folder is no longer needed when the windows
    // are placed.
    fs::remove_all(dir);
    {
        TSourceDicomFileUIForm moved(&lower);
        // 1001 - 532 leaves 469, halved in whole numbers to 234, which puts the left edge at 334.
        EXPECT_EQ(moved.GetForm().Left(), 100 + (1001 - 532) / 2);
        // The usual top of 170 would end the window at 797, below the area's bottom of 750, so it
        // moves up to 123.
        EXPECT_EQ(moved.GetForm().Top(), 50 + 700 - 627);
    }
    // The info panels are global pointers set while a window exists, so the fixture's own window
    // has to go before they can be seen as null.
    window.reset();
    EXPECT_EQ(InfoPanelPatient, nullptr);

    TSourceDicomFileUIFactory factory(&placed);
    std::unique_ptr<TiaPatientListWindow> made = factory.CreatePatientListWindow();
    // The factory hands out the base type, while the form's geometry is reached through the
    // concrete one.
    auto* form = dynamic_cast<TSourceDicomFileUIForm*>(made.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetForm().Left(), 100 + (1001 - 532) / 2);
    // 170 + 627 is 797 and the area reaches down to 847, so the window keeps its distance of 120
    // from the top.
    EXPECT_EQ(form->GetForm().Top(), 50 + 120);
    EXPECT_EQ(form->GetForm().Width(), 532);
    EXPECT_EQ(form->GetForm().Height(), 627);
    EXPECT_NE(InfoPanelPatient, nullptr);
    EXPECT_NE(InfoPanelStudy, nullptr);
    EXPECT_NE(InfoPanelSeries, nullptr);
    made.reset();
    // Destroying the window sets the pointers back to null, so later code cannot reach panels that
    // are gone.
    EXPECT_EQ(InfoPanelPatient, nullptr);
    EXPECT_EQ(InfoPanelStudy, nullptr);
    EXPECT_EQ(InfoPanelSeries, nullptr);
}

TEST_F(PatientListWindowTest, MessageBoxesStayAboveTheAlwaysOnTopWindow)
{
    // Takes away the recording responder, so that ShowMessage opens a real box.
    platform::PlatformDialogs::SetMessageResponder(nullptr);
    window->Show();
    bool onTop = false;
    bool seen = false;
    // Answers the box once it is up.
    std::function<void()> answer = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            // No box yet, so look again in 10 ms. This is a real Qt timer, which the fake clock
            // does not drive.
            QTimer::singleShot(10, answer);
            return;
        }
        seen = true;
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Closing the box ends its event loop and lets ShowMessage return.
        box->close();
    };
    // Queued before ShowMessage, which blocks until the box is closed; queued after it, nothing
    // would ever close the box.
    QTimer::singleShot(0, answer);
    window->ShowMessage("SDFM FOnBackupUpLoading");
    // Checked apart from the flag, so that a box never found is not mistaken for one that lacks
    // the on-top hint.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(onTop);
}

}  // namespace
