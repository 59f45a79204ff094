// The window/level, zoom, image-processing, measurement, matrix and info
// adapters on a loaded series: each window event and canvas drag reaches the
// series' manager, the values go back to the window, and the repaint covers
// the current image or the page.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "AdapterBench.h"
#include "ViewerFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/overlays/TnaMeasurement.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaWindowLevel.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformScreens.h"
#include "viewer/adapters/TiaInfoInterface.h"
#include "viewer/adapters/TnaImageProcessingInterface.h"
#include "viewer/adapters/TnaMatrixInterface.h"
#include "viewer/adapters/TnaMeasurementInterface.h"
#include "viewer/adapters/TnaWindowLevelInterface.h"
#include "viewer/adapters/TnaZoomInterface.h"

namespace {

using viewertest::RecordingUserInterface;
using viewertest::Bench;
using Log = std::vector<std::string>;

// Builds an expected log line in the recorder's form: Call("WindowLevel.SetWindow", 555) gives
// "WindowLevel.SetWindow 555".
std::string Call(const char* name, std::int32_t v) { return std::string(name) + " " + std::to_string(v); }

// Window/level.

TEST(WindowLevelAdapter, WindowEventsReachTheManagerAndRepaintByApplyToAll)
{
    // One window event per row. The bench is made inside the loop, so the handler is fired through
    // a plain function that gets the interface as its argument, and no row sees the values left by
    // another.
    struct Row {
        const char* label;
        void (*fire)(RecordingUserInterface&);
        bool pushesBoth;  // window and level go back, else the one changed
    };
    const Row rows[] = {
        {"window", [](RecordingUserInterface& u) { u.windowLevel->OnWindow(300); }, false},
        {"level", [](RecordingUserInterface& u) { u.windowLevel->OnLevel(120); }, false},
        {"preset", [](RecordingUserInterface& u) { u.windowLevel->OnPreset(0); }, true},
        {"reset", [](RecordingUserInterface& u) { u.windowLevel->OnReset(); }, true},
    };
    for (bool all : {false, true}) {
        for (const Row& row : rows) {
            Bench b;
            TnaWindowLevelInterface a;
            b.Wire(a);
            a.SetManager(b.package->GetWindowLevelManager());
            a.SetApplyToAll(all);
            b.package->GetNavigatorManager()->GoTo(2);
            // The images get different values, so the 555 and 55 sent on activation can only come
            // from the current image, 2, and the 777 on image 0 shows later whether apply to all
            // reached it.
            b.WindowLevel(0)->SetWindow(777);
            b.WindowLevel(2)->SetWindow(555);
            b.WindowLevel(2)->SetLevel(55);
            a.Activate(true);
            const Log activation = b.ui.log.Take();
            // The first four lines are read by index below, so a shorter log has to end the test
            // here. Only the start of the presets line is compared, since the preset list itself
            // follows it.
            ASSERT_GE(activation.size(), 4u) << row.label;
            EXPECT_EQ(activation[0], "WindowLevel.SetEnabled 1");
            EXPECT_EQ(activation[1], Call("WindowLevel.SetWindow", 555));
            EXPECT_EQ(activation[2], Call("WindowLevel.SetLevel", 55));
            EXPECT_EQ(activation[3].rfind("WindowLevel.SetPresets MR ", 0), 0u) << activation[3];
            // Activation has its own log lines. Forgetting them lets the checks below count one
            // event alone.
            b.Forget();

            row.fire(b.ui);
            TnaWindowLevelManager* m = b.package->GetWindowLevelManager();
            // Window comes before level when both are sent. A typed value sends back only the
            // field that changed, while a preset or a reset changes both.
            Log expected;
            if (row.pushesBoth || std::string(row.label) == "window") expected.push_back(Call("WindowLevel.SetWindow", m->GetWindow()));
            if (row.pushesBoth || std::string(row.label) == "level") expected.push_back(Call("WindowLevel.SetLevel", m->GetLevel()));
            EXPECT_EQ(b.ui.log.Take(), expected) << row.label << " all " << all;
            // One event gives exactly one repaint: the page with apply to all, the current image
            // without.
            EXPECT_EQ(b.changed, std::vector<bool>{all}) << row.label;
            EXPECT_EQ(b.before, 1) << row.label;
            if (std::string(row.label) == "window") {
                EXPECT_EQ(b.WindowLevel(2)->GetWindow(), 300);
                EXPECT_EQ(b.WindowLevel(0)->GetWindow(), all ? 300 : 777) << "apply to all " << all;
            }
        }
    }
}

// The step is pixels x 2^bits / (screen size x factor), added to the start value and cut toward
// zero. The factor depends on the bit depth.
TEST(WindowLevelAdapter, DragStepsFollowBitsStoredAndTheScreen)
{
    // 12 bits on 1280 x 1024: 10 px down gives +40 window, 10 px across +32 level.
    EXPECT_EQ(TnaWindowLevelInterface::DragValue(0, 10, 12, 1024), 40);
    // 10 x 4096 / 1024 gives 40 and 10 x 4096 / 1280 gives 32, so the same drag moves the value
    // less on a larger screen.
    EXPECT_EQ(TnaWindowLevelInterface::DragValue(0, 10, 12, 1280), 32);
    EXPECT_EQ(TnaWindowLevelInterface::DragValue(100, -10, 12, 1024), 60);
    // Truncation toward zero on both sides.
    EXPECT_EQ(TnaWindowLevelInterface::DragValue(0, 1, 8, 1000), 0);   // 0.256
    // -1 x 256 / 100 is -2.56, which becomes -2. Rounding down would give -3.
    EXPECT_EQ(TnaWindowLevelInterface::DragValue(0, -1, 8, 100), -2);  // -2.56

    struct Row {
        std::int32_t bits;
        double factor;
    };
    // Depths from 8 to 16 have their own factor, and the depths tried outside that range use 1.0.
    // For 100 px on a size of 1024, 9 bits give a step of 125, 15 bits 800 and 16 bits 160.
    const Row table[] = {{8, 1.0},  {9, 0.4},  {10, 0.45}, {11, 0.5}, {12, 1.0}, {13, 1.0},
                         {14, 1.0}, {15, 4.0}, {16, 40.0}, {0, 1.0},  {1, 1.0},  {17, 1.0}, {40, 1.0}};
    for (const Row& r : table) {
        EXPECT_EQ(TnaWindowLevelInterface::DragFactor(r.bits), r.factor) << r.bits;
        // The step is narrowed to float before it is added, so the expected value carries
        // single-precision rounding.
        const double step = float(100.0 * std::ldexp(1.0, r.bits) / (1024.0 * r.factor));
        // At 40 bits the step is about 1.07e11, far above the int range. The limit has to come
        // before the cast, because converting such a double to an int is undefined.
        const double sum = std::min(std::trunc(1000 + step), double(INT_MAX));
        EXPECT_EQ(TnaWindowLevelInterface::DragValue(1000, 100, r.bits, 1024), std::int32_t(sum)) << r.bits;
    }
    // Extremes stay in the int range (clean under the sanitizers).
    for (std::int32_t bits : {0, 1, 17, 40, 64, 1000, -5, INT_MAX}) {
        // A drag past either end stops at the limit and does not wrap, whatever the bit depth,
        // including negative and very large ones. The call with a screen size of 0 only has to
        // return; its value is not compared.
        EXPECT_EQ(TnaWindowLevelInterface::DragValue(INT_MAX, INT_MAX, bits, 1), INT_MAX) << bits;
        EXPECT_EQ(TnaWindowLevelInterface::DragValue(INT_MIN, INT_MIN, bits, 1), INT_MIN) << bits;
        (void)TnaWindowLevelInterface::DragValue(0, 7, bits, 0);
    }
}

// The drag has no screen size of its own: the vertical distance is scaled by the height of the
// primary screen for the window, the horizontal one by its width for the level.
TEST(WindowLevelAdapter, CanvasDragOnTheSeriesUsesThePrimaryScreen)
{
    // The second argument picks the primary monitor, here the 1280 x 1024 one at index 1. Using
    // the first monitor would show at once, since 10 px at 12 bits on a height of 600 gives 68 and
    // not 40.
    platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 800, 600}, {0, 0, 1280, 1024}},
                                               1);
    for (std::int32_t bits : {12, 0, 1, 17, 40}) {
        for (bool all : {false, true}) {
            Bench b;
            // The depth is written into each record before the manager is bound and the drag
            // starts, because the drag step is worked out from it.
            for (auto* r : b.records) r->FBitsStored = bits;
            TnaWindowLevelInterface a;
            b.Wire(a);
            a.SetManager(b.package->GetWindowLevelManager());
            a.SetApplyToAll(all);
            a.Activate(true);
            b.WindowLevel(0)->SetWindow(1000);
            b.WindowLevel(0)->SetLevel(500);
            // A marker far from any result of the drag, so image 1 can match the manager's level
            // at the end only if the drag was applied to all images.
            b.WindowLevel(1)->SetLevel(-7777);
            b.Forget();
            ASSERT_TRUE(b.canvases->OnWindowLevelDrag);
            b.canvases->OnWindowLevelDrag(10, 10);
            const std::int32_t w = TnaWindowLevelInterface::DragValue(1000, 10, bits, 1024);
            const std::int32_t l = TnaWindowLevelInterface::DragValue(500, 10, bits, 1280);
            // The fixed results 1000 + 40 and 500 + 32 are checked for 12 bits only. For the other
            // depths the window must show whatever the manager holds after the drag.
            if (bits == 12) {
                EXPECT_EQ(w, 1040);
                EXPECT_EQ(l, 532);
            }
            TnaWindowLevelManager* m = b.package->GetWindowLevelManager();
            if (bits == 12) {
                EXPECT_EQ(m->GetWindow(), 1040);
                EXPECT_EQ(m->GetLevel(), 532);
            }
            EXPECT_EQ(b.ui.log.Take(), (Log{Call("WindowLevel.SetWindow", m->GetWindow()), Call("WindowLevel.SetLevel", m->GetLevel())}));
            EXPECT_EQ(b.changed, std::vector<bool>{all});
            EXPECT_EQ(b.before, 1);
            EXPECT_EQ(b.WindowLevel(1)->GetLevel() == m->GetLevel(), all) << bits;
        }
    }
    // The fake monitors are static and would outlast this test, so they are taken away again for
    // the tests that follow.
    platform::PlatformScreens::SetFakeMonitors(std::nullopt);
}

