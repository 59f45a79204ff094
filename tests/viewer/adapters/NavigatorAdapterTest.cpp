// The stack-navigator adapter between the navigator window, the keys, the
// localizer and the viewport's canvases on one side and the series'
// navigation state (or the link manager) on the other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingLocolizer.h"
#include "RecordingUserInterface.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "viewer/TnaNavigatorManager.h"
#include "viewer/adapters/TnaNavigatorInterface.h"

namespace {

using viewertest::RecordingLocolizer;
using viewertest::RecordingUserInterface;

// Binds the adapter to a usual navigator of ten images at index 0 and to the first viewport of a
// recording user interface. The adapter is not activated here, so tests that need the window
// handlers call Activate themselves. As the last of the bound objects to be declared, the adapter
// is destroyed before the navigator and the interface it points to.
struct NavigatorAdapter : ::testing::Test {
    NavigatorAdapter() : adapter(nullptr)
    {
        ui.Create();
        ui.canvas->MakeUsualViewport1();
        navigator.SetCount(10);
        navigator.Reset();
        adapter.SetUserInterface(&ui);
        adapter.SetCanvasManager(ui.canvas->GetViewport1());
        adapter.SetNavigator(&navigator);
        adapter.OnBeforeChange = [this] { ++beforeChanges; };
        // The setup calls may have logged lines of their own. Clearing comes last, so a test sees
        // only what it causes itself.
        ui.log.Clear();
    }
    // The six button states as "First Last Next Previous NextPage PreviousPage".
    std::string Buttons()
    {
        std::string out;
        for (const char* op : {"SetFirstEnabled", "SetLastEnabled", "SetNextEnabled", "SetPreviousEnabled",
                               "SetNextPageEnabled", "SetPreviousPageEnabled"}) {
            // Takes the last line logged for the button and keeps its final character, the 0 or 1.
            // A button that was never sent gives "-", so a missing call cannot pass for a disabled
            // button.
            auto lines = ui.log.With(std::string("Navigator.") + op);
            out += lines.empty() ? "-" : lines.back().substr(lines.back().size() - 1);
        }
        return out;
    }

