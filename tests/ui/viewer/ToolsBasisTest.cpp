// The floating tool window base: dragging, expanding, the open-or-close
// rule, activation modes and the choosers' auto-close.
#include "ShellFixture.h"
#include "ui/viewer/TAutoCloseFrameFrame.h"

namespace {

using platform::PlatformButton;
using platform::PlatformScreenPoint;

// Calls the tool windows' mouse, click and activation handlers directly and checks position,
// visibility and colour after each step. The cursor is a fake, so a drag step first sets the
// position and then calls the handler that reads it. Buttons and menu items are bound to the
// window before they are clicked, and the chooser gets a timer that ticks when the test fires it.
class ToolsBasisTest : public ShellFixture {};

TEST_F(ToolsBasisTest, TitleBarDragsWithTheLeftButtonOnly)
{
    TfmToolsBasis w;
    w.SetLeft(300);
    w.SetTop(200);
    platform::PlatformCursorPosition::SetFake(PlatformScreenPoint{310, 205});
    // A right press must not arm the drag: the move of 40 pixels in both directions that follows
    // leaves the window where it was.
    w.TitleMouseDown(PlatformButton::Right);
    platform::PlatformCursorPosition::SetFake(PlatformScreenPoint{350, 245});
    w.TitleMouseMove();
    EXPECT_EQ(w.Left(), 300);
    EXPECT_EQ(w.Top(), 200);

    platform::PlatformCursorPosition::SetFake(PlatformScreenPoint{310, 205});
    w.TitleMouseDown(PlatformButton::Left);
    platform::PlatformCursorPosition::SetFake(PlatformScreenPoint{330, 215});
    w.TitleMouseMove();
    // A second move shows that steps do not pile up. The cursor is now 40 pixels right of the
    // press, so the left edge stands at 340; adding both offsets from the press, 20 and 40, would
    // give 360.
    platform::PlatformCursorPosition::SetFake(PlatformScreenPoint{350, 245});
    w.TitleMouseMove();
    EXPECT_EQ(w.Left(), 340);
    EXPECT_EQ(w.Top(), 240);
    w.TitleMouseUp();  // any button ends it
    platform::PlatformCursorPosition::SetFake(PlatformScreenPoint{500, 500});
    w.TitleMouseMove();
    EXPECT_EQ(w.Left(), 340);
}

TEST_F(ToolsBasisTest, ExpandAndCollapse)
{
    TfmToolsBasis w;
    const std::int32_t collapsed = w.Height();
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_TRUE(w.sbMaximize->IsVisible());
    w.sbMaximize->Click();
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_TRUE(w.sbMinimize->IsVisible());
    EXPECT_FALSE(w.sbMaximize->IsVisible());
    EXPECT_EQ(w.Height(), collapsed + w.PanelBottom->Height());
    w.sbMinimize->Click();
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_EQ(w.Height(), collapsed);

    w.SetExpanded(true);
    // Taking expandability away folds an open window at once, and the later SetExpanded(true) then
    // has no effect.
    w.SetExpandable(false);
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_FALSE(w.sbMaximize->IsVisible());
    w.SetExpanded(true);
    EXPECT_FALSE(w.IsExpanded());
}

TEST_F(ToolsBasisTest, OpenOrCloseRule)
{
    platform::PlatformPanel bar(nullptr);
    platform::PlatformToolButton button(&bar);
    button.SetGroup(3);
    platform::PlatformMenu menu;
    platform::PlatformMenuItem* item = menu.AddItem("mItem");
    TfmToolsBasis w;
    w.BindButton(&button);
    w.BindMenuItem(item);

    button.Click();  // up -> down: shows
    EXPECT_TRUE(w.IsVisible());
    EXPECT_TRUE(button.IsDown());
    button.Click();  // down -> up: closes
    EXPECT_FALSE(w.IsVisible());
    item->Click();
    EXPECT_TRUE(w.IsVisible());
    EXPECT_TRUE(button.IsDown());  // showing puts the button down
    item->Click();                 // the item always shows
    EXPECT_TRUE(w.IsVisible());
    // Closing from the window itself has to release the bound button too; left down, its next
    // click would close instead of show.
    w.sbClose->Click();
    EXPECT_FALSE(w.IsVisible());
    EXPECT_FALSE(button.IsDown());
}

TEST_F(ToolsBasisTest, ActivationHandsItsMode)
{
    struct Case {
        std::int32_t mode;
        bool suppressed;
        // A mode of -1 is handed on like 8; an empty list means OnMouseMode was not called.
        std::vector<std::int32_t> expected;
    } cases[] = {{8, false, {8}}, {-1, false, {-1}}, {8, true, {}}};
    for (const Case& c : cases) {
        TfmToolsBasis w;
        std::vector<std::int32_t> modes;
        w.OnMouseMode = [&](std::int32_t m) { modes.push_back(m); };
        w.FActivationMode = c.mode;
        w.FActivationSuppressed = c.suppressed;
        w.FormActivate();
        EXPECT_EQ(modes, c.expected);
        EXPECT_EQ(w.pnlClose->GetColor(), c.suppressed ? TfmToolsBasis::kSilver : TfmToolsBasis::kTitleActive);
        w.FormDeactivate();
        EXPECT_EQ(w.pnlClose->GetColor(), TfmToolsBasis::kGrey);
    }
}

TEST_F(ToolsBasisTest, ChooserClosesFourPixelsOutsideNotThree)
{
    // The form spans x 200 to 235 and y 100 to 226. On the left 196 is four pixels out and closes,
    // while 197 stays; on the right 239 closes and 238 stays. The same margin holds above and
    // below.
    struct Case {
        PlatformScreenPoint cursor;
        bool closes;
    } cases[] = {
        {{196, 150}, true},  {{197, 150}, false}, {{200 + 35 + 3, 150}, false}, {{200 + 35 + 4, 150}, true},
        {{210, 96}, true},   {{210, 97}, false},  {{210, 100 + 126 + 3}, false}, {{210, 100 + 126 + 4}, true},
        {{220, 120}, false},
    };
    for (const Case& c : cases) {
        auto timer = std::make_unique<FakeTimer>();
        // The chooser takes the timer over, so this plain pointer is good only while the chooser
        // lives, here to the end of the pass.
        FakeTimer* clock = timer.get();
        TfmCanvasViewStatusForm chooser(std::move(timer));
        chooser.SetBounds(200, 100, 35, 126);
        chooser.Show();
        EXPECT_TRUE(clock->IsActive());
        EXPECT_EQ(clock->Interval(), 200);
        platform::PlatformCursorPosition::SetFake(c.cursor);
        clock->Fire();
        EXPECT_EQ(!chooser.IsVisible(), c.closes) << c.cursor.X << "," << c.cursor.Y;
        EXPECT_EQ(clock->IsActive(), !c.closes);
    }
}

}  // namespace