// A colour image has no window or level to set. Activation therefore sends the disabled state
// alone, with no values or presets, and binds neither the window handlers nor the drag.
TEST(WindowLevelAdapter, ColourImageDisablesTheWindowAndIgnoresDrags)
{
    Bench b(0, {"pydicom__test_files_SC_rgb_jpeg_dcmd.dcm"}, "OT");
    TnaWindowLevelInterface a;
    b.Wire(a);
    a.SetManager(b.package->GetWindowLevelManager());
    a.Activate(true);
    EXPECT_EQ(b.ui.log.Take(), Log{"WindowLevel.SetEnabled 0"});
    EXPECT_FALSE(b.ui.windowLevel->OnWindow.IsFilled());
    EXPECT_FALSE(b.ui.windowLevel->OnReset.IsFilled());
    EXPECT_FALSE(b.canvases->OnWindowLevelDrag) << "Activate leaves the drag unbound";
    a.SetCanvasManager(b.canvases.get());  // a drag bound all the same changes nothing
    // The drag is bound again by the line above, so the handler itself has to notice the colour
    // image and return before the log, the repaint or the before-change.
    b.canvases->OnWindowLevelDrag(50, 50);
    EXPECT_TRUE(b.ui.log.Take().empty());
    EXPECT_TRUE(b.changed.empty());
    EXPECT_EQ(b.before, 0);
}

