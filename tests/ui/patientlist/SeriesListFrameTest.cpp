#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformScreens.h"
#include "records/FakeClock.h"
#include "records/patients/TabPatientList.h"
#include "ui/patientlist/TContainsFrameViewer.h"
#include "widgets/TabWidgetServices.h"

using platform::PlatformButton;
using platform::PlatformMouseAction;

namespace {

// Patients "A" and "B"; each has one study with CT (5 images), CT (3) and MR (4).
std::unique_ptr<TabPatientList> MakeList(int patients = 2)
{
    auto list = std::make_unique<TabPatientList>();
    for (int p = 0; p < patients; ++p) {
        auto patient = std::make_unique<TabPatientContainerNode>();
        patient->SetField(0, "ID" + std::to_string(p));
        // The letter repeats after 26 patients but the number does not: patient 1 is "B1" and
        // patient 26 is "A26".
        patient->SetField(1, std::string(1, char('A' + p % 26)) + std::to_string(p));
        patient->SetField(2, "02/03/1970");
        patient->SetField(3, "F");
        auto study = std::make_unique<TabStudyContainerNode>();
        study->SetField(5, "CHEST");
        study->SetField(6, "ACC" + std::to_string(p));
        study->SetField(7, "DR^WHO");
        // Two series share a modality and one differs, which lets a test extend a selection and
        // also replace it within one patient.
        const std::pair<const char*, int> series[] = {{"CT", 5}, {"CT", 3}, {"MR", 4}};
        for (const auto& [modality, images] : series) {
            auto s = std::make_unique<TabSeriesContainerNode>(images);
            s->SetField(4, modality);
            study->AddSeries(std::move(s));
        }
        patient->AddStudy(std::move(study));
        list->FPatients.push_back(std::move(patient));
    }
    return list;
}

// Answers the frame's dialogs at once with preset values and records what was asked. It belongs to
// the fixture and not to the frame, so it survives when during destroys the frame.
class StandInDialogs : public TabListDialogs {
public:
    std::int32_t AskAccessLevel(std::int32_t, std::int32_t) override
    {
        // Counted before during runs, so the question is recorded even if the frame is closed
        // while the dialog is up.
        ++asked;
        if (during) during();
        return level;
    }
    bool EditSeries(TabEditContainer& texts) override
    {
        if (during) during();
        // The copy is taken before the edit, so shown holds what the frame offered. As during may
        // have destroyed the frame by now, the caller must keep texts somewhere outside the frame.
        shown = texts;
        *texts.FieldByIndex(TabEditContainer::kPatientName) = "EDITED";
        // False stands for a cancelled dialog; the frame must then drop the changed texts.
        return apply;
    }
    std::int32_t level = 0;
    int asked = 0;
    bool apply = true;
    TabEditContainer shown;
    // What the dialog's own event loop runs while it is up.
    std::function<void()> during;
};

class SeriesListFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the frame is built, so that the frame's timers run on the fake clock and move
        // only with Advance.
        TabWidgetServices::SetTimerFactory([this] { return clock.NewTimer(); });
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1024, 768}});
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{-10, -10});
        window = std::make_unique<platform::PlatformPanel>(nullptr);
        window->SetBounds(0, 0, 700, 600);
        frame = std::make_unique<TContainsFrameViewer>(window.get());
        frame->SetDialogs(&dialogs);
        // Default recorders; some tests put their own handler in place, and then views stays
        // empty.
        frame->OnSendToView = [this](const TContainsFrameViewer::SeriesList& l, std::int32_t v, bool mpr) {
            views.push_back({l, v, mpr});
        };
        frame->OnActiveUserInterface = [this](bool v) { activity.push_back(v); };
    }
    void TearDown() override
    {
        // The frame goes before the window it was built on. It may already be empty after the test
        // that closes it, and resetting it again does no harm.
        frame.reset();
        window.reset();
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        TabWidgetServices::SetTimerFactory(nullptr);
    }
    void Start(std::int32_t kind, const std::string& rights = "")
    {
        // The settings path names a folder that should not exist, so no settings file of the
        // machine decides the outcome.
        frame->Initialization(kind, "", rights, "/nonexistent/QVNQRClient.ini");
        // The frame works on the nodes of this list, so a test that wants another list must
        // replace it before calling Start.
        frame->FillContainer(list.get());
        frame->AnalizeSelection();
        frame->SetParametersForButtons("11100");
    }
    // Each patient has a single study, so a patient and a series index are enough: Series(1, 2) is
    // the MR series of "B1".
    TabSeriesContainerNode* Series(int p, int s) { return list->FPatients[p]->FStudies[0]->FSeriesList[s].get(); }
    TContainsFrameViewer::SeriesList Selected()
    {
        TContainsFrameViewer::SeriesList l;
        frame->GetList().GetSelectedSeries(l);
        return l;
    }
    void ClickCell(TabProxyButtonsPanel& picture, std::int32_t x, std::int32_t y)
    {
        // Coordinates are relative to the picture's body. The move comes first, as it would with a
        // real pointer, and lights the cell that the press and release then choose.
        auto& body = *picture.GetBody();
        platform::PlatformSendMouse(body, PlatformMouseAction::Move, PlatformButton::Left, x, y);
        platform::PlatformSendMouse(body, PlatformMouseAction::Press, PlatformButton::Left, x, y);
        platform::PlatformSendMouse(body, PlatformMouseAction::Release, PlatformButton::Left, x, y);
    }
    struct View {
        TContainsFrameViewer::SeriesList list;
        std::int32_t viewport;
        bool mpr;
    };

    // The clock, the list and the dialogs are declared before the frame and so outlive it even
    // without TearDown.
    FakeClock clock;
    std::unique_ptr<TabPatientList> list = MakeList();
    StandInDialogs dialogs;
    std::unique_ptr<platform::PlatformPanel> window;
    std::unique_ptr<TContainsFrameViewer> frame;
    std::vector<View> views;
    std::vector<bool> activity;
};

