// The query windows on a real X server, typed into and clicked with xdotool:
// the filter window applied by Enter and dragged by its caption, the logon
// window with a masked password, the edit window and the question box
// answered by keys. Screenshots are kept beside the other e2e grabs.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include "QueryFixture.h"
#include "platform/gui/PlatformForm.h"
#include "support/RunCommand.h"
#include "ui/query/dialogs/TDialogBoxForm.h"
#include "ui/query/filters/TTelmoraFiltersForm.h"
#include "ui/query/dialogs/TfmEditSeries.h"
#include "ui/query/logon/TfmLogonTelmora.h"
#include "support/OnScreen.h"

namespace {

using platform::MapToScreen;
using platform::PlatformModalResult;
using platform::PlatformScreenPoint;

using testsupport::Pump;

// Runs one xdotool command and then pumps the Qt event loop for 200 ms, so the resulting X events
// are handled before the caller goes on. A failing command is recorded as a test failure but does
// not stop the test.
void XdoTool(const std::string& args)
{
    const testsupport::CommandResult r = testsupport::RunCommand("xdotool " + args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.output;
    Pump(200);
}

// The control's middle is mapped to screen coordinates at the moment of the call, so the control
// must already be shown and in its place. The move and the click are separate commands, which lets
// the window handle the hover before the press.
void ClickCentre(const platform::PlatformControl& c)
{
    const PlatformScreenPoint p = MapToScreen(c, c.Width() / 2, c.Height() / 2);
    XdoTool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
    XdoTool("click 1");
}

class QueryOnScreenTest : public querytest::QueryFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first; clearing the fakes after it leaves the real screen, depth
        // and pointer in force for the test body.
        QueryFixture::SetUp();
        platform::PlatformScreens::SetFakeMonitors(std::nullopt);
        platform::PlatformScreens::SetFakeDepth(std::nullopt);
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        FShots = std::filesystem::path(ORVENIX_BINARY_DIR) / "ui_e2e_screenshots";
        std::filesystem::create_directories(FShots);
    }
    void Grab(const std::string& name)
    {
        // The wait gives pending repaints time to reach the X server, since the grab takes the
        // root window and not a widget's own buffer.
        Pump(300);
        const auto r = testsupport::RunCommand("import -window root '" + (FShots / (name + ".png")).string() + "'");
        EXPECT_EQ(r.status, 0) << r.output;
    }
    std::filesystem::path FShots;
};

TEST_F(QueryOnScreenTest, FilterWindowTypedAppliedAndDragged)
{
    TTelmoraFiltersForm w;
    TabTelmoraFilterFrame& f = *w.GetFilterFrame();
    // One entry is added per apply, so the comparison with a one-element vector also fails if
    // Enter applies the filters twice or not at all.
    std::vector<std::string> applied;
    w.OnApplyFilters = [&applied](TabFiltersContainer& c) {
        applied.push_back(c.GetField(TabFiltersContainer::kPatientName)->GetText() + "|" +
                          c.GetField(TabFiltersContainer::kStudyDescription)->GetText());
    };
    w.Show();
    Pump(500);
    ClickCentre(*f.edPatientName);
    XdoTool("type --delay 30 'DOE*'");
    ClickCentre(*f.edStudyDescription);
    XdoTool("type --delay 30 'HEAD'");
    XdoTool("key Return");
    Grab("query_filter_window");
    EXPECT_EQ(applied, std::vector<std::string>{"DOE*|HEAD"});
    EXPECT_FALSE(f.GetCleared());

    // Grip, place and colour are read before the button goes down; once the window moves, the same
    // mapping would give another screen point.
    const PlatformScreenPoint grip = MapToScreen(*w.pnlClose, 40, 8);
    const std::int32_t left = w.Left(), top = w.Top();
    const std::uint32_t bar = w.pnlClose->GetColor();
    XdoTool("mousemove " + std::to_string(grip.X) + " " + std::to_string(grip.Y));
    XdoTool("mousedown 1");
    // The drag takes two steps to offsets 50,30 and 100,60 from the grip. The window must end
    // 100,60 away, so adding up both offsets (150,90) would fail.
    XdoTool("mousemove " + std::to_string(grip.X + 50) + " " + std::to_string(grip.Y + 30));
    XdoTool("mousemove " + std::to_string(grip.X + 100) + " " + std::to_string(grip.Y + 60));
    XdoTool("mouseup 1");
    EXPECT_EQ(w.Left(), left + 100);
    EXPECT_EQ(w.Top(), top + 60);
    EXPECT_EQ(w.pnlClose->GetColor(), bar);
    w.Close();
}