    RecordingLocolizer localizer;
    RecordingUserInterface ui;
    TnaNavigatorManagerUsual navigator;
    TnaNavigatorInterface adapter;
    int beforeChanges = 0;
};

// First and Previous go off at index 0, Last and Next at index 9, and the page buttons on the
// first and last page. The framed tile is the index minus the page start.
TEST_F(NavigatorAdapter, ButtonStatesFollowIndexAndPage)
{
    struct Case {
        std::int32_t rows, columns, index;
        const char* buttons;  // First Last Next Previous NextPage PreviousPage
        std::int32_t framed;
    };
    // At 2 x 2 index 5 lies on page 4-7, so tile 1 is framed and all six buttons are on. Index 9
    // lies on the short page 8-9, again at tile 1, with Last, Next and NextPage off.
    const Case cases[] = {
        {1, 1, 0, "011010", 0},
        {1, 1, 9, "100101", 0},
        {1, 1, 4, "111111", 0},
        {2, 2, 0, "011010", 0},  // page 0-3
        {2, 2, 9, "100101", 1},  // page 8-9
        {2, 2, 5, "111111", 1},  // page 4-7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " at " + std::to_string(c.index));
        navigator.SetMatrix(c.rows, c.columns);
        navigator.GoTo(c.index);
        // SetMatrix and GoTo may push state through the navigator's events, so the log is emptied
        // to leave only the lines of the PushState call under test.
        ui.log.Clear();
        adapter.PushState(false);
        EXPECT_EQ(ui.log.With("Navigator.SetPosition"), std::vector<std::string>{"Navigator.SetPosition " +
                                                                                 std::to_string(c.index)});
        EXPECT_EQ(Buttons(), c.buttons);
        EXPECT_EQ(ui.canvas->GetViewport1()->GetActiveCanvas(), c.framed);
    }
}

// The true argument means cine is playing. The whole log is compared, so a single button state
// sent along would fail the test.
TEST_F(NavigatorAdapter, WhilePlayingOnlyThePositionIsPushed)
{
    navigator.GoTo(3);
    adapter.PushState(true);
    EXPECT_EQ(ui.log.Lines(), std::vector<std::string>{"Navigator.SetPosition 3"});
}

// The steps run on one navigator and build on each other, so both the index and the before count
// are running values.
TEST_F(NavigatorAdapter, HandlersMoveTheSeriesAndOnlyPagingAndGoToRaiseBeforeChange)
{
    adapter.Activate(true);
    navigator.SetMatrix(2, 2);
    struct Step {
        const char* what;
        std::int32_t index;
        int before;
    };
    // With pages of four, PageDown goes from 1 to 5 and PageUp from 9 to 5. A tile click raises
    // the before-change as well, even when it lands on the current image: tile 3 of page 4-7 is 7
    // again, and the count still goes from 3 to 4. A target of 99 is held at the last index, 9.
    const Step steps[] = {
        {"Right", 1, 0}, {"PageDown", 5, 1}, {"Left", 4, 1}, {"End", 9, 1},
        {"PageUp", 5, 2}, {"Home", 0, 2},    {"goto 7", 7, 3}, {"tile 3", 7, 4},
        {"wheel -2", 5, 4}, {"goto 99", 9, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string what = s.what;
        // Labels that are not key names call the handler directly. The rest go through the key
        // path, so their text must be the exact key name.
        if (what == "goto 7") ui.navigator->OnGoTo(7);
        else if (what == "goto 99") ui.navigator->OnGoTo(99);
        else if (what == "tile 3") ui.canvas->GetViewport1()->OnCanvasClick(3);  // page 4-7
        else if (what == "wheel -2") ui.canvas->GetViewport1()->OnStackStep(-2);
        else ui.Key(what);
        EXPECT_EQ(navigator.GetIndex(), s.index);
        EXPECT_EQ(beforeChanges, s.before);
    }
}

// Three tiles make pages 0-2, 3-5 and 6-8, so index 7 has page start 6 and tile 2 gives 6 + 2 = 8.
TEST_F(NavigatorAdapter, TileClickGoesToPageStartPlusTile)
{
    adapter.Activate(true);
    navigator.SetMatrix(3, 1);
    navigator.GoTo(7);  // page 6-8
    ASSERT_EQ(navigator.GetPageStart(), 6);
    ui.canvas->GetViewport1()->OnCanvasClick(2);
    EXPECT_EQ(navigator.GetIndex(), 8);
}

// Activation also binds the localizer. Its choice is an image index and not a tile, so 6 goes to
// the navigator unchanged.
TEST_F(NavigatorAdapter, LocalizerChoiceMovesTheActiveViewportOnly)
{
    adapter.Activate(true);
    ASSERT_TRUE(localizer.OnGoToImage);
    localizer.OnGoToImage(6);
    EXPECT_EQ(navigator.GetIndex(), 6);
}

// Activation logs the count and nothing else. Deactivation has to empty the handlers of the
// window, the localizer and the canvas alike, because they would otherwise keep moving a series
// that is no longer active.
TEST_F(NavigatorAdapter, ActivateSendsTheCountAndDeactivateCutsEveryRoad)
{
    adapter.Activate(true);
    EXPECT_EQ(ui.log.Lines(), std::vector<std::string>{"Navigator.SetCount 10"});
    int pages = 0, indexes = 0;
    adapter.OnPageChanged = [&] { ++pages; };
    adapter.OnIndexChanged = [&] { ++indexes; };
    ui.Key("Right");
    EXPECT_EQ(indexes, 1);
    EXPECT_EQ(pages, 1);  // 1 x 1 pages: every step is a new page

    adapter.Activate(false);
    EXPECT_FALSE(ui.navigator->OnFirst || ui.navigator->OnLast || ui.navigator->OnStep || ui.navigator->OnNextPage ||
                 ui.navigator->OnPreviousPage || ui.navigator->OnGoTo);
    EXPECT_FALSE(localizer.OnGoToImage);
    TabCanvasManagerProcess* canvas = ui.canvas->GetViewport1();
    EXPECT_FALSE(canvas->OnCanvasClick);
    EXPECT_FALSE(canvas->OnStackStep);
    // Each key and a direct go-to are tried on the emptied handlers. The index stays at 1, where
    // the Right key left it before the deactivation.
    for (const char* key : {"Home", "End", "PageUp", "PageDown", "Left", "Right"}) ui.Key(key);
    ui.navigator->OnGoTo(5);
    EXPECT_EQ(navigator.GetIndex(), 1);
    EXPECT_EQ(beforeChanges, 0);
}

// An adapter without a navigator leaves the window untouched: no handler is bound and no count is
// sent.
TEST_F(NavigatorAdapter, WithoutANavigatorActivateBindsNothing)
{
    TnaNavigatorInterface empty(nullptr);
    empty.SetUserInterface(&ui);
    empty.Activate(true);
    EXPECT_FALSE(ui.navigator->OnFirst);
    EXPECT_TRUE(ui.log.Lines().empty());
    // The handlers can also be called as plain methods. There is no state to compare here, so the
    // test passes if all three return without a navigator.
    empty.OnStep(1);
    empty.OnGoTo(3);
    empty.OnTileClick(1);
}

// Both adapters share one window, and its handlers have room for one owner. The old adapter is
// deactivated before the new one is activated; the other way round, its unbinding could remove the
// new handlers.
TEST_F(NavigatorAdapter, TheLastActivatedAdapterOwnsTheWindow)
{
    TnaNavigatorManagerUsual other;
    other.SetCount(5);
    other.Reset();
    TnaNavigatorInterface second(nullptr);
    second.SetUserInterface(&ui);
    second.SetNavigator(&other);
    adapter.Activate(true);
    adapter.Activate(false);
    second.Activate(true);
    // End goes to index 4, the last of the second navigator's five images, and the first navigator
    // stays at 0.
    ui.Key("End");
    EXPECT_EQ(other.GetIndex(), 4);
    EXPECT_EQ(navigator.GetIndex(), 0);
}

// The navigator lives on after the adapter lets go of it, so both of its callbacks must be empty
// or it would keep calling an adapter that no longer follows it.
TEST_F(NavigatorAdapter, UnbindingTheNavigatorForgetsItsEvents)
{
    adapter.SetNavigator(nullptr);
    EXPECT_FALSE(navigator.OnIndexChanged);
    EXPECT_FALSE(navigator.OnPageChanged);
}

}  // namespace
