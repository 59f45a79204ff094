// The canvas container: the nine layouts, slot texts, making and closing
// viewports, mouse modes and the wheel.
#include <QWheelEvent>

#include "ShellFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"

namespace {

using Place = TfmContainerCanvasManager::Place4;

// Adds nothing to the base on purpose: the screen area has to be set before Create, and the tests
// here need different areas, so each makes both calls itself.
class ContainerTest : public ShellFixture {};

// Neighbours are one pixel apart, and the last one takes what is left. For three columns in 1000
// pixels, 1000 / 3 = 333, so they start at 0, 334 and 668 and the last is 1000 - 668 = 332 wide.
// For four rows in 700, 175 each gives starts 0, 176, 352 and 528, with 172 left.
TEST(ContainerLayout, PlacesByTypeAndPosition)
{
    // The expected place is left, top, width and height. In the first row position 3 of the single
    // layout still gets the full area.
    struct Case {
        std::int32_t type, position, width, height;
        Place expected;
    } cases[] = {
        {0, 3, 1000, 700, {0, 0, 1000, 700}},
        {1, 1, 1001, 700, {0, 0, 500, 700}},
        {1, 2, 1001, 700, {501, 0, 500, 700}},
        {2, 2, 1000, 701, {0, 351, 1000, 350}},
        {3, 1, 1000, 700, {0, 0, 333, 700}},
        {3, 2, 1000, 700, {334, 0, 333, 700}},
        {3, 3, 1000, 700, {668, 0, 332, 700}},
        {4, 2, 1000, 700, {501, 0, 499, 350}},
        {4, 3, 1000, 700, {0, 351, 500, 349}},
        {4, 4, 1000, 700, {0, 0, 500, 350}},  // no fourth place: position 1's
        {5, 3, 1000, 700, {0, 468, 1000, 232}},
        {6, 4, 1000, 700, {753, 0, 247, 700}},
        {7, 4, 1000, 700, {501, 351, 499, 349}},
        {8, 3, 1000, 700, {0, 352, 1000, 175}},
        {8, 4, 1000, 700, {0, 528, 1000, 172}},
    };
    for (const Case& c : cases) {
        Place p{};
        ASSERT_TRUE(TfmContainerCanvasManager::PlaceOf(c.type, c.position, c.width, c.height, p));
        EXPECT_EQ(p, c.expected) << "type " << c.type << " position " << c.position;
    }
    Place p{};
    // Types run from 0 to 8. One outside that range returns false, which leaves the caller to hide
    // the viewport.
    EXPECT_FALSE(TfmContainerCanvasManager::PlaceOf(9, 1, 1000, 700, p));
    EXPECT_FALSE(TfmContainerCanvasManager::PlaceOf(-1, 1, 1000, 700, p));
}

// Two offsets add up here: the monitor's left edge of 1920, and the tool bar's height of 37, which
// is taken off the container's height as well as added to its top.
TEST_F(ContainerTest, PlacedBelowTheToolBar)
{
    // The area on a second monitor, right of the first.
    platform::PlatformScreens::SetFakeMonitors(
        std::vector<platform::PlatformMonitor>{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 0);
    SetArea(1920, 1280, 1024);
    Create();
    EXPECT_EQ(fmContainerCanvasManager->Left(), 1920);
    EXPECT_EQ(fmContainerCanvasManager->Top(), 37);
    EXPECT_EQ(fmContainerCanvasManager->Width(), 1280);
    EXPECT_EQ(fmContainerCanvasManager->Height(), 1024 - 37);
    EXPECT_EQ(fmUserInterfaceShowForm->Left(), 1920);
    EXPECT_EQ(fmUserInterfaceShowForm->Top(), 0);
    EXPECT_EQ(fmUserInterfaceShowForm->Width(), 1280);
    EXPECT_EQ(fmUserInterfaceShowForm->Height(), 37);
}

// The digit at index k of the slot text is the position of viewport k, counted from 1, and 0 hides
// it. So "2100" puts viewport 1 on the right and viewport 2 on the left. With "4123" in layout 4,
// viewport 1 asks for a fourth place that does not exist and gets the first, on top of viewport 2.
TEST_F(ContainerTest, SetLayoutWithSlotTexts)
{
    SetArea(0, 1001, 737);  // container 1001 x 700
    Create();
    TanICanvas& canvas = *UI->GetCanvas();
    EXPECT_NE(canvas.GetViewport1(), nullptr);  // made by Create
    EXPECT_EQ(canvas.GetViewport3(), nullptr);
    canvas.MakeUsualViewport2();
    canvas.MakeUsualViewport3();
    canvas.MakeUsualViewport4();
    EXPECT_FALSE(canvas.GetViewport2()->GetPanel()->IsVisible());  // hidden until placed

    // A hidden panel is reported as four times -1, whatever bounds it still has, so visibility and
    // place are checked in one comparison.
    auto geometry = [](TabCanvasManagerProcess* v) {
        platform::PlatformPanel* p = v->GetPanel();
        return p->IsVisible() ? Place{p->Left(), p->Top(), p->Width(), p->Height()} : Place{-1, -1, -1, -1};
    };
    const Place hidden{-1, -1, -1, -1};
    struct Case {
        std::string slotText;
        std::int32_t type;
        Place v1, v2, v3, v4;
    } cases[] = {
        {"1000", 7, {0, 0, 500, 350}, hidden, hidden, hidden},
        {"2100", 1, {501, 0, 500, 700}, {0, 0, 500, 700}, hidden, hidden},
        {"1234", 7, {0, 0, 500, 350}, {501, 0, 500, 350}, {0, 351, 500, 349}, {501, 351, 500, 349}},
        {"1234", 9, hidden, hidden, hidden, hidden},
        {"4123", 4, {0, 0, 500, 350}, {0, 0, 500, 350}, {501, 0, 500, 350}, {0, 351, 500, 349}},
    };
    for (const Case& c : cases) {
        canvas.SetLayout(c.type);
        canvas.SetSlots(c.slotText);
        // The layout number is stored even when it has no places: type 9 is read back as 9 while
        // the four viewports are hidden.
        EXPECT_EQ(canvas.GetLayout(), c.type);
        EXPECT_EQ(geometry(canvas.GetViewport1()), c.v1) << c.slotText << " " << c.type;
        EXPECT_EQ(geometry(canvas.GetViewport2()), c.v2) << c.slotText << " " << c.type;
        EXPECT_EQ(geometry(canvas.GetViewport3()), c.v3) << c.slotText << " " << c.type;
        EXPECT_EQ(geometry(canvas.GetViewport4()), c.v4) << c.slotText << " " << c.type;
    }
}

// Asking for the kind already there keeps the object, so pointers held to it stay good. Asking for
// the other kind puts a new viewport in its place: kind 2 is MPR, kind 1 the usual one.
TEST_F(ContainerTest, MakeViewportsKeepOrReplace)
{
    Create();
    TanICanvas& canvas = *UI->GetCanvas();
    TabCanvasManagerProcess* first = canvas.GetViewport1();
    canvas.MakeUsualViewport1();
    EXPECT_EQ(canvas.GetViewport1(), first);
    canvas.MakeMPRViewport2();
    TabCanvasManagerProcess* mpr = canvas.GetViewport2();
    ASSERT_NE(mpr, nullptr);
    EXPECT_EQ(mpr->GetCanvasKind(), 2);
    canvas.MakeMPRViewport2();
    EXPECT_EQ(canvas.GetViewport2(), mpr);
    canvas.MakeUsualViewport2();
    ASSERT_NE(canvas.GetViewport2(), nullptr);
    EXPECT_EQ(canvas.GetViewport2()->GetCanvasKind(), 1);
    // Every new viewport carries the pop-up menu.
    EXPECT_EQ(canvas.GetViewport2()->GetPanel()->GetPopupMenu(), fmContainerCanvasManager->ppmFrame1->ppmToolsUsual.Popup());
}

// Closing only hides the panel and reports the number. The slot text stays "1200" and the viewport
// still exists, so it is up to the receiver of the event to change the layout.
TEST_F(ContainerTest, CloseButtonHidesThenReports)
{
    Create();
    TanICanvas& canvas = *UI->GetCanvas();
    canvas.MakeUsualViewport2();
    canvas.SetSlots("1200");
    canvas.SetLayout(1);
    // Starts false and is set inside the handler, so the test also fails when the event does not
    // come. Checking visibility after the click could not tell which came first.
    bool hiddenFirst = false;
    canvas.OnViewportClose = [&](std::int32_t n) {
        hiddenFirst = !canvas.GetViewport2()->GetPanel()->IsVisible();
        Log.push_back("close " + std::to_string(n));
    };
    canvas.GetViewport2()->GetCloseButton()->OnClick();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"close 2"});
    EXPECT_TRUE(hiddenFirst);
    EXPECT_EQ(fmContainerCanvasManager->GetSlots(), "1200");
    EXPECT_NE(canvas.GetViewport2(), nullptr);
}

