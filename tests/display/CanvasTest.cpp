#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "MouseEvents.h"
#include "ShowPortFixture.h"
#include "display/canvas/TabCanvasProcess.h"
#include "display/mpr/TabCanvasProcessMPR.h"
#include "display/overlays/TnaShape.h"
#include "platform/gui/PlatformScreens.h"

namespace {

using platform::PlatformMonitor;
using platform::PlatformScreens;

// Records every tool event of a canvas as text, in order.
struct Recorder {
    std::vector<std::string> events;
    explicit Recorder(TabCanvasProcess& c)
    {
        auto add = [this](std::string s) { events.push_back(std::move(s)); };
        c.OnActivate = [add](int i) { add("activate " + std::to_string(i)); };
        c.OnPan = [add](int dx, int dy) { add("pan " + std::to_string(dx) + " " + std::to_string(dy)); };
        c.OnWindowLevelDrag = [add](int dy, int dx) { add("wl " + std::to_string(dy) + " " + std::to_string(dx)); };
        c.OnZoomDrag = [add](float d) { add("zoom " + std::to_string(d)); };
        c.OnMeasureDown = [add](int x, int y) { add("mdown " + std::to_string(x) + " " + std::to_string(y)); };
        c.OnMeasureMove = [add](int dx, int dy) { add("mmove " + std::to_string(dx) + " " + std::to_string(dy)); };
        c.OnMeasureUp = [add] { add("mup"); };
        c.OnMagnifierDown = [add](int x, int y) { add("gdown " + std::to_string(x) + " " + std::to_string(y)); };
        c.OnMagnifierMove = [add](int x, int y) { add("gmove " + std::to_string(x) + " " + std::to_string(y)); };
        c.OnMagnifierUp = [add] { add("gup"); };
        c.OnStackStep = [add](int s) { add("step " + std::to_string(s)); };
    }
};

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_unique<platform::PlatformPanel>(nullptr);
        owner->SetBounds(0, 0, 800, 600);
        canvas = std::make_unique<TabCanvasProcessUsual>(owner.get(), 3);
        canvas->SetWidth(300);
        canvas->SetHeight(300);
        canvas->SetImageWidth(200);
        canvas->SetImageHeight(200);
        canvas->SetVisible(true);
    }
    void TearDown() override { PlatformScreens::SetFakeMonitors(std::nullopt); }

    std::unique_ptr<platform::PlatformPanel> owner;
    std::unique_ptr<TabCanvasProcessUsual> canvas;
};

TEST_F(CanvasTest, SizesHaveTheirMinimumsAndImagesAreCutAndCentred)
{
    canvas->SetWidth(5);
    canvas->SetHeight(10);
    EXPECT_EQ(canvas->GetWidth(), 20);
    EXPECT_EQ(canvas->GetHeight(), 40);
    canvas->SetWidth(300);
    canvas->SetHeight(300);
    canvas->SetImageWidth(500);
    EXPECT_EQ(canvas->GetImageWidth(), 292);
    EXPECT_EQ(canvas->GetImageLeft(), 4);
    canvas->SetImageHeight(100);
    EXPECT_EQ(canvas->GetImageHeight(), 100);
    EXPECT_EQ(canvas->GetImageTop(), 110);
    EXPECT_EQ(canvas->GetBitmap()->ImageWidth(), 292);
    EXPECT_EQ(canvas->GetBitmap()->ImageHeight(), 100);
    EXPECT_EQ(canvas->GetCaption()->Width(), 292);
}

TEST_F(CanvasTest, FramingAndToolCursors)
{
    EXPECT_FALSE(canvas->IsFramed());
    canvas->SetFramed(true);
    EXPECT_TRUE(canvas->IsFramed());
    canvas->SetFramed(false);
    EXPECT_FALSE(canvas->IsFramed());
    const std::pair<int, int> cases[] = {{1, 17}, {2, 19}, {3, 20}, {6, 20}, {7, 21}, {8, 23}, {9, 24}, {10, 25}, {0, 0}};
    for (auto [mode, cursor] : cases) {
        canvas->SetToolMode(mode);
        EXPECT_EQ(canvas->GetCursor(), cursor) << "mode " << mode;
    }
    canvas->SetToolMode(7);
    canvas->SetCursor(19);
    canvas->SetToolMode(7);  // the same mode leaves the cursor alone
    EXPECT_EQ(canvas->GetCursor(), 19);
    canvas->SetToolMode(42);  // unknown: cursor unchanged
    EXPECT_EQ(canvas->GetCursor(), 19);
}