// Deactivation has to release the canvas drag along with the window events, because the canvas is
// shared with whichever adapter becomes active next.
TEST(WindowLevelAdapter, DeactivationUnbindsWindowAndDrag)
{
    Bench b;
    TnaWindowLevelInterface a;
    b.Wire(a);
    a.SetManager(b.package->GetWindowLevelManager());
    a.Activate(true);
    EXPECT_TRUE(b.ui.windowLevel->OnWindow.IsFilled());
    EXPECT_TRUE(b.canvases->OnWindowLevelDrag);
    a.Activate(false);
    EXPECT_FALSE(b.ui.windowLevel->OnWindow.IsFilled());
    EXPECT_FALSE(b.ui.windowLevel->OnPreset.IsFilled());
    EXPECT_FALSE(b.canvases->OnWindowLevelDrag);
    // Letting go of the canvases after the deactivation must not bind the drag again.
    a.SetCanvasManager(nullptr);
    EXPECT_FALSE(b.canvases->OnWindowLevelDrag);
}

// Zoom.

TEST(ZoomAdapter, TypedZoomEndsFixedModeAndDragsAreClamped)
{
    // Both scopes run on a fresh bench, so the zoom of image 1 shows whether the change stayed on
    // the current image.
    for (bool all : {false, true}) {
        Bench b;
        TnaZoomInterface a;
        b.Wire(a);
        a.SetManager(b.package->GetZoomManager());
        a.SetApplyToAll(all);
        a.Activate(true);
        b.Forget();

        // Choosing a fixed mode sends back the mode alone, without a zoom value.
        b.ui.imageProcessing->OnFixedZoom(3);
        EXPECT_EQ(b.ui.log.Take(), (Log{"ImageProcessing.SetFixedZoom 3"}));
        EXPECT_EQ(b.View(0)->GetFitMode(), 3);
        b.ui.imageProcessing->OnZoom(2.5f);
        EXPECT_EQ(b.View(0)->GetFitMode(), 0) << "a typed zoom ends the fixed mode";
        EXPECT_FLOAT_EQ(b.View(0)->GetZoom(), 2.5f);
        // The order counts: fixed mode 0 goes out first and the typed zoom last. Lines in between
        // are allowed, so only the two ends of the log are checked.
        const Log pushed = b.ui.log.Take();
        ASSERT_GE(pushed.size(), 2u);
        EXPECT_EQ(pushed[0], "ImageProcessing.SetFixedZoom 0");
        EXPECT_EQ(pushed.back(), "ImageProcessing.SetZoom 2.5");
        EXPECT_EQ(b.View(1)->GetZoom() == 2.5f, all);
        // Two entries, one for the fixed mode and one for the typed zoom.
        EXPECT_EQ(b.changed, (std::vector<bool>{all, all}));

        // 100 px upward: +0.1; the canvas passes dy x 0.001.
        ASSERT_TRUE(b.canvases->OnZoomDrag);
        // The delta is subtracted, so an upward drag, which is negative, enlarges the image: 2.5 -
        // (-0.1) = 2.6.
        b.canvases->OnZoomDrag(-100 * 0.001f);
        EXPECT_NEAR(b.View(0)->GetZoom(), 2.6f, 1e-5);
        struct Clamp {
            float from, delta, to;
        };
        // The zoom is kept between 0.1 and 10. From 9.95 the drag would reach 10.05 and from 1.0
        // it would reach 51, and both stop at 10; from 0.15 it would fall to 0.05 and stops at
        // 0.1.
        for (const Clamp& c : {Clamp{9.95f, -0.1f, 10.0f}, Clamp{0.15f, 0.1f, 0.1f}, Clamp{1.0f, -50.0f, 10.0f}}) {
            // Typing the zoom first gives each row an exact start, independent of where the
            // previous drag ended.
            b.ui.imageProcessing->OnZoom(c.from);
            b.canvases->OnZoomDrag(c.delta);
            EXPECT_NEAR(b.View(0)->GetZoom(), c.to, 1e-5) << c.from << " " << c.delta;
        }
    }
}

