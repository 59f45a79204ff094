// The display controller of one viewport over a real package of the MR
// volume: the refresh tick, the tools on and off, the page change, and the
// general buttons while active.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingLocolizer.h"
#include "RecordingUserInterface.h"
#include "ViewerFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "platform/gui/PlatformDialogs.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

using viewertest::Road;

// Fixture with one controller for viewport 1. Its timers come from road's clock, so the refresh
// tick moves only when a test calls Advance. road is declared ahead of controller: it exists
// before the timer factory can run and is destroyed after the controller.
struct DisplayController : ::testing::Test {
    DisplayController() : controller(1, [this] { return road.clock.NewTimer(); })
    {
        // The responder is static and captures this fixture, so it must not outlive it; the
        // destructor swaps in an empty one.
        platform::PlatformDialogs::SetMessageResponder(
            [this](const std::string&, const std::string& text, platform::PlatformMessageIcon) {
                boxes.push_back(text);
            });
        ui.Create();
        ui.canvas->MakeUsualViewport1();
        TnaRecordList records;
        auto names = viewertest::VolumeNames();
        // Ten images carry the expected numbers below: a count of 10, a last image to move to, and
        // a full second page of four (images 4 to 7).
        names.resize(10);
        auto node = viewertest::MakeSeries(viewertest::DataFolder(), names, "MR", records);
        // EXPECT and not ASSERT, because gtest's fatal checks return from the function and can't
        // be used in a constructor. A failed load therefore doesn't stop the test body from
        // running.
        EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, 1, false), "");
        road.Settle();
        package = road.packages->GetPackage(1);
        controller.OnShown = [this] { ++shown; };
    }
    ~DisplayController() override { platform::PlatformDialogs::SetMessageResponder({}); }
    // Kept out of the constructor so that a test can clear the log between the wiring and the step
    // it checks. The package goes in last, when the user interface, memory and canvases are
    // already there.
    void Bind()
    {
        controller.SetUserInterface(&ui);
        controller.SetMemoryManager(&road.memory);
        controller.SetCanvasManager(ui.canvas->GetViewport1());
        controller.SetPackage(package);
    }

    Road road;
    viewertest::RecordingLocolizer localizer;
    viewertest::RecordingUserInterface ui;
    TnaShowDicomPackage controller;
    // Borrowed from road.packages. It stays usable after the controller forgets it, which the last
    // test relies on.
    TnaDicomPackageBasis* package = nullptr;
    int shown = 0;
    std::vector<std::string> boxes;
};

TEST_F(DisplayController, TheRefreshTickPushesTheToolsThenReportsShown)
{
    Bind();
    EXPECT_TRUE(controller.IsNewPackage());
    // Drops what the wiring itself pushed, since the log is later compared as a whole list where
    // an extra line or another order fails.
    ui.log.Clear();
    controller.AfterLoad();
    EXPECT_EQ(localizer.own, std::vector<std::string>{"Localizer.Close"}) << "a series without localizer images";
    // AfterLoad closes the localizer at once but only arms the tick; the tools and OnShown wait
    // for kRefreshMs.
    EXPECT_TRUE(controller.IsRefreshPending());
    EXPECT_EQ(shown, 0);
    road.clock.Advance(TnaShowDicomPackage::kRefreshMs);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(controller.IsNewPackage());
    // The first of ten images is current, so First, Previous and the previous page are off while
    // Last, Next and the next page are on.
    const std::vector<std::string> pushed = {
        "Navigator.SetPosition 0",         "Navigator.SetFirstEnabled 0",    "Navigator.SetLastEnabled 1",
        "Navigator.SetNextEnabled 1",      "Navigator.SetPreviousEnabled 0", "Navigator.SetNextPageEnabled 1",
        "Navigator.SetPreviousPageEnabled 0",
        // then image processing, measurement with its unit, cine, window/level and zoom
        "ImageProcessing.SetInvertDown 0", "ImageProcessing.SetRotationEnabled 1",
        "ImageProcessing.SetLungCadDown 0", "ImageProcessing.SetLungCadEnabled 0",
        "Measurement.SetDeleteLastEnabled 0", "Measurement.SetClearActiveEnabled 0",
        "Measurement.SetClearAllEnabled 0", "Measurement.SetPixelsValueEnabled 1",
        "Measurement.SetCalibrationVisible 0", "Measurement.SetMonochrome 0", "Measurement.SetCalibrationUnit mm",
        "Cinemator.SetForward 1", "Cinemator.SetLoop 1", "Cinemator.SetInterval 40",
        "WindowLevel.SetEnabled 1", "WindowLevel.SetWindow 65535", "WindowLevel.SetLevel 32767",
        "ImageProcessing.SetZoom 1", "ImageProcessing.SetFixedZoom 1",
    };
    EXPECT_EQ(ui.log.Lines(), pushed);
    road.clock.Advance(10 * TnaShowDicomPackage::kRefreshMs);
    EXPECT_EQ(shown, 1) << "one tick";
}

