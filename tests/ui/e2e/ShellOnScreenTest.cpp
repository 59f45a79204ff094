// The viewer shell on a real X server: the start question answered by a key,
// the tool bar and the container on the grab, tool windows and choosers
// opened by clicks, the wheel, the keys and the tool bar's Close, with a core
// that records the interfaces' events.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdlib>

#include "ShellFixture.h"
#include "platform/gui/PlatformLineEdit.h"
#include "support/RunCommand.h"
#include "ui/viewer/TfmExecutionQuery.h"
#include "support/OnScreen.h"

namespace {

using platform::MapToScreen;
using platform::PlatformScreenPoint;

using testsupport::Pump;

void Xdo(const std::string& args)
{
    const testsupport::CommandResult r = testsupport::RunCommand("xdotool " + args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.output;
    Pump(250);
}

PlatformScreenPoint Centre(const platform::PlatformControl& c) { return MapToScreen(c, c.Width() / 2, c.Height() / 2); }

void ClickAt(PlatformScreenPoint p, int button = 1)
{
    Xdo("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
    Xdo("click " + std::to_string(button));
}

class ShellOnScreenTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The X server's own screen and pointer.
        platform::PlatformScreens::SetFakeMonitors(std::nullopt);
        platform::PlatformScreens::SetFakeDepth(std::nullopt);
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        FShots = std::filesystem::path(ORVENIX_BINARY_DIR) / "ui_e2e_screenshots";
        std::filesystem::create_directories(FShots);
    }

    QImage GrabScreen(const std::string& name)
    {
        Pump(300);
        // The run under the translating language file keeps its own pictures.
        const std::string suffix = std::getenv("ORVENIX_PSEUDO_LANGUAGE") ? "_pseudo_language" : "";
        const std::string file = (FShots / (name + suffix + ".png")).string();
        const auto r = testsupport::RunCommand("import -window root '" + file + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    }

    std::filesystem::path FShots;
};

TEST_F(ShellOnScreenTest, StartQuestionAnsweredByTheEnterKey)
{
    TfmExecutionQuery query;
    QTimer::singleShot(500, [] { testsupport::RunCommand("xdotool key Return"); });
    EXPECT_EQ(query.ShowModal(), 6);
    TfmExecutionQuery again;
    QTimer::singleShot(500, [] { testsupport::RunCommand("xdotool key Escape"); });
    EXPECT_EQ(again.ShowModal(), 7);
}

TEST_F(ShellOnScreenTest, ViewerDrivenByMouseAndKeys)
{
    SetArea(0, 1280, 1024);
    Create();
    UI->GetCanvas()->MakeUsualViewport2();
    UI->GetCanvas()->MakeUsualViewport3();
    UI->GetCanvas()->MakeUsualViewport4();
    UI->GetCanvas()->SetSlots("1000");
    UI->GetCanvas()->SetLayout(0);
    UI->Show();
    Pump(500);

    // Tool bar across the top, 37 high; the container below it.
    const QImage screen = GrabScreen("viewer");
    ASSERT_EQ(screen.width(), 1280);
    EXPECT_EQ(QColor(screen.pixel(100, 35)).rgb() & 0xFFFFFF, 0xC0C0C0u);  // Panel1 (silver), below the buttons
    EXPECT_EQ(QColor(screen.pixel(900, 20)).rgb() & 0xFFFFFF, QColor(43, 72, 115).rgb() & 0xFFFFFF);  // title panel
    EXPECT_EQ(QColor(screen.pixel(640, 37 + 500)).rgb() & 0xFFFFFF, 0u);  // viewport 1 (black) fills the container
    EXPECT_EQ(fmUserInterfaceShowForm->Height(), 37);
    EXPECT_EQ(fmContainerCanvasManager->Top(), 37);

    // Tool windows open from their buttons.
    ClickAt(Centre(*fmUserInterfaceShowForm->tbZoom));
    EXPECT_TRUE(fmZoom->IsVisible());
    ClickAt(Centre(*fmUserInterfaceShowForm->tbStackNavigator));
    EXPECT_TRUE(fmNavigator->IsVisible());
    EXPECT_TRUE(fmUserInterfaceShowForm->tbStackNavigator->IsDown());

    // A title-bar drag moves a tool window (up and left: the navigator starts
    // at the display area's bottom-right corner).
    const PlatformScreenPoint grip = MapToScreen(*fmNavigator->pnlClose, 10, 8);
    const std::int32_t left = fmNavigator->Left(), top = fmNavigator->Top();
    Xdo("mousemove " + std::to_string(grip.X) + " " + std::to_string(grip.Y));
    Xdo("mousedown 1");
    Xdo("mousemove " + std::to_string(grip.X - 60) + " " + std::to_string(grip.Y - 40));
    Xdo("mousemove " + std::to_string(grip.X - 120) + " " + std::to_string(grip.Y - 80));
    Xdo("mouseup 1");
    EXPECT_EQ(fmNavigator->Left(), left - 120);
    EXPECT_EQ(fmNavigator->Top(), top - 80);

    // The layout chooser drops down under its button; Fourplex gives layout 7.
    const PlatformScreenPoint button = MapToScreen(*fmUserInterfaceShowForm->tbLocationPackages, 0, 0);
    ClickAt(Centre(*fmUserInterfaceShowForm->tbLocationPackages));
    ASSERT_TRUE(fmCanvasViewStatusForm->IsVisible());
    EXPECT_EQ(fmCanvasViewStatusForm->Left(), button.X);
    EXPECT_EQ(fmCanvasViewStatusForm->Top(), button.Y + 32);
    ClickAt(Centre(*fmCanvasViewStatusForm->tbViewFour));
    EXPECT_FALSE(fmCanvasViewStatusForm->IsVisible());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Layout 7"});

    // The matrix chooser picks by a move and a click.
    UI->GetMatrix()->SetMatrix(40, 30, 1, 1);
    ClickAt(Centre(*fmUserInterfaceShowForm->tbMatrix));
    ASSERT_TRUE(fmMatrixForm->IsVisible());
    // The first move puts the pointer on the selection's corner; the next one picks.
    const PlatformScreenPoint cell = Centre(*fmMatrixForm->abCanvasMatrix1.Cell(2, 3));
    Xdo("mousemove " + std::to_string(cell.X) + " " + std::to_string(cell.Y));
    Xdo("mousemove " + std::to_string(cell.X + 1) + " " + std::to_string(cell.Y));
    Xdo("click 1");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Matrix 3 4"});
    EXPECT_FALSE(fmMatrixForm->IsVisible());

    // Wheel over the container: 5 forward, 4 back, 6 and 7 nothing.
    const PlatformScreenPoint middle{640, 37 + 400};
    Xdo("mousemove " + std::to_string(middle.X) + " " + std::to_string(middle.Y));
    const std::pair<int, std::vector<std::string>> wheel[] = {{5, {"Step 1"}}, {4, {"Step -1"}}, {6, {}}, {7, {}}};
    for (const auto& [b, expected] : wheel) {
        Xdo("click " + std::to_string(b));
        EXPECT_EQ(TakeLog(), expected) << "button " << b;
    }

    // Keys on the container; Delete typed into an edit removes nothing.
    Xdo("click 1");
    TakeLog();
    Xdo("key ctrl+shift+Delete");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"ClearActive"});
    platform::PlatformLineEdit edWindow(fmWindowLevel->PanelTop.get());
    edWindow.SetBounds(4, 4, 100, 22);
    edWindow.SetText("400");
    ClickAt(Centre(*fmUserInterfaceShowForm->tbWindowLevel));
    ASSERT_TRUE(fmWindowLevel->IsVisible());
    ClickAt(Centre(edWindow));
    TakeLog();
    Xdo("key Home");
    Xdo("key Delete");
    EXPECT_EQ(edWindow.GetText(), "00");
    EXPECT_TRUE(TakeLog().empty());
    GrabScreen("tool_windows");

    // Close saves the places, then ends the program; the next start puts the
    // moved window back.
    const std::int32_t movedLeft = fmNavigator->Left(), movedTop = fmNavigator->Top();
    ClickAt(Centre(*fmUserInterfaceShowForm->sbClose));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"terminated 0"});
    Holder.reset();
    Create();
    EXPECT_EQ(fmNavigator->Left(), movedLeft);
    EXPECT_EQ(fmNavigator->Top(), movedTop);
}

}  // namespace