// Unlike the window/level drag, zooming and panning on the canvas must go on working after their
// tools are deactivated. Only the handlers of the tool window are released.
TEST(ZoomAdapter, ZoomAndPanDragsStayBoundWhileTheToolsAreOff)
{
    Bench b;
    TnaZoomInterface zoom;
    TnaImageProcessingInterface processing;
    for (TiaToolsInterface* a : {static_cast<TiaToolsInterface*>(&zoom), static_cast<TiaToolsInterface*>(&processing)})
        b.Wire(*a);
    zoom.SetManager(b.package->GetZoomManager());
    processing.SetManager(b.package->GetImageProcessingManager());
    zoom.Activate(true);
    processing.Activate(true);
    EXPECT_TRUE(b.ui.imageProcessing->OnZoom.IsFilled());
    zoom.Activate(false);
    processing.Activate(false);
    EXPECT_FALSE(b.ui.imageProcessing->OnZoom.IsFilled());
    EXPECT_FALSE(b.ui.imageProcessing->OnRotate180.IsFilled());
    ASSERT_TRUE(b.canvases->OnZoomDrag);
    ASSERT_TRUE(b.canvases->OnPan);
    const float z = b.View(0)->GetZoom();
    b.canvases->OnZoomDrag(-0.2f);
    // The starting zoom comes from the loaded image and is not fixed by the test, so the expected
    // value has to respect the upper limit of 10.
    EXPECT_NEAR(b.View(0)->GetZoom(), std::min(z + 0.2f, 10.0f), 1e-5);
    const std::int32_t x = b.View(0)->GetPanX(), y = b.View(0)->GetPanY();
    b.canvases->OnPan(5, 3);
    // Here it is enough that the pan changed in either direction. The amount and the sign are
    // checked in the pan test below.
    EXPECT_NE(std::make_pair(b.View(0)->GetPanX(), b.View(0)->GetPanY()), std::make_pair(x, y));
}

