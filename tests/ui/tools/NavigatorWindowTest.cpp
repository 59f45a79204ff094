// The stack navigator and cine window: its buttons, the hold-to-repeat
// timer, the indicator, the cine row and its binding to the tool bar and
// the canvas pop-up, with the interfaces' events recorded.
#include <cstdlib>
#include <functional>

#include "ToolWindowHelpers.h"
#include "ui/tools/TfmNavigator.h"
#include "ui/viewer/TppmFrame.h"
#include "widgets/TiaIndicator.h"

namespace {

// Tests the navigator in two settings. Create builds the whole shell, for tests of the path
// through the interfaces, the tool bar and the pop-up; MakeWindow builds a lone window whose
// callbacks write to Log and whose timer is moved by hand. SetUp sets only the display area,
// because the window takes its place from it when built, and each test then picks its setting.
// With the fake clock, holding a button is tested without waiting.
class NavigatorWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SetArea(0, 1000, 737);
    }
    // A window of its own with its events recorded.
    std::unique_ptr<TfmNavigator> MakeWindow()
    {
        // The window asks this factory for its timer and owns the result. The fixture keeps a bare
        // pointer so that a test can advance the clock.
        auto w = std::make_unique<TfmNavigator>([this] {
            auto t = std::make_unique<ClockTimer>();
            Timer = t.get();
            return t;
        });
        w->OnNavigate = [this](std::int32_t c) { Log.push_back("Navigate " + std::to_string(c)); };
        w->OnGoTo = [this](std::int32_t i) { Log.push_back("GoTo " + std::to_string(i)); };
        w->OnInterval = [this](std::int32_t i) { Log.push_back("Interval " + std::to_string(i)); };
        w->OnPlay = [this] { Log.push_back("Play"); };
        w->OnStop = [this] { Log.push_back("Stop"); };
        w->OnScanDirection = [this](std::int32_t d) { Log.push_back("Direction " + std::to_string(d)); };
        w->OnLoop = [this](bool b) { Log.push_back(std::string("Loop ") + (b ? "1" : "0")); };
        w->OnDefaultSpeed = [this] { Log.push_back("DefaultSpeed"); };
        return w;
    }
    // Points into the window made last by MakeWindow, so it is usable only while that window
    // lives; null until one is made.
    ClockTimer* Timer = nullptr;
};