TEST_F(ContainerTest, MouseModesReachEveryViewport)
{
    Create();
    // A second viewport is made so that the modes can be seen reaching more than the first.
    // Viewports 2 and 4 do not exist at this point, and the calls have to cope with that.
    UI->GetCanvas()->MakeUsualViewport3();
    struct Case {
        std::function<void()> act;
        std::int32_t expected;
    } cases[] = {
        {[] { fmUserInterfaceShowForm->tbMove->Click(); }, 1},
        {[] { fmZoom->FormActivate(); }, 8},
        {[] { fmRotation->FormActivate(); }, 8},  // -1 changes nothing
        {[] { fmMagnifier->FormActivate(); }, 2},
        {[] { fmMPRAlgorithmForm->FormActivate(); }, 2},
        {[] { fmWindowLevel->FormActivate(); }, 7},
        {[] { fmNavigator->FormActivate(); }, 10},
        {[] { fmContainerCanvasManager->ppmFrame1->mMove->Click(); }, 1},
        {[this] { UI->GetMeasurement()->SetTool(5); fmMeasurement->FormActivate(); }, 5},
    };
    // The rows build on one another and cannot be reordered freely: the rotation window's -1
    // expects the 8 that the zoom window set just before. The measurement window has no fixed mode
    // and passes on the tool chosen last, here 5.
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(UI->GetCanvas()->GetViewport1()->GetToolMode(), c.expected);
        EXPECT_EQ(UI->GetCanvas()->GetViewport3()->GetToolMode(), c.expected);
    }
}