using List = TContainsFrameViewer::SeriesList;

TEST_F(SeriesListFrameTest, KindZeroKeepsOnePatientAndOneModality)
{
    // In kind 0 a series of another patient or modality throws out the earlier selection. Kind 2
    // differs: its test below keeps a CT and an MR series together.
    Start(0);
    EXPECT_FALSE(frame->GetButton(kSelectAll).IsVisible());
    EXPECT_FALSE(frame->GetButton(kUnSelectAll).IsVisible());
    frame->GetList().SelectedSeries(Series(0, 0), true);
    frame->GetList().SelectedSeries(Series(1, 0), true);  // another patient replaces the selection
    EXPECT_EQ(Selected(), (List{Series(1, 0)}));
    frame->GetList().SelectedSeries(Series(1, 1), true);  // same patient and modality: both stay
    EXPECT_EQ(Selected(), (List{Series(1, 0), Series(1, 1)}));
    frame->GetList().SelectedSeries(Series(1, 2), true);  // another modality replaces it
    EXPECT_EQ(Selected(), (List{Series(1, 2)}));
}

TEST_F(SeriesListFrameTest, BusyStateSetsCursorFourteenThenTheDefault)
{
    Start(0);
    frame->GetList().SelectedSeries(Series(0, 0), true);
    // Reports from the set-up are dropped, so only those of the click are compared.
    activity.clear();
    std::vector<std::int32_t> cursors;
    // The cursor is read inside the event because the busy state lasts only as long as the send;
    // afterwards it is back to 0.
    frame->OnSendToView = [&](const List&, std::int32_t, bool) { cursors.push_back(frame->GetScreenCursor()); };
    frame->PictureClicked(TContainsFrameViewer::kViewPicture, 1);
    EXPECT_EQ(cursors, std::vector<std::int32_t>{14});
    EXPECT_EQ(frame->GetScreenCursor(), 0);
    EXPECT_EQ(activity, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Selected().empty());  // the selection is cleared after the send
}

TEST_F(SeriesListFrameTest, CellsOfEachPictureSendByPictureNotByCaption)
{
    Start(0);
    std::vector<std::pair<List, std::int32_t>> localized;
    frame->OnSendToLocalizer = [&](const List& l, std::int32_t v) { localized.emplace_back(l, v); };
    frame->SetParametersForButtons("71111");  // a 2 x 2 grid
    const struct {
        // The view and MPR pictures share one event and differ only in this flag; the localizer
        // has an event of its own.
        TContainsFrameViewer::PictureKind picture;
        bool mpr;
    } cases[] = {{TContainsFrameViewer::kViewPicture, false},
                 {TContainsFrameViewer::kMPRPicture, true},
                 {TContainsFrameViewer::kLocalizerPicture, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        views.clear();
        localized.clear();
        // Selected anew on each pass, because the send of the pass before cleared the selection.
        frame->GetList().SelectedSeries(Series(0, 0), true);  // one CT series of 5 images
        auto& picture = frame->GetPicture(c.picture);
        ASSERT_TRUE(picture.GetBody()->IsVisible());
        // The point lies in the lower right cell, and cells count from 1.
        ClickCell(picture, 40, 60);  // cell 4 of the 2 x 2 layout
        if (c.picture == TContainsFrameViewer::kLocalizerPicture) {
            ASSERT_EQ(localized.size(), 1u);
            EXPECT_EQ(localized[0].second, 4);
            EXPECT_EQ(localized[0].first, (List{Series(0, 0)}));
        } else {
            ASSERT_EQ(views.size(), 1u);
            EXPECT_EQ(views[0].viewport, 4);
            EXPECT_EQ(views[0].mpr, c.mpr);
            EXPECT_EQ(views[0].list, (List{Series(0, 0)}));
        }
    }
}

TEST_F(SeriesListFrameTest, SinglePatientGoesToViewportOneTwentyMillisecondsLater)
{
    list = MakeList(1);
    // With all three series CT, kind 0 can hold them together, so three are expected in the one
    // send.
    Series(0, 2)->SetField(4, "CT");  // the source manager does this for single-modality patients
    Start(0);
    frame->SendSinglePatientToView(list->FPatients[0].get());
    // 19 ms is still too early and the next millisecond sends. The further 100 ms show that the
    // timer does not fire again.
    clock.Advance(19);
    EXPECT_TRUE(views.empty());
    clock.Advance(1);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].viewport, 1);
    EXPECT_FALSE(views[0].mpr);
    EXPECT_EQ(views[0].list.size(), 3u);
    clock.Advance(100);
    EXPECT_EQ(views.size(), 1u);
}