// Image processing.

TEST(ImageProcessingAdapter, EachEventReachesTheManagerWithItsRepaintScope)
{
    // Each row holds an event, a test of its effect on a view and the lines it sends back. Only
    // invert has a button state to return; the rotations and flips log nothing. A rotation by 180
    // degrees shows up as both flips together.
    struct Row {
        const char* label;
        void (*fire)(RecordingUserInterface&);
        bool (*applied)(TnaDicomProcessingBasis*);
        Log pushed;
    };
    const Row rows[] = {
        {"invert", [](RecordingUserInterface& u) { u.imageProcessing->OnInvert(true); },
         [](TnaDicomProcessingBasis* v) { return v->GetInvert(); }, {"ImageProcessing.SetInvertDown 1"}},
        {"rotate +90", [](RecordingUserInterface& u) { u.imageProcessing->OnRotatePlus90(); },
         [](TnaDicomProcessingBasis* v) { return v->IsRotatedRight(); }, {}},
        {"rotate -90", [](RecordingUserInterface& u) { u.imageProcessing->OnRotateMinus90(); },
         [](TnaDicomProcessingBasis* v) { return v->IsRotatedLeft(); }, {}},
        {"rotate 180", [](RecordingUserInterface& u) { u.imageProcessing->OnRotate180(); },
         [](TnaDicomProcessingBasis* v) { return v->IsFlippedHorizontal() && v->IsFlippedVertical(); }, {}},
        {"flip horizontal", [](RecordingUserInterface& u) { u.imageProcessing->OnFlipHorizontal(); },
         [](TnaDicomProcessingBasis* v) { return v->IsFlippedHorizontal(); }, {}},
        {"flip vertical", [](RecordingUserInterface& u) { u.imageProcessing->OnFlipVertical(); },
         [](TnaDicomProcessingBasis* v) { return v->IsFlippedVertical(); }, {}},
    };
    for (bool all : {false, true}) {
        for (const Row& row : rows) {
            Bench b;
            TnaImageProcessingInterface a;
            b.Wire(a);
            a.SetManager(b.package->GetImageProcessingManager());
            a.SetApplyToAll(all);
            // With image 1 current, image 0 is the one that shows whether apply to all took
            // effect.
            b.package->GetNavigatorManager()->GoTo(1);
            a.Activate(true);
            EXPECT_EQ(b.ui.log.Take(), (Log{"ImageProcessing.SetInvertDown 0", "ImageProcessing.SetLungCadDown 0"}));
            b.Forget();
            row.fire(b.ui);
            EXPECT_EQ(b.ui.log.Take(), row.pushed) << row.label;
            EXPECT_TRUE(row.applied(b.View(1))) << row.label;
            EXPECT_EQ(row.applied(b.View(0)), all) << row.label << ": only the current image with apply to all off";
            EXPECT_EQ(b.changed, std::vector<bool>{all}) << row.label;
            EXPECT_EQ(b.before, 1) << row.label;
            // One reset has to undo whichever rotation or horizontal flip the row made. The invert
            // row has no orientation to undo and passes here unchanged.
            b.ui.imageProcessing->OnResetOrientation();
            EXPECT_FALSE(b.View(1)->IsRotatedRight() || b.View(1)->IsRotatedLeft() || b.View(1)->IsFlippedHorizontal())
                << row.label;
        }
    }
}