// A notch is 120 units, and scrolling towards the user steps forward, so the sign is turned round.
// A turn of 240 gives two separate steps of one, not one step of two.
TEST_F(ContainerTest, WheelNotchesStepByOne)
{
    Create();
    QWidget* w = fmContainerCanvasManager->Native();
    struct Case {
        QPoint delta;
        std::vector<std::string> expected;
    } cases[] = {
        {{0, -120}, {"Step 1"}},           // towards the user
        {{0, 120}, {"Step -1"}},           // away
        {{0, 240}, {"Step -1", "Step -1"}},
        {{0, 60}, {}},
        {{0, 60}, {"Step -1"}},            // accumulated
        {{120, 0}, {}},                    // no vertical part
        {{0, 0}, {}},
    };
    // The remainder is carried from row to row: the first 60 gives nothing and stays stored, the
    // second completes 120 and fires. These two rows have to stay next to each other.
    for (const Case& c : cases) {
        QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), c.delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the log is complete on the next line without
        // running the event loop.
        QApplication::sendEvent(w, &e);
        EXPECT_EQ(TakeLog(), c.expected) << c.delta.x() << "," << c.delta.y();
    }
}

TEST_F(ContainerTest, DefaultGestureWiringReachesOnlyFilledMembers)
{
    Create();
    TabCanvasManagerProcess* v = UI->GetCanvas()->GetViewport1();
    v->OnPan(3, 4);                                 // empty member: nothing
    v->OnStackStep(-3);                             // step passed through
    // The member is filled after the viewport was wired, and the next pan reaches it. The wiring
    // therefore looks the member up at each call instead of copying it once.
    UI->GetImageProcessing()->OnPan = [this](std::int32_t x, std::int32_t y) {
        Log.push_back("Pan " + std::to_string(x) + " " + std::to_string(y));
    };
    v->OnPan(3, 4);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Step -3", "Pan 3 4"}));
}

}  // namespace