TEST_F(SeriesListFrameTest, KindTwoDeleteAndEditAskTheAccessDialog)
{
    Start(2, "nobody");
    int deletes = 0;
    frame->OnDelete = [&](const List&) { ++deletes; };
    std::vector<std::pair<List, TabEditContainer>> edits;
    frame->OnEdit = [&](const List& l, const TabEditContainer& t) { edits.emplace_back(l, t); };
    EXPECT_TRUE(frame->GetButton(kSelectAll).IsVisible());
    frame->GetList().SelectedSeries(Series(1, 1), true);
    frame->GetList().SelectedSeries(Series(1, 2), true);
    auto press = [&](TabListButton b) {
        // The button takes its clicks on the glyph image, so the events go there and not to the
        // button's outer panel.
        platform::PlatformSendMouse(*frame->GetButton(b).GetGlyphImage(), PlatformMouseAction::Press, PlatformButton::Left, 2, 2);
        platform::PlatformSendMouse(*frame->GetButton(b).GetGlyphImage(), PlatformMouseAction::Release, PlatformButton::Left, 2, 2);
    };
    dialogs.level = 0;  // a wrong password, or one of level 0
    press(kDelete);
    press(kEdit);
    EXPECT_EQ(dialogs.asked, 2);
    EXPECT_EQ(deletes, 0);
    EXPECT_TRUE(edits.empty());
    // A refused request leaves the selection as it was, so the edit below works on the same two
    // series.
    EXPECT_EQ(Selected().size(), 2u);

    dialogs.level = 2;
    press(kEdit);
    ASSERT_EQ(edits.size(), 1u);
    // Index order: name, ID, birth date, sex, referring physician, accession
    // number, study description.
    const std::array<std::string, 7> expected = {"B1", "ID1", "02/03/1970", "F", "DR^WHO", "ACC1", "CHEST"};
    // The expected array has seven entries in index order; a larger kCount would read past its
    // end.
    for (std::int32_t i = 0; i < TabEditContainer::kCount; ++i)
        EXPECT_EQ(*dialogs.shown.FieldByIndex(i), expected[static_cast<std::size_t>(i)]) << "index " << i;
    // The event carries the text changed in the dialog, while dialogs.shown above still holds the
    // original name.
    EXPECT_EQ(*edits[0].second.FieldByIndex(TabEditContainer::kPatientName), "EDITED");
    EXPECT_EQ(edits[0].first, (List{Series(1, 1), Series(1, 2)}));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(frame->GetScreenCursor(), 14);  // busy until the next list arrives

    frame->GetList().SelectedSeries(Series(0, 0), true);
    dialogs.apply = false;  // cancelled: nothing
    press(kEdit);
    EXPECT_EQ(edits.size(), 1u);
    // The cancelled edit kept the selection and the level is still 2, so this delete has a series
    // to hand out.
    press(kDelete);
    EXPECT_EQ(deletes, 1);
}

