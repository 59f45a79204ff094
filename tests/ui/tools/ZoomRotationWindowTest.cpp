// The zoom and rotation windows: percentages typed or chosen, the fixed-zoom
// bits, and the rotation codes with their swapped control names.
#include "ToolWindowHelpers.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "ui/tools/TfmRotation.h"
#include "ui/tools/TfmZoom.h"

namespace {

// The windows exist only after Create, so the two handlers are attached after it. Zoom factors are
// kept as floats instead of log texts, which lets the tests compare them exactly, without rounding
// by a text conversion.
class ZoomRotationWindowTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SetArea(0, 1000, 737);
        Create();
        TanIImageProcessing& ip = *UI->GetImageProcessing();
        ip.OnZoom = [this](float z) { Zooms.push_back(z); };
        ip.OnFixedZoom = [this](std::int32_t m) { Log.push_back("Fixed " + std::to_string(m)); };
    }
    // Swapping with an empty vector returns the factors and clears the member in one step, so each
    // expectation sees only what came since the previous call.
    std::vector<float> TakeZooms()
    {
        std::vector<float> out;
        out.swap(Zooms);
        return out;
    }
    std::vector<float> Zooms;
};

// The typed number is a percentage and the event carries it divided by 100, held between 0.1 and
// 10. So 250 gives 2.5, 5 is raised to 0.1 and 2000 is cut to 10. A blank edit counts as the lower
// limit, and twenty digits end at the upper one instead of overflowing.
TEST_F(ZoomRotationWindowTest, TypedPercentagesAreClamped)
{
    TfmZoom& z = *fmZoom;
    z.Show();
    QWidget* edit = z.edZoom->Native();
    const struct {
        std::string typed;
        float factor;
    } cases[] = {
        {"10", 0.1f}, {"", 0.1f}, {"5", 0.1f}, {"250", 2.5f}, {"2000", 10.0f}, {"12345678901234567890", 10.0f},
    };
    for (const auto& c : cases) {
        z.edZoom->SetText("");
        TypeInto(edit, c.typed);
        PressKey(edit, Qt::Key_Return);
        EXPECT_EQ(TakeZooms(), std::vector<float>{c.factor}) << c.typed;
    }
    // A minus sign and a decimal point are refused; leaving applies nothing.
    z.edZoom->SetText("");
    TypeInto(edit, "-1.5");
    EXPECT_EQ(z.edZoom->GetText(), "15");
    // The 15 left in the edit would be a valid zoom of 0.15, so the silence comes from leaving the
    // edit and not from a refused value. The window and level edits differ here: they do apply on
    // leaving.
    z.edZoom->Native()->clearFocus();
    EXPECT_TRUE(TakeZooms().empty());
}