TEST_F(CanvasTest, PressOnCaptionActivatesOnlyAndOnImageMeasures)
{
    Recorder r(*canvas);
    canvas->SetToolMode(3);
    mouse::Press(*canvas->GetCaption(), 5, 5);
    mouse::Release(*canvas->GetCaption(), 5, 5);
    EXPECT_EQ(r.events, (std::vector<std::string>{"activate 3", "mup"}));
    r.events.clear();
    platform::PlatformImageView& image = *canvas->GetImage();
    mouse::Press(image, 10, 20);
    mouse::Move(image, 13, 24);
    mouse::Release(image, 13, 24);
    EXPECT_EQ(r.events, (std::vector<std::string>{"activate 3", "mdown 10 20", "mmove 3 4", "mup"}));
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

void Settle(int ms = 200)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// An overlay drawn into the canvas picture and erased again (the saved
// pixels put back) each reach the screen, also after the picture was sized
// anew: the image control repaints without the show port painting the image
// again.
TEST_F(CanvasTest, OverlaysDrawnAndErasedOnThePictureReachTheScreen)
{
    owner->SetVisible(true);
    QWidget* shown = canvas->GetImage()->Native();
    PaintCounter counter(shown);
    Settle();
    counter.paints = 0;
    Settle(100);
    ASSERT_EQ(counter.paints, 0) << "the image repaints by itself";

    TnaShapeLine line;
    line.Attach(&canvas->GetBitmap()->Picture());
    line.SetCount(2);
    line.SetPoint(20, 20, 0);
    line.SetPoint(120, 60, 1);
    line.SaveAndDraw();
    Settle();
    EXPECT_GT(counter.paints, 0) << "the drawn line did not reach the screen";
    counter.paints = 0;
    line.RestoreBackground();
    Settle();
    EXPECT_GT(counter.paints, 0) << "the erased line stayed on the screen";

    // A picture sized anew (a new image size) still shows what is drawn.
    canvas->SetImageWidth(150);
    canvas->SetImageHeight(120);
    Settle();
    counter.paints = 0;
    line.SaveAndDraw();
    Settle();
    EXPECT_GT(counter.paints, 0) << "after a new size the drawn line did not reach the screen";
}

TEST_F(CanvasTest, RightButtonAndSecondPressFireNothing)
{
    Recorder r(*canvas);
    canvas->SetToolMode(1);
    platform::PlatformImageView& image = *canvas->GetImage();
    mouse::Press(image, 10, 10, Qt::RightButton);
    mouse::Move(image, 20, 20, Qt::RightButton);
    mouse::Release(image, 20, 20, Qt::RightButton);
    EXPECT_TRUE(r.events.empty());
    mouse::Press(image, 10, 10);
    mouse::Press(image, 12, 12);  // held: ignored
    mouse::Move(image, 15, 11);
    mouse::Release(image, 15, 11);
    mouse::Move(image, 30, 30);  // released: ignored
    EXPECT_EQ(r.events, (std::vector<std::string>{"activate 3", "pan 5 1"}));
}

TEST_F(CanvasTest, DragsFireTheirToolEventsWithTheirArguments)
{
    struct Case {
        int mode;
        int dx, dy;
        std::string expected;
    };
    const Case cases[] = {
        {1, 7, -3, "pan 7 -3"},
        {7, 7, -3, "wl -3 7"},
        {8, 0, 100, "zoom " + std::to_string(0.1f)},
        {8, 0, -50, "zoom " + std::to_string(-0.05f)},
        {2, 7, 3, "gmove 17 13"},
        {9, 7, 3, ""},
        {0, 7, 3, ""},
    };
    platform::PlatformImageView& image = *canvas->GetImage();
    for (const Case& c : cases) {
        Recorder r(*canvas);
        canvas->SetToolMode(c.mode);
        mouse::Press(image, 10, 10);
        mouse::Move(image, 10 + c.dx, 10 + c.dy);
        std::vector<std::string> moves(r.events.begin(), r.events.end());
        moves.erase(moves.begin(), moves.begin() + (c.mode == 2 ? 2 : 1));  // activation (and lens down)
        if (c.expected.empty()) EXPECT_TRUE(moves.empty()) << c.mode;
        else EXPECT_EQ(moves, std::vector<std::string>{c.expected}) << c.mode;
        mouse::Release(image, 10 + c.dx, 10 + c.dy);
    }
}

TEST_F(CanvasTest, StackNavigationStepsByScreenHeight)
{
    PlatformScreens::SetFakeMonitors(std::vector<PlatformMonitor>{{0, 0, 1280, 1024}});
    Recorder r(*canvas);
    canvas->SetToolMode(10);
    canvas->SetNavigatorSpeed(3);
    platform::PlatformImageView& image = *canvas->GetImage();
    mouse::Press(image, 10, 0);
    mouse::Move(image, 10, 100);  // 100 * 3 * 2 / 1024 = 0
    mouse::Move(image, 10, 171);  // 171 * 6 / 1024 = 1: start row becomes 171
    mouse::Move(image, 10, 250);  // 79 * 6 / 1024 = 0
    mouse::Move(image, 10, -200); // -371 * 6 / 1024 = -2
    mouse::Release(image, 10, -200);
    EXPECT_EQ(r.events, (std::vector<std::string>{"activate 3", "step 1", "step -2"}));
}

TEST(CanvasMPRTest, SliceIndicatorAndCrossLines)
{
    platform::PlatformPanel owner(nullptr);
    owner.SetBounds(0, 0, 800, 600);
    TabCanvasProcessMPR canvas(&owner, 1);
    canvas.SetWidth(300);
    canvas.SetHeight(300);
    TiaIndicator* indicator = canvas.GetSliceIndicator();
    EXPECT_FALSE(indicator->IsHorizontal());
    EXPECT_EQ(indicator->Width(), 12);
    EXPECT_EQ(indicator->Height(), 292);
    EXPECT_EQ(indicator->Left(), 300 - 12 - 4);
    EXPECT_EQ(canvas.GetMaxImageHeight(), 300 - 8 - 20 - 20);
    std::vector<int> changed;
    canvas.OnSliceChanged = [&](int v) { changed.push_back(v); };
    canvas.SetSliceRange(40);
    EXPECT_FLOAT_EQ(indicator->GetPosition(), 20.0f);
    canvas.SetSliceIndicator(55);
    EXPECT_FLOAT_EQ(indicator->GetPosition(), 40.0f);
    EXPECT_EQ(canvas.GetSliceLabel()->GetText(), "40");
    EXPECT_TRUE(changed.empty());

    canvas.SetImageWidth(100);
    canvas.SetImageHeight(80);
    canvas.GetBitmap()->Fill(0x000000);
    canvas.SetVerticalCrossLine(30);
    canvas.SetHorizontalCrossLine(50);
    canvas.RedrawCrossLines();
    EXPECT_EQ(canvas.GetVerticalCrossLine()->GetPoint(1).Y, 79);
    EXPECT_EQ(canvas.GetHorizontalCrossLine()->GetPoint(1).X, 99);
    EXPECT_EQ(canvas.GetVerticalCrossLine()->GetColor(), 255u);
    QImage picture = fixture::CanvasPicture(canvas);
    // Lines are drawn as a pen runs to its end point, which stays bare.
    for (int y = 0; y < 79; ++y) EXPECT_EQ(picture.pixel(30, y), qRgb(255, 0, 0)) << y;
    for (int x = 0; x < 99; ++x) EXPECT_EQ(picture.pixel(x, 50), qRgb(255, 0, 0)) << x;
    EXPECT_EQ(picture.pixel(31, 49), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(29, 51), qRgb(0, 0, 0));
    // Moving a line restores what it covered.
    canvas.SetVerticalCrossLine(60);
    canvas.RedrawCrossLines();
    picture = fixture::CanvasPicture(canvas);
    EXPECT_EQ(picture.pixel(30, 10), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(60, 10), qRgb(255, 0, 0));

    // On an 8-bit grey bitmap the lines take the nearest grey and still put
    // back what they covered.
    canvas.GetBitmap()->SetDepth(8);
    canvas.SetImageWidth(100);
    canvas.SetImageHeight(80);
    canvas.GetBitmap()->Fill(7);
    canvas.ForgetShapeBackgrounds();
    canvas.RedrawCrossLines();
    const std::uint8_t drawn = canvas.GetBitmap()->ScanLine(10)[60];
    EXPECT_NE(drawn, 7);
    EXPECT_EQ(canvas.GetBitmap()->ScanLine(50)[10], drawn);
    canvas.SetVerticalCrossLine(20);
    canvas.RedrawCrossLines();
    EXPECT_EQ(canvas.GetBitmap()->ScanLine(10)[60], 7);
    EXPECT_EQ(canvas.GetBitmap()->ScanLine(10)[20], drawn);
}

}  // namespace