// A click whose work opens a box (the frame's own dialogs, or one that the
// send or the source asks) may see the frame's tab closed by the box's event
// loop: the frame is destroyed there, and the click touches nothing of it
// afterwards (the sanitizer build tells) and hands nothing more out.
TEST_F(SeriesListFrameTest, AFrameClosedInsideABoxOfItsClickIsLeftAlone)
{
    enum class Click { View, Localizer, Button };
    const struct {
        const char* name;
        std::int32_t kind;
        Click click;
        // Used only when click is Button; the picture cases carry kEdit merely to fill the field.
        TabListButton button;
        // Where the frame goes: "dialog" while a dialog of the frame is up,
        // else in the named event.
        const char* goesIn;
    } cases[] = {
        {"a View", 0, Click::View, kEdit, "view"},
        {"a send to the localizer", 0, Click::Localizer, kEdit, "localizer"},
        {"the edit dialog", 0, Click::Button, kEdit, "dialog"},
        {"the access dialog of an edit", 2, Click::Button, kEdit, "dialog"},
        {"an edit sent", 0, Click::Button, kEdit, "edit"},
        {"the access dialog of a delete", 2, Click::Button, kDelete, "dialog"},
        {"a send to burn", 0, Click::Button, kBurnCD, "burn"},
        {"a send to the local database", 0, Click::Button, kStoreLocal, "local"},
        {"a backup", 0, Click::Button, kUpLoadOffLine, "backup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass before destroyed the frame, so every pass but the first builds a new one on the
        // same window.
        if (!frame) {
            frame = std::make_unique<TContainsFrameViewer>(window.get());
            frame->SetDialogs(&dialogs);
        }
        Start(c.kind, "nobody");
        dialogs.level = 2;
        dialogs.apply = true;
        std::vector<std::string> events;
        // Resetting the frame also destroys the handler that is running, so the event is logged
        // first and nothing captured is touched after the reset.
        const auto gone = [&, c](const std::string& event) {
            events.push_back(event);
            if (event == c.goesIn) frame.reset();
        };
        dialogs.during = [gone] { gone("dialog"); };
        frame->OnSendToView = [gone](const List&, std::int32_t, bool) { gone("view"); };
        frame->OnSendToLocalizer = [gone](const List&, std::int32_t) { gone("localizer"); };
        frame->OnEdit = [gone](const List&, const TabEditContainer&) { gone("edit"); };
        frame->OnDelete = [gone](const List&) { gone("delete"); };
        frame->OnSendToBurn = [gone](const List&) { gone("burn"); };
        frame->OnSendToLocalDB = [gone](const List&) { gone("local"); };
        frame->OnBackupUpLoading = [gone](const List&) { gone("backup"); };
        frame->GetList().SelectedSeries(Series(1, 1), true);
        if (c.click == Click::View) frame->PictureClicked(TContainsFrameViewer::kViewPicture, 1);
        else if (c.click == Click::Localizer) frame->PictureClicked(TContainsFrameViewer::kLocalizerPicture, 1);
        else frame->GetButton(c.button).OnClick(&frame->GetButton(c.button));
        EXPECT_FALSE(frame) << "the frame was not closed";
        ASSERT_FALSE(events.empty());
        // The closing event has to be the last one. An edit that closes the frame when sent logs
        // "dialog" and then "edit"; one closed in the dialog must not reach "edit".
        EXPECT_EQ(events.back(), c.goesIn) << "the click went on after its frame was closed";
    }
    // The function refers to the events of the last pass, which no longer exist, while dialogs
    // lives on until the fixture ends.
    dialogs.during = nullptr;
}

TEST_F(SeriesListFrameTest, EveryEleventhWheelNotchScrollsOneRow)
{
    list = MakeList(60);
    Start(0);
    auto& bar = *frame->GetList().GetScrollBar();
    // Sixty closed patients give 60 rows in view, and the bar counts from 0 to 59.
    ASSERT_EQ(bar.GetMaximum(), 59);
    auto* panel = frame->GetList().GetFrame();
    for (int i = 0; i < 10; ++i) platform::PlatformSendWheel(*panel, 0, -120);
    EXPECT_EQ(bar.GetPosition(), 0);
    // Two halves of 60 make the eleventh notch of 120, which moves the list by one row.
    platform::PlatformSendWheel(*panel, 0, -60);  // half notches add up
    platform::PlatformSendWheel(*panel, 0, -60);
    EXPECT_EQ(bar.GetPosition(), 1);
    EXPECT_EQ(frame->GetList().GetContainer().GetFirstShown(), 1);
    // The count starts again after a scroll, so these ten do not move it.
    for (int i = 0; i < 10; ++i) platform::PlatformSendWheel(*panel, 0, -120);
    platform::PlatformSendWheel(*panel, 0, 120);  // the other way restarts the count
    platform::PlatformSendWheel(*panel, 120, 0);  // no vertical part: no notch
    // Had the notch upwards not restarted the count, this would be the eleventh and the bar would
    // move. It counts as the first, and the ten below complete the eleven.
    platform::PlatformSendWheel(*panel, 0, -120);
    EXPECT_EQ(bar.GetPosition(), 1);
    for (int i = 0; i < 10; ++i) platform::PlatformSendWheel(*panel, 0, -120);
    EXPECT_EQ(bar.GetPosition(), 2);
}

}  // namespace