TEST_F(ZoomRotationWindowTest, MenuResetAndShownZoom)
{
    TfmZoom& z = *fmZoom;
    std::vector<std::string> captions;
    // Clicks the items in menu order and gathers the captions in the same pass, so the two lists
    // below can be matched entry by entry.
    for (const auto& item : z.ppmZoom->Items()) {
        item->Click();
        captions.push_back(item->GetCaption());
    }
    EXPECT_EQ(TakeZooms(), (std::vector<float>{0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(captions, (std::vector<std::string>{"10 %", "25 %", "50 %", "75 %", "100 %", "150 %", "200 %", "300 %",
                                                  "400 %"}));
    z.tbResetZoom->Click();
    EXPECT_EQ(TakeZooms(), std::vector<float>{1.0f});

    // The shown percentage is cut off, not rounded: 0.999 shows 99, and a third shows 33. Showing
    // a zoom fires nothing, which keeps the viewer from being sent its own value.
    const std::pair<float, std::string> shown[] = {{0.999f, "99"}, {1.5f, "150"}, {1.0f / 3, "33"}, {10.0f, "1000"}};
    for (const auto& [factor, text] : shown) {
        UI->GetImageProcessing()->SetZoom(factor);
        EXPECT_EQ(z.edZoom->GetText(), text) << factor;
    }
    EXPECT_TRUE(TakeZooms().empty());
}

// Bit 1 belongs to tbZoomInFixed and bit 2 to tbZoomOutFixed, and the event carries the sum.
// Pressing out, in, out, in gives 2, then 2 + 1 = 3, then 1 once out is released, then 0.
TEST_F(ZoomRotationWindowTest, FixedZoomBits)
{
    TfmZoom& z = *fmZoom;
    z.tbZoomOutFixed->Click();
    z.tbZoomInFixed->Click();
    z.tbZoomOutFixed->Click();
    z.tbZoomInFixed->Click();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Fixed 2", "Fixed 3", "Fixed 1", "Fixed 0"}));
    for (std::int32_t mode = 0; mode <= 3; ++mode) {
        UI->GetImageProcessing()->SetFixedZoom(mode);
        EXPECT_EQ(z.GetFixedZoom(), mode);
        EXPECT_EQ(z.tbZoomInFixed->IsDown(), (mode & 1) != 0);
        EXPECT_EQ(z.tbZoomOutFixed->IsDown(), (mode & 2) != 0);
    }
    // Modes outside 0 to 3 are ignored. The 3 from the last pass of the loop stays, and the
    // buttons fire nothing.
    UI->GetImageProcessing()->SetFixedZoom(4);
    UI->GetImageProcessing()->SetFixedZoom(-1);
    EXPECT_EQ(z.GetFixedZoom(), 3);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(z.FActivationMode, 8);
}

// A hidden window opens only when the zoom is below 1 and the mode is exactly 1; mode 3 contains
// that bit but does not count. A window already open stays open.
TEST_F(ZoomRotationWindowTest, ZoomBelowOneWhileFittingWithoutEnlargingShowsTheHiddenWindowInTheSameMouseMode)
{
    TfmZoom& z = *fmZoom;
    const struct {
        float zoom;
        std::int32_t mode;
        bool visible;  // before
        bool shown;    // after
    } cases[] = {
        {0.5f, 1, false, true},  {0.999f, 1, false, true}, {1.0f, 1, false, false}, {2.0f, 1, false, false},
        {0.5f, 0, false, false}, {0.5f, 2, false, false},  {0.5f, 3, false, false}, {0.5f, 1, true, true},
    };
    for (const auto& c : cases) {
        // Each row starts from a closed window, whatever the row before left, and opens it again
        // only where asked.
        z.Close();
        if (c.visible) z.Show();
        // Set after the window was closed or shown, so that only the two calls below can disturb
        // it. The 7 differs from the zoom window's own mode 8, so an activation by mistake would
        // be noticed.
        UI->GetCanvas()->GetViewport1()->SetToolMode(7);
        // The mode goes in before the zoom because SetZoom is what opens the window. In the third
        // row mode 1 arrives while the zoom is still 0.999 and nothing opens; the zoom of 1 that
        // follows keeps it hidden.
        UI->GetImageProcessing()->SetFixedZoom(c.mode);
        UI->GetImageProcessing()->SetZoom(c.zoom);
        EXPECT_EQ(z.IsVisible(), c.shown) << c.zoom << " mode " << c.mode << " visible " << c.visible;
        EXPECT_EQ(z.edZoom->GetText(), std::to_string(std::int32_t(c.zoom * 100))) << c.zoom;
        EXPECT_EQ(UI->GetCanvas()->GetViewport1()->GetToolMode(), 7) << c.zoom << " mode " << c.mode;
    }
    EXPECT_TRUE(TakeZooms().empty());
    EXPECT_TRUE(TakeLog().empty());
}

// For the two flip buttons the hint and the event agree with each other and contradict the control
// name: tbFlipVertical flips horizontally. Whoever wires these buttons has to go by the event. The
// pop-up menu's flip items are not swapped.
TEST_F(ZoomRotationWindowTest, RotationCodesFollowHintsNotNames)
{
    TfmRotation& r = *fmRotation;
    // The degree sign as its two UTF-8 bytes, written out so that the encoding of the source file
    // does not matter.
    const std::string degree = "\xC2\xB0";
    const struct {
        platform::PlatformToolButton* button;
        std::string hint;
        std::string event;
    } cases[] = {
        {r.tbRotate180.get(), ui::Tr("Rotate_on_180") + degree, "Rotate180"},
        {r.tbRotateLeft90.get(), ui::Tr("Rotate_on_-90") + degree, "RotateMinus90"},
        {r.tbRotateRight90.get(), ui::Tr("Rotate_on_90") + degree, "RotatePlus90"},
        {r.tbFlipVertical.get(), ui::Tr("Flip_Horizontal"), "FlipHorizontal"},
        {r.tbFlipHorizontal.get(), ui::Tr("Flip_Vertical"), "FlipVertical"},
        {r.tbResetRotation.get(), ui::Tr("Reset_Rotations"), "ResetOrientation"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.button->GetHint(), c.hint);
        c.button->Click();
        EXPECT_EQ(TakeLog(), std::vector<std::string>{c.event}) << platform::GetControlName(*c.button);
    }
    // Only the two quarter turns are disabled. The half turn, both flips and the reset stay
    // available.
    UI->GetImageProcessing()->SetRotationEnabled(false);
    for (const auto& c : cases) {
        const bool quarter = c.button == r.tbRotateLeft90.get() || c.button == r.tbRotateRight90.get();
        EXPECT_EQ(c.button->IsEnabled(), !quarter) << platform::GetControlName(*c.button);
    }
    EXPECT_FALSE(r.IsExpandable());
    EXPECT_EQ(r.lbCaption->GetText(), "  " + ui::Tr("Rotation"));
}

}  // namespace