// The expected pan is not written as numbers. The same movement is made straight on a second
// manager and the two results are compared.
TEST(ImageProcessingAdapter, PanMovesTheImageWithTheMouseAndStateIsPushedInOrder)
{
    Bench b;
    TnaImageProcessingInterface a;
    b.Wire(a);
    a.SetManager(b.package->GetImageProcessingManager());
    TnaImageProcessingManager reference(b.package);  // the same pan straight on the manager
    const std::int32_t x = b.View(0)->GetPanX(), y = b.View(0)->GetPanY();
    b.canvases->OnPan(7, -4);
    const std::int32_t ax = b.View(0)->GetPanX(), ay = b.View(0)->GetPanY();
    // Both managers work on the same views, so the first pan is taken back before the second one
    // starts from the same place.
    b.View(0)->SetPan(x, y);
    // The adapter turns both signs round: a mouse movement of (7, -4) is a Pan(-7, 4) on the
    // manager.
    reference.Pan(-7, 4);
    EXPECT_EQ(b.View(0)->GetPanX(), ax);
    EXPECT_EQ(b.View(0)->GetPanY(), ay);
    // The pan made straight on the manager bypasses the adapter, so the count holds the canvas
    // drag alone.
    EXPECT_EQ(b.before, 1);
    EXPECT_EQ(b.changed.size(), 1u);

    b.Forget();
    // A full push sends four lines in a fixed order. Activation sent only the two button-down
    // states, without the two enabled states.
    a.PushState();
    EXPECT_EQ(b.ui.log.Take(), (Log{"ImageProcessing.SetInvertDown 0", "ImageProcessing.SetRotationEnabled 1", "ImageProcessing.SetLungCadDown 0",
                                "ImageProcessing.SetLungCadEnabled 0"}))
        << "no partner findings in this series";
}

// Measurement.

TEST(MeasurementAdapter, ToolCodesGiveKindsOnEveryImage)
{
    // Choosing a tool is not tied to the current image: the kind must be the same on all four, so
    // a new shape has the chosen kind after a move to another image.
    Bench b;
    TnaMeasurementInterface a;
    b.Wire(a);
    a.SetManager(b.package->GetMeasurementManager());
    a.Activate(true);
    // The window's tool codes start at 3 and the measurement kinds at 1, so codes 3 to 6 give the
    // kinds 1 to 4.
    for (std::int32_t code = 3; code <= 6; ++code) {
        b.Forget();
        b.ui.measurement->OnTool(code);
        EXPECT_EQ(b.ui.log.Take(), Log{Call("Measurement.SetTool", code)});
        for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(b.Measurement(i)->GetKind(), code - 2) << i;
        EXPECT_EQ(b.before, 1);
        EXPECT_TRUE(b.changed.empty()) << "the lists redraw themselves";
    }
    b.ui.measurement->OnMonochrome(true);
    EXPECT_EQ(b.ui.log.Take(), Log{"Measurement.SetMonochrome 1"});
}

// Covers a full drag and then the three removals: the last shape, the shapes of the current image
// and those of every image. The enabled states must follow what is left after each of them.
TEST(MeasurementAdapter, DragHidesTheCursorAndRemovalKeysFollowTheShapes)
{
    Bench b;
    TnaMeasurementInterface a;
    b.Wire(a);
    a.SetManager(b.package->GetMeasurementManager());
    a.Activate(true);
    b.ui.measurement->OnTool(3);

    // One complete shape: press, move, release. The cursor is checked between press and move
    // because it is hidden only while the button is down.
    auto draw = [&](std::int32_t x) {
        b.canvases->OnMeasureDown(x, 20);
        EXPECT_EQ(platform::PlatformControl::GetScreenCursor(), platform::PlatformCursor::None);
        b.canvases->OnMeasureMove(30, 10);
        b.canvases->OnMeasureUp();
    };
    // A cursor other than the default shows that the release brings back the earlier one and does
    // not simply set the standard arrow.
    platform::PlatformControl::SetScreenCursor(platform::PlatformCursor::SizeWE);
    b.Forget();
    draw(10);
    EXPECT_EQ(platform::PlatformControl::GetScreenCursor(), platform::PlatformCursor::SizeWE) << "back as it was";
    // The screen cursor is static, so the test puts it back for the tests that follow.
    platform::PlatformControl::RestoreScreenCursor();
    EXPECT_EQ(b.Measurement(0)->GetCount(), 1);
    // One before-change for each of the three mouse calls of the drag.
    EXPECT_EQ(b.before, 3);
    const Log state = b.ui.log.Take();
    // The log holds exactly these six lines, so the whole drag sends the state once and not at
    // every mouse movement.
    EXPECT_EQ(state, (Log{"Measurement.SetDeleteLastEnabled 1", "Measurement.SetClearActiveEnabled 1", "Measurement.SetClearAllEnabled 1",
                          "Measurement.SetPixelsValueEnabled 1", "Measurement.SetCalibrationVisible 1",
                          "Measurement.SetMonochrome 0"}));

    // A move without a press draws nothing.
    b.canvases->OnMeasureMove(5, 5);
    EXPECT_EQ(b.Measurement(0)->GetCount(), 1);

    // Leaves two shapes on image 0 and one on image 1. Deleting the last, clearing the current
    // image and clearing all then each have something different to remove.
    draw(60);
    b.package->GetNavigatorManager()->GoTo(1);
    draw(10);
    b.package->GetNavigatorManager()->GoTo(0);
    ASSERT_EQ(b.Measurement(0)->GetCount(), 2);
    b.Forget();
    b.ui.measurement->OnDeleteLast();  // Delete
    EXPECT_EQ(b.Measurement(0)->GetCount(), 1);
    b.ui.measurement->OnClearActive();  // Ctrl+Delete
    EXPECT_EQ(b.Measurement(0)->GetCount(), 0);
    Log log = b.ui.log.Take();
    // Each removal sends the six state lines, so the second one starts at position 6. Its first
    // three lines are the delete and clear states.
    ASSERT_EQ(log.size(), 12u);
    EXPECT_EQ(Log(log.begin() + 6, log.begin() + 9),
              (Log{"Measurement.SetDeleteLastEnabled 0", "Measurement.SetClearActiveEnabled 0", "Measurement.SetClearAllEnabled 1"}))
        << "another image still has a shape";
    // Image 0 is current and already empty, so the shape that disappears is the one on image 1,
    // and only now does the clear-all state go off.
    b.ui.measurement->OnClearAll();  // Shift+Delete
    EXPECT_EQ(b.Measurement(1)->GetCount(), 0);
    log = b.ui.log.Take();
    EXPECT_EQ(Log(log.begin(), log.begin() + 3),
              (Log{"Measurement.SetDeleteLastEnabled 0", "Measurement.SetClearActiveEnabled 0", "Measurement.SetClearAllEnabled 0"}));
    // One for each removal since the log and the count were last reset.
    EXPECT_EQ(b.before, 3);
}