TEST_F(QueryOnScreenTest, LogonPasswordTypedMaskedAndEntered)
{
    WriteSettings("IPAddress=127.0.0.1\r\nPort=40000\r\nUser=doctor\r\n");
    TfmLogonTelmora w(FDir.string());
    ASSERT_EQ(w.ReadSettings(), "");
    std::string shown;
    // RunLogon blocks in its modal loop, so the typing is queued beforehand and runs inside that
    // loop. Capturing locals by reference works because they outlive the call.
    QTimer::singleShot(700, [&] {
        ClickCentre(*w.edPassword);
        XdoTool("type --delay 30 'kestrel'");
        // Read before Return, while the window is still open: seven typed letters must show as
        // seven asterisks, and GetPassword later gives the plain word.
        shown = w.edPassword->GetShownText();
        Grab("query_logon_masked");
        XdoTool("key Return");
    });
    EXPECT_EQ(w.RunLogon(), PlatformModalResult::Ok);
    EXPECT_EQ(shown, "*******");
    EXPECT_EQ(w.GetPassword(), "kestrel");
    EXPECT_EQ(w.GetPort(), 40000);
}

TEST_F(QueryOnScreenTest, EditWindowAndQuestionBoxAnsweredByKeys)
{
    TfmEditSeries w(FDir.string());
    TabEditFrame& f = *w.FGetEditFrame();
    f.Initialization();
    TabEditContainer texts;
    *texts.FieldByIndex(TabEditContainer::kPatientName) = "DOE^JOHN";
    ASSERT_EQ(f.ReInitialization(texts), "");
    QTimer::singleShot(700, [&] {
        ClickCentre(*f.edPatientID);
        // The letters are dropped by the patient ID field, so 12ab34 arrives in the container as
        // 1234.
        XdoTool("type --delay 30 '12ab34'");
        ClickCentre(*f.cbStudyDescription);
        XdoTool("type --delay 30 'KNEE'");
        Grab("query_edit_window");
        // This click ends ShowModal with Ok; without it the test would stay in the modal loop.
        ClickCentre(*w.FApply->GetButtonPanel());
    });
    EXPECT_EQ(w.ShowModal(), PlatformModalResult::Ok);
    EXPECT_EQ(*f.FGetEditContainer().FieldByIndex(TabEditContainer::kPatientId), "1234");
    EXPECT_EQ(*f.FGetEditContainer().FieldByIndex(TabEditContainer::kStudyDescription), "KNEE");

    struct Case {
        const char* cancel;
        const char* keys;
        std::int32_t result;
    };
    // With a No button, Return answers Cancel, so No is the default. With an empty cancel caption
    // Yes is the sole answer, and even Escape gives Ok.
    const Case cases[] = {{"No", "Return", PlatformModalResult::Cancel},
                          {"", "Escape", PlatformModalResult::Ok},
                          {"No", "alt+y", PlatformModalResult::Ok},
                          {"No", "alt+n", PlatformModalResult::Cancel}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        TDialogBoxForm box;
        box.Initialization("Delete the selected series?", "Yes", c.cancel);
        const std::string shot = "query_question_box_" + std::to_string(n++);
        // The picture name is captured by value, the rest by reference; the box and the case stay
        // alive until ShowModal returns.
        QTimer::singleShot(700, [&, shot] {
            Grab(shot);
            XdoTool(std::string("key ") + c.keys);
        });
        EXPECT_EQ(box.ShowModal(), c.result);
    }
}

}  // namespace