TEST_F(DisplayController, ToolsOnBindTheGeneralButtonsAndOffClearsThem)
{
    Bind();
    ui.log.Clear();
    controller.ActivateTools(true);
    // Read from the package, so the expected line follows its apply-to-all state and assumes no
    // default.
    const std::string down = package->GetImageProcessingManager()->IsApplyToAll() ? "1" : "0";
    // The adapters in their order (matrix, navigator, measurement, window/level, zoom, MPR, info, magnifier,
    // image processing, cine), then the general buttons.
    EXPECT_EQ(ui.log.Lines(),
              (std::vector<std::string>{"Matrix.SetMatrix 10 10 1 1", "Navigator.SetCount 10", "WindowLevel.SetEnabled 1",
                                        "WindowLevel.SetWindow 65535", "WindowLevel.SetLevel 32767",
                                        "WindowLevel.SetPresets MR 1", "ImageProcessing.SetZoom 1",
                                        "ImageProcessing.SetFixedZoom 1", "Magnifier.SetFactor 2",
                                        "Magnifier.SetOptimization 1", "Magnifier.SetSize 90",
                                        "ImageProcessing.SetInvertDown 0",
                                        "ImageProcessing.SetLungCadDown 0", "Cinemator.SetEnabled 1",
                                        "General.SetSynchronizeEnabled 1", "General.SetSynchronizeDown " + down,
                                        "General.SetMPRMode 0"}));
    // Handlers leave no line in the log, so their binding is checked on the callbacks themselves.
    EXPECT_TRUE(ui.general->OnSynchronize && ui.general->OnReset && ui.general->OnLocalizer &&
                ui.general->OnSaveToFile && ui.general->OnSaveToClipboard);
    ui.log.Clear();
    const std::int32_t index = controller.GetNavigator()->GetIndex();
    ui.general->OnSaveToClipboard();
    EXPECT_TRUE(ui.log.Lines().empty()) << "Save to Clipboard changes nothing";
    EXPECT_EQ(controller.GetNavigator()->GetIndex(), index);

    // The log is still empty here, as the clipboard check has just shown, so the list below holds
    // only what switching off pushes.
    controller.ActivateTools(false);
    // A negated "or": one handler left bound is enough to fail.
    EXPECT_FALSE(ui.general->OnSynchronize || ui.general->OnReset || ui.general->OnLocalizer ||
                 ui.general->OnSaveToFile || ui.general->OnSaveToClipboard);
    EXPECT_FALSE(ui.navigator->OnNextPage);
    // The window/level window's state and the cine controls follow the
    // series whatever the flag.
    EXPECT_EQ(ui.log.Lines(), (std::vector<std::string>{"WindowLevel.SetEnabled 1", "Cinemator.SetEnabled 1"}));
}

TEST_F(DisplayController, APageChangeUpdatesMemoryCaptionsAndGrid)
{
    Bind();
    controller.AfterLoad();
    road.clock.Advance(TnaShowDicomPackage::kRefreshMs);
    controller.ActivateTools(true);
    // A 2 by 2 matrix makes a page of four, so one page down moves the page start from 0 to 4 and
    // shows images 4 to 7 on canvases 0 to 3.
    controller.GetNavigator()->SetMatrix(2, 2);
    ui.Key("PageDown");
    EXPECT_EQ(controller.GetNavigator()->GetPageStart(), 4);
    TabCanvasManagerProcess* viewport = ui.canvas->GetViewport1();
    TiaInfoCaption caption;
    for (std::int32_t i = 0; i < 4; ++i) {
        // Captions, canvases and visibility are checked before Settle, so they have to be right as
        // soon as the page changes.
        EXPECT_TRUE(viewport->GetCanvas(i)->GetCaption()->GetText() ==
                    caption.GetImageLine(package->GetObject(4 + i)->GetFileInfo()))
            << i;
        EXPECT_EQ(package->GetObject(4 + i)->GetShowPort()->GetCanvas(), viewport->GetCanvas(i));
        EXPECT_TRUE(viewport->GetCanvas(i)->IsVisible());
    }
    // Index 4 is the fifth canvas, the first one past the 2 by 2 grid.
    EXPECT_FALSE(viewport->GetCanvas(4)->IsVisible());
    EXPECT_EQ(package->GetObject(0)->GetShowPort()->GetCanvas(), nullptr) << "the old page lets go of its canvases";
    // The pixel buffers are looked at only after Settle has let the outstanding work finish.
    road.Settle();
    for (std::int32_t i = 4; i < 8; ++i)
        EXPECT_EQ(package->GetObject(i)->GetShowPort()->GetPixelsBuffer()->GetState(), 2) << i;
}

TEST_F(DisplayController, AFailedSaveShowsTheEngineText)
{
    Bind();
    controller.ActivateTools(true);
    // The folder doesn't exist, so the write fails. The .png and the .bmp path must each bring up
    // one box of their own.
    ui.general->OnSaveToFile("/nonexistent-folder/view.png");
    // ASSERT, because boxes[0] is read next and would be out of range if no box came.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].empty());
    ui.general->OnSaveToFile("/nonexistent-folder/view.bmp");
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(DisplayController, ForgettingThePackageStopsTheTickAndUnbinds)
{
    Bind();
    controller.AfterLoad();
    controller.ActivateTools(true);
    // Called while the tick is still pending and the tools are on, so both have to be undone here.
    controller.ForgetPackage();
    EXPECT_FALSE(controller.IsRefreshPending());
    EXPECT_EQ(controller.GetPackage(), nullptr);
    EXPECT_FALSE(ui.navigator->OnNextPage);
    // The package outlives the binding, so its navigator must not keep a callback into the
    // controller.
    EXPECT_FALSE(package->GetNavigatorManager()->OnIndexChanged);
    // Ten intervals pass to prove that the armed tick really is dead and not merely reported as
    // such.
    road.clock.Advance(10 * TnaShowDicomPackage::kRefreshMs);
    EXPECT_EQ(shown, 0);
}

}  // namespace