TEST_F(NavigatorWindowTest, ButtonsFireTheirCodesThroughTheInterface)
{
    Create();
    TfmNavigator& w = *fmNavigator;
    // Through the shell the step buttons arrive as signed steps: tbNext gives "Step 1" here, where
    // a lone window reports "Navigate 4", and tbPrevious gives "Step -1" for "Navigate 3".
    const std::pair<platform::PlatformToolButton*, std::string> cases[] = {
        {w.tbFirst.get(), "First"},       {w.tbPreviousPage.get(), "PreviousPage"}, {w.tbPrevious.get(), "Step -1"},
        {w.tbNext.get(), "Step 1"},       {w.tbNextPage.get(), "NextPage"},         {w.tbLast.get(), "Last"},
    };
    for (const auto& [button, expected] : cases) {
        button->Click();
        EXPECT_EQ(TakeLog(), std::vector<std::string>{expected}) << platform::GetControlName(*button);
    }
    // The state operations reach the buttons.
    UI->GetStackNavigator()->SetNextEnabled(false);
    EXPECT_FALSE(w.tbNext->IsEnabled());
    // A click on the disabled button must not reach the interface, which the empty log confirms.
    w.tbNext->Click();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(NavigatorWindowTest, HoldingNextRepeatsEveryThreeHundredMilliseconds)
{
    auto w = MakeWindow();
    w->Show();
    MouseAt(*w->tbNext, QEvent::MouseButtonPress);
    Timer->Advance(1000);
    MouseAt(*w->tbNext, QEvent::MouseButtonRelease);
    // Periods of 300 ms end at 300, 600 and 900 within the 1000 ms, which makes three steps; the
    // press and release themselves account for the fourth.
    EXPECT_EQ(TakeLog(), std::vector<std::string>(4, "Navigate 4"));
    EXPECT_FALSE(Timer->IsActive());
    // A short press is one step; the timer stops with the release.
    MouseAt(*w->tbPrevious, QEvent::MouseButtonPress);
    // One millisecond short of the first repeat. The later 1000 ms would add three steps if the
    // timer had survived the release.
    Timer->Advance(299);
    MouseAt(*w->tbPrevious, QEvent::MouseButtonRelease);
    Timer->Advance(1000);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Navigate 3"});
}

TEST_F(NavigatorWindowTest, HoldingStopsWhenTheHeldButtonIsDisabledOrHidden)
{
    auto w = MakeWindow();
    // Two ways in which a held button never sees its release, so the timer has to be stopped by
    // the change of state itself.
    const struct {
        const char* what;
        std::function<void(TfmNavigator&)> loseRelease;
    } cases[] = {
        {"disabled at the last image", [](TfmNavigator& n) { n.SetNextEnabled(false); }},
        {"hidden", [](TfmNavigator& n) { n.tbNext->SetVisible(false); }},
    };
    for (const auto& c : cases) {
        w->Show();
        // The case before has disabled or hidden the button, so both states are put back before
        // the next press.
        w->SetNextEnabled(true);
        w->tbNext->SetVisible(true);
        MouseAt(*w->tbNext, QEvent::MouseButtonPress);
        Timer->Advance(600);
        c.loseRelease(*w);
        EXPECT_FALSE(Timer->IsActive()) << c.what;
        // No release was sent. A timer still running would add ten steps in these 3000 ms, but the
        // log must hold just the two from the first 600 ms.
        Timer->Advance(3000);
        EXPECT_EQ(TakeLog(), std::vector<std::string>(2, "Navigate 4")) << c.what;
    }
}

TEST_F(NavigatorWindowTest, IndicatorFiresOnADragOnly)
{
    auto w = MakeWindow();
    w->SetCount(10);
    EXPECT_EQ(w->Label3->GetText(), " " + ui::Tr("of") + " 10");
    // Positions count from zero and the label from one, so 4 is shown as "5". Setting the position
    // from the program fires no GoTo.
    w->SetPosition(4);
    EXPECT_EQ(w->Label1->GetText(), "5");
    EXPECT_FLOAT_EQ(w->Indicator->GetPosition(), 4.0f);
    EXPECT_TRUE(TakeLog().empty());
    // A drag of the thumb to the right end.
    platform::PlatformPanel& thumb = *w->Indicator->GetThumb();
    thumb.OnMouseDown(platform::PlatformButton::Left, 0, 0);
    // The move covers the indicator's full width and must stop at the last image, index 9 of 10.
    // The whole drag reports it once.
    thumb.OnMouseMove(w->Indicator->Width(), 0);
    thumb.OnMouseUp(platform::PlatformButton::Left, 0, 0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"GoTo 9"});

    // The maximum is the count less one but never below zero, so counts of 1 and 0 both give 0.
    // Shrinking the count after the drag to 9 fires nothing.
    w->SetCount(1);
    EXPECT_FLOAT_EQ(w->Indicator->GetMaximum(), 0.0f);
    w->SetCount(0);
    EXPECT_FLOAT_EQ(w->Indicator->GetMaximum(), 0.0f);
    EXPECT_EQ(w->Label3->GetText(), " " + ui::Tr("of") + " 0");
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(NavigatorWindowTest, IntervalShowsFramesPerSecondWithoutFiring)
{
    auto w = MakeWindow();
    const struct {
        std::int32_t ms;
        std::int32_t position;
        std::string label;
    } cases[] = {{40, 40, "25 fs"}, {300, 300, "3 fs"}, {1000, 1000, "1 fs"}, {2000, 1000, "0 fs"}, {10, 40, "100 fs"}};
    for (const auto& c : cases) {
        w->SetInterval(c.ms);
        EXPECT_EQ(w->TrackBarSpeed->GetPosition(), c.position) << c.ms;
        EXPECT_EQ(w->Label2->GetText(), c.label) << c.ms;
    }
    EXPECT_TRUE(TakeLog().empty());
    // A move by the user does fire, and the value is the slider's position in milliseconds.
    w->TrackBarSpeed->UserMove(500);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Interval 500"});
}

TEST_F(NavigatorWindowTest, CineRowButtons)
{
    auto w = MakeWindow();
    w->SetExpanded(true);
    w->sbResumeForward->Click();
    w->sbForward->Click();
    w->sbLoop->Click();
    w->sbLoop->Click();
    w->sbDefraultSpeed->Click();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Play", "Direction 1", "Loop 1", "Loop 0", "DefaultSpeed"}));

    // Playing: Stop only; stopped backwards: the backward Play.
    w->SetStopped(false);
    EXPECT_TRUE(w->sbStop->IsVisible());
    EXPECT_FALSE(w->sbResumeForward->IsVisible());
    EXPECT_FALSE(w->sbResumeBack->IsVisible());
    // The direction changes during play, so sbBack takes the place of sbForward, but the backward
    // resume button waits until play has stopped.
    w->SetForward(false);
    EXPECT_TRUE(w->sbBack->IsVisible());
    EXPECT_FALSE(w->sbForward->IsVisible());
    EXPECT_FALSE(w->sbResumeBack->IsVisible());
    w->sbStop->Click();
    w->sbBack->Click();
    w->SetStopped(true);
    EXPECT_FALSE(w->sbStop->IsVisible());
    EXPECT_TRUE(w->sbResumeBack->IsVisible());
    EXPECT_FALSE(w->sbResumeForward->IsVisible());
    w->sbResumeBack->Click();
    w->SetLoop(true);
    EXPECT_TRUE(w->sbLoop->IsDown());
    // Only the three clicks are logged; SetStopped, SetForward and SetLoop add nothing.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Stop", "Direction 0", "Play"}));
}

TEST_F(NavigatorWindowTest, CineToggleFromToolBarMenuAndOwnButton)
{
    Create();
    TfmNavigator& w = *fmNavigator;
    // The tool bar button, the menu item and the window's own button are three switches for one
    // row. Each is used in turn, and the others must follow the row's state.
    platform::PlatformToolButton& bar = *fmUserInterfaceShowForm->tbCinemator;
    platform::PlatformMenuItem& item = *fmContainerCanvasManager->ppmFrame1->mCinemNavigator;

    bar.Click();  // down: shown and expanded
    EXPECT_TRUE(w.IsVisible());
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_TRUE(w.sbCinemator->IsDown());
    EXPECT_TRUE(item.IsChecked());
    item.Click();  // ticked: collapses
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_FALSE(bar.IsDown());
    EXPECT_FALSE(w.sbCinemator->IsDown());
    EXPECT_FALSE(item.IsChecked());
    // Collapsing through a switch closes only the cine row; the window itself stays open.
    EXPECT_TRUE(w.IsVisible());
    w.sbCinemator->Click();
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_TRUE(bar.IsDown());
    // The title bar's minimize and maximize also move the row, so the switches must follow them as
    // well.
    w.sbMinimize->Click();
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_FALSE(bar.IsDown());
    w.sbMaximize->Click();
    EXPECT_TRUE(item.IsChecked());

    // Disabled cine keeps the row open but releases and unticks.
    UI->GetCinemator()->SetEnabled(false);
    // Disabling separates the switches from the row: they are released although it is still
    // expanded.
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_FALSE(bar.IsDown());
    EXPECT_FALSE(bar.IsEnabled());
    EXPECT_FALSE(w.sbCinemator->IsDown());
    EXPECT_FALSE(w.sbCinemator->IsEnabled());
    EXPECT_FALSE(item.IsChecked());
    EXPECT_FALSE(item.IsEnabled());
    UI->GetCinemator()->SetEnabled(true);

    // Closing collapses and releases.
    w.sbMaximize->Click();
    w.Close();
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_FALSE(bar.IsDown());
    EXPECT_FALSE(item.IsChecked());
    EXPECT_FALSE(fmUserInterfaceShowForm->tbStackNavigator->IsDown());
}

TEST_F(NavigatorWindowTest, CineEventsReachTheInterface)
{
    Create();
    // These handlers are set on the interfaces and not on the window, so each click below has to
    // pass through the shell's binding to be logged.
    TanICinemator& c = *UI->GetCinemator();
    c.OnPlay = [this] { Log.push_back("Play"); };
    c.OnScanDirection = [this](bool f) { Log.push_back(std::string("Forward ") + (f ? "1" : "0")); };
    c.OnInterval = [this](std::int32_t ms) { Log.push_back("Interval " + std::to_string(ms)); };
    UI->GetStackNavigator()->OnGoTo = [this](std::int32_t i) { Log.push_back("GoTo " + std::to_string(i)); };
    fmNavigator->sbResumeForward->Click();
    fmNavigator->sbForward->Click();
    fmNavigator->sbBack->Click();
    fmNavigator->TrackBarSpeed->UserMove(100);
    UI->GetStackNavigator()->SetCount(3);
    // Calls the indicator's callback directly in place of a drag. Index 2 is the last of the three
    // images set above.
    fmNavigator->Indicator->OnChange(2);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Play", "Forward 1", "Forward 0", "Interval 100", "GoTo 2"}));
    c.SetInterval(200);
    // The interval pushed through the interface reaches the window's label: 1000 / 200 = 5.
    EXPECT_EQ(fmNavigator->Label2->GetText(), "5 fs");
}

TEST_F(NavigatorWindowTest, SetUpPlacesBottomRightAndTranslates)
{
    // At the display area's bottom right corner, from its left and top edges;
    // in an area too low for it, its title bar stays on the screen. Two
    // monitors side by side, both from the top 0.
    platform::PlatformScreens::SetFakeMonitors(
        std::vector<platform::PlatformMonitor>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 0);
    // The window keeps 7 from the area's right edge and 43 from its bottom. For the second area,
    // with left 300 and width 1200, its right edge lands at 300 + 1200 - 7 = 1493. In the last
    // area, 60 high, the same rule would put the top above the screen, so 0 is expected.
    const struct {
        std::int32_t left, top, width, height;
        bool onTheScreensTop;
    } areas[] = {
        {0, 0, 1200, 900, false},
        {300, 200, 1200, 780, false},
        {1920, 0, 1280, 1024, false},
        {0, 0, 1000, 60, true},
    };
    for (const auto& a : areas) {
        // SetArea takes left, width, height and then top, which is not the order of the struct's
        // fields.
        SetArea(a.left, a.width, a.height, a.top);
        auto placed = MakeWindow();
        const std::string what = std::to_string(a.left) + "," + std::to_string(a.top);
        EXPECT_EQ(placed->Top(), a.onTheScreensTop ? 0 : a.top + a.height - placed->Height() - 43) << what;
        EXPECT_EQ(placed->Left(), a.left + a.width - placed->Width() - 7) << what;
    }
    SetArea(0, 1200, 900);
    auto w = MakeWindow();
    EXPECT_EQ(w->FActivationMode, 10);
    EXPECT_EQ(w->GetCaption(), ui::Tr("Navigator"));
    // Under the pseudo language every caption is the file's text.
    if (std::getenv("ORVENIX_PSEUDO_LANGUAGE")) {
        EXPECT_NE(w->GetCaption().find("[[Navigator]]"), std::string::npos);
    }
    EXPECT_EQ(w->tbFirst->GetHint(), ui::Tr("First_Image"));
    // Before any SetCount the label shows 999 and has no leading blank, and the rate label below
    // has no number until an interval is set.
    EXPECT_EQ(w->Label3->GetText(), ui::Tr("of") + " 999");
    EXPECT_EQ(w->Label2->GetText(), ui::Tr("fs"));
    EXPECT_EQ(w->TrackBarSpeed->GetHint(), ui::Tr("Frames_rate") + ", " + ui::Tr("fps"));
    EXPECT_EQ(w->Indicator->Left(), 4);
    EXPECT_EQ(w->Indicator->Top(), w->tbFirst->Top() + w->tbFirst->Height() + 4);
    // With the left edge at 4, a width 8 less than the panel's leaves the same margin of 4 on the
    // right.
    EXPECT_EQ(w->Indicator->Width(), w->Panel1->Width() - 8);
    // Showing keeps the place (no centring).
    w->Show();
    EXPECT_EQ(w->Left(), 1200 - w->Width() - 7);
}

}  // namespace