// The release that would bring the cursor back never arrives once the canvas handlers are gone, so
// the deactivation has to end the drag itself.
TEST(MeasurementAdapter, DeactivationDuringADragBringsTheCursorBack)
{
    Bench b;
    TnaMeasurementInterface a;
    b.Wire(a);
    a.SetManager(b.package->GetMeasurementManager());
    a.Activate(true);
    // Starts from the default cursor, which is what the check after the deactivation expects to
    // find again.
    platform::PlatformControl::RestoreScreenCursor();
    b.canvases->OnMeasureDown(10, 10);
    EXPECT_TRUE(a.IsPressed());
    a.Activate(false);
    EXPECT_FALSE(a.IsPressed());
    EXPECT_EQ(platform::PlatformControl::GetScreenCursor(), platform::PlatformCursor::Default);
    EXPECT_FALSE(b.canvases->OnMeasureUp);
    EXPECT_FALSE(b.ui.measurement->OnDeleteLast.IsFilled());
}

// Pixel values can be read on monochrome images only, and a calibration needs a selected line to
// apply its length to.
TEST(MeasurementAdapter, PixelValueOnlyOnMonochromeAndCalibrationThroughASelectedLine)
{
    {
        // The colour bench has its own scope, so it and its adapter are gone before the second
        // bench is built.
        Bench colour(0, {"pydicom__test_files_SC_rgb_jpeg_dcmd.dcm"}, "OT");
        TnaMeasurementInterface a;
        colour.Wire(a);
        a.SetManager(colour.package->GetMeasurementManager());
        // The state can be pushed without activating the adapter first.
        a.PushState();
        const Log log = colour.ui.log.Take();
        // The fourth line is read by index, so the number of lines has to be right before that.
        ASSERT_EQ(log.size(), 6u);
        EXPECT_EQ(log[3], "Measurement.SetPixelsValueEnabled 0");
    }
    Bench b;
    TnaMeasurementInterface a;
    b.Wire(a);
    a.SetManager(b.package->GetMeasurementManager());
    a.Activate(true);
    b.ui.measurement->OnTool(3);
    b.canvases->OnMeasureDown(10, 10);
    b.canvases->OnMeasureMove(40, 0);
    b.canvases->OnMeasureUp();
    b.Forget();
    // A line stays selected after it is drawn. Calibration depends on that, so the test stops here
    // if it does not hold.
    ASSERT_TRUE(b.package->GetMeasurementManager()->IsLineSelected()) << "the line just drawn";
    b.ui.measurement->OnCalibrate(10.0f, "cm");
    EXPECT_EQ(b.before, 1);
    // The push with unit is the usual six state lines with the unit name added as the seventh.
    a.PushStateWithUnit();
    const Log log = b.ui.log.Take();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[4], "Measurement.SetCalibrationVisible 1");
    EXPECT_EQ(log[6], "Measurement.SetCalibrationUnit cm");
    // The line was drawn on image 0 alone, yet the calibration gives its unit to all four images.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(b.Measurement(i)->GetUnitName(), "cm") << i;
}

// Matrix.

TEST(MatrixAdapter, AMatrixMakesThePageTheBlockHoldingTheCurrentImage)
{
    // Twenty images, so that a page of twelve leaves a second, shorter page to test.
    Bench b(20);
    TnaMatrixInterface a;
    b.Wire(a);
    int pageChanged = 0;
    a.OnPageChanged = [&] { ++pageChanged; };
    TnaNavigatorManagerBasis* nav = b.package->GetNavigatorManager();
    a.SetNavigator(nav);
    // This adapter works through the navigator alone, so it has no tool manager even when fully
    // bound.
    EXPECT_EQ(a.GetManager(), nullptr);
    nav->SetMatrix(1, 1);
    nav->GoTo(13);
    // The message holds the image count, the capacity, the rows and the columns. The capacity is
    // cut at 30, so 50 is sent as 30, while 16 goes through unchanged.
    for (std::int32_t capacity : {50, 16}) {
        nav->SetCapacity(capacity);
        a.Activate(true);
        EXPECT_EQ(b.ui.log.Take(), Log{"Matrix.SetMatrix 20 " + std::to_string(std::min(capacity, 30)) + " 1 1"});
    }
    // Twelve tiles split the series into 0-11 and 12-19. Image 13 stays current and decides the
    // page, which starts at 12 and ends at 19 because the series ends there, not at 23.
    b.ui.matrix->OnMatrix(3, 4);
    EXPECT_EQ(nav->GetIndex(), 13);
    EXPECT_EQ(nav->GetPageStart(), 12);
    EXPECT_EQ(nav->GetPageEnd(), 19);
    // One matrix choice gives one page change and one before-change, although both the matrix and
    // the page start move.
    EXPECT_EQ(pageChanged, 1);
    EXPECT_EQ(b.before, 1);
    a.Activate(false);
    EXPECT_FALSE(b.ui.matrix->OnMatrix.IsFilled());
}

// Info.

TEST(InfoAdapter, RowsReachTheWindowOnlyWhileItIsVisible)
{
    // The header rows are asked for through a callback and arrive later through ShowHeaderRows.
    // Visibility therefore has to be checked twice, when asking and when the reply comes in.
    Bench b;
    TiaInfoInterface a;
    b.Wire(a);
    std::vector<TiaHeaderRowsTarget*> requests;
    a.OnRequestHeader = [&](TiaHeaderRowsTarget* r) { requests.push_back(r); };
    b.ui.info->visible = true;
    a.Activate(true);
    b.ui.info->OnRefresh();
    // The adapter passes itself as the target, so the reply comes back to the one that asked.
    EXPECT_EQ(requests, std::vector<TiaHeaderRowsTarget*>{&a});
    b.ui.info->visible = false;
    // Neither the window's refresh nor a direct request may ask for rows while the window is
    // hidden, so the count stays at the one request made before.
    b.ui.info->OnRefresh();
    a.RequestInfo();
    EXPECT_EQ(requests.size(), 1u) << "none while hidden";

    QVN_dicom::TanDicomFileObjectInfo rows;
    rows.AddRow("(0010,0010)", "PN", "8", "PatientName", "Doe^Jane");
    a.ShowHeaderRows(rows);
    EXPECT_TRUE(b.ui.info->shown.empty()) << "a reply after hiding is dropped";
    b.ui.info->visible = true;
    // The same rows are accepted once the window is visible again. The earlier reply was dropped
    // and not kept, so exactly one entry appears, made of the tag, the name and the value,
    // separated by tabs.
    a.ShowHeaderRows(rows);
    EXPECT_EQ(b.ui.info->shown, std::vector<std::string>{"(0010,0010)\tPatientName\tDoe^Jane"});
    a.Activate(false);
    EXPECT_FALSE(b.ui.info->OnRefresh.IsFilled());
}

}  // namespace
