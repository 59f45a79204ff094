// The localizer: slice-line geometry against a pydicom/numpy plane
// intersection on the MR volume with two placed scouts, the line styles and
// the save-under of the moving line, the drag through the stack, and the
// localizer window's zoom, list, style button and placement.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LocalizerFixture.h"
#include "RecordingUserInterface.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "viewer/adapters/TnaNavigatorInterface.h"
#include "viewer/localizer/TanOldLocolizerObject.h"
#include "viewer/localizer/TfmLocalizer.h"
#include "viewer/localizer/TiaCalculationLocalizer.h"
#include "viewer/localizer/TnaCanvasLocalizerOld.h"

namespace {

using viewertest::LocalizerSeries;
using viewertest::ReferenceLines;
using viewertest::Road;
using viewertest::Scouts;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(LocalizerGeometry, ClippedLines)
{
    struct Case {
        const char* what;
        bool foundRow, foundColumn;
        float x0, y0;
        TnaLocalizerLine expected;
    };
    // Area 100 x 50.
    const Case cases[] = {
        {"diagonal from the top edge to the left edge", true, true, 40, 20, {true, 40, 0, 0, 20}},
        {"diagonal from the top edge to the right edge", true, true, 80, -80, {true, 80, 0, 100, 20}},
        {"diagonal from the top edge to the bottom edge", true, true, 80, -400, {true, 80, 0, 90, 50}},
        {"diagonal from the left edge to the right edge", true, true, -200, 10, {true, 0, 10, 100, 15}},
        {"parallel to the columns: vertical at x0", true, false, 30, 0, {true, 30, 0, 30, 50}},
        {"parallel to the rows: horizontal at y0", false, true, 0, 25, {true, 0, 25, 100, 25}},
        {"horizontal a rounding above the top edge", false, true, 0, -1e-4f, {true, 0, 0, 100, 0}},
        {"horizontal below the area", false, true, 0, 51, {}},
        {"vertical left of the area", true, false, -3, 0, {}},
        {"diagonal missing the area", true, true, -10, -10, {}},
        {"parallel to the localizer's plane", false, false, 0, 0, {}},
        {"through the corner: one point", true, true, 0, 0, {}},
        {"through the corner give or take a rounding", true, true, 2e-6f, -3e-6f, {}},
        {"touching the area at a corner only", true, true, 100, 100, {}},
        {"not a number", true, true, kNaN, 10, {}},
        {"infinite", false, true, 0, kInf, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TnaLocalizerLine l = TiaCalculationLocalizer::Clip(c.foundRow, c.foundColumn, c.x0, c.y0, 100, 50);
        ASSERT_EQ(l.valid, c.expected.valid);
        if (!l.valid) continue;
        EXPECT_NEAR(l.x1, c.expected.x1, 1e-3);
        EXPECT_NEAR(l.y1, c.expected.y1, 1e-3);
        EXPECT_NEAR(l.x2, c.expected.x2, 1e-3);
        EXPECT_NEAR(l.y2, c.expected.y2, 1e-3);
    }
}

TEST(LocalizerGeometry, AxisIntersections)
{
    TiaCalculationLocalizer g;
    const float origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    g.SetLocalizer(origin, x, y);
    EXPECT_TRUE(g.HasPlane());
    // A plane x = 12 (normal along x) meets the row at 12 mm only.
    const float at12[3] = {12, 0, 0};
    TnaLocalizerAxisHit h = g.Intersect(at12, y, z);
    EXPECT_TRUE(h.foundRow);
    EXPECT_FALSE(h.foundColumn);
    EXPECT_FLOAT_EQ(h.rowDistance, 12.0f);
    EXPECT_FLOAT_EQ(g.GetT(), 0.0f) << "the column is parallel to the plane and off it";
    // The plane x = 0 holds the column axis.
    h = g.Intersect(origin, y, z);
    EXPECT_FLOAT_EQ(g.GetT(), -1.0f);
    // A plane parallel to the localizer meets neither axis.
    const float above[3] = {0, 0, 5};
    h = g.Intersect(above, x, y);
    EXPECT_FALSE(h.foundRow);
    EXPECT_FALSE(h.foundColumn);
    // A diagonal plane x + y = 10 meets both at 10 mm.
    const float on[3] = {10, 0, 0}, along[3] = {-0.70710678f, 0.70710678f, 0};
    h = g.Intersect(on, along, z);
    EXPECT_TRUE(h.foundRow && h.foundColumn);
    EXPECT_NEAR(h.rowDistance, 10.0f, 1e-4);
    EXPECT_NEAR(h.columnDistance, 10.0f, 1e-4);
    // A localizer without orientation has no plane.
    const float none[3] = {0, 0, 0};
    g.SetLocalizer(origin, none, none);
    EXPECT_FALSE(g.HasPlane());
}

bool Near(std::int32_t a, std::int32_t b) { return std::abs(a - b) <= 1; }

// Every image's line on the current localizer at `zoom` against the
// reference: drawn where it is drawn, each end within one canvas pixel.
// Returns the lines that are neither horizontal nor vertical.
std::int32_t ExpectReferenceLines(LocalizerSeries& s, const std::string& path, float zoom)
{
    const auto reference = ReferenceLines(path, zoom);
    EXPECT_EQ(reference.size(), std::size_t(s.package->GetCount()));
    if (reference.size() != std::size_t(s.package->GetCount())) return 0;
    std::int32_t slanted = 0;
    for (std::int32_t i = 0; i < s.package->GetCount(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const TnaLocalizerLine l = s.Canvas().SliceLine(i);
        const auto& r = reference[std::size_t(i)];
        EXPECT_EQ(l.valid, r[0] == 1);
        if (!l.valid || r[0] != 1) continue;
        const std::int32_t x1 = std::int32_t(l.x1 * zoom), y1 = std::int32_t(l.y1 * zoom);
        const std::int32_t x2 = std::int32_t(l.x2 * zoom), y2 = std::int32_t(l.y2 * zoom);
        const bool same = Near(x1, r[1]) && Near(y1, r[2]) && Near(x2, r[3]) && Near(y2, r[4]);
        const bool swapped = Near(x1, r[3]) && Near(y1, r[4]) && Near(x2, r[1]) && Near(y2, r[2]);
        EXPECT_TRUE(same || swapped) << x1 << "," << y1 << " " << x2 << "," << y2 << " against " << r[1] << ","
                                     << r[2] << " " << r[3] << "," << r[4];
        slanted += x1 != x2 && y1 != y2;
    }
    return slanted;
}

TEST(LocalizerCanvas, SliceLinesEqualThePlaneIntersectionReference)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    ASSERT_EQ(s.package->GetLocalizerCount(), 2);
    for (std::int32_t scout = 0; scout < 2; ++scout) {
        s.Canvas().SelectLocalizer(scout);
        const std::string path = s.package->GetCurrentLocalizer()->GetShowPort()->GetFilePath();
        for (const float zoom : {1.0f, 0.5f}) {
            SCOPED_TRACE(path + " at " + std::to_string(zoom));
            zoom == 1.0f ? s.Canvas().SetZoom100() : s.Canvas().SetZoom50();
            s.road.Settle();
            EXPECT_EQ(ExpectReferenceLines(s, path, zoom), 0) << "straight lines on these scouts";
            for (std::int32_t i = 0; i < s.package->GetCount(); ++i) EXPECT_TRUE(s.Canvas().SliceLine(i).valid) << i;
            // The current line is drawn white on the picture, from end to end.
            s.GoTo(7);
            s.Canvas().Refresh();
            const TnaLocalizerLine& current = s.Canvas().GetDrawnLine();
            ASSERT_TRUE(current.valid);
            const std::int32_t y = std::int32_t(current.y1);
            const std::int32_t width = s.Canvas().GetImageWidth();
            for (std::int32_t x = 0; x < width; ++x) ASSERT_EQ(s.Pixel(x, y), 0xFFFFFFu) << x;
        }
    }
}

// The slanted scout: the slices cut it along diagonal lines between two of
// its edges (the first slice only touches its corner).
TEST(LocalizerCanvas, SlantedLinesEqualThePlaneIntersectionReference)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s(std::vector<std::string>{"scout_2.dcm"});
    ASSERT_NE(s.package, nullptr);
    ASSERT_EQ(s.package->GetLocalizerCount(), 1);
    const std::string path = s.package->GetCurrentLocalizer()->GetShowPort()->GetFilePath();
    for (const float zoom : {1.0f, 0.5f}) {
        SCOPED_TRACE(zoom);
        zoom == 1.0f ? s.Canvas().SetZoom100() : s.Canvas().SetZoom50();
        EXPECT_GE(ExpectReferenceLines(s, path, zoom), s.package->GetCount() - 2);
    }
}

TEST(LocalizerCanvas, StylesAndTheRestoreUnderAMovingLine)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    s.Canvas().SetZoom100();
    s.GoTo(10);
    s.Canvas().SetStyle3();
    EXPECT_EQ(s.Canvas().GetDottedCount(), 20);
    s.Canvas().SetStyle2();
    EXPECT_EQ(s.Canvas().GetDottedCount(), 2);
    s.Canvas().SetStyle1();
    EXPECT_EQ(s.Canvas().GetDottedCount(), 0);

    // Dragging the current line from image 10 to 11 leaves the picture that
    // a fresh drawing with image 11 current shows: the dotted lines under
    // the old place come back.
    s.Canvas().SetStyle3();
    EXPECT_EQ(s.Canvas().GetCurrentIndex(), 10);
    s.Canvas().LocalizerMouseDown(100, 10);
    s.Canvas().LocalizerMouseMove(100, 15);
    ASSERT_EQ(s.Canvas().GetCurrentIndex(), 11);
    const std::vector<std::uint8_t> dragged = s.Picture();
    s.GoTo(11);
    s.Canvas().SetStyle3();
    EXPECT_EQ(s.Picture(), dragged);
    s.Canvas().LocalizerMouseUp();
}

TEST(LocalizerCanvas, DragStepsOneImagePerMoveAndMouseUpGoesThere)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    struct Case {
        bool full;
        std::int32_t below, step;
    };
    // The series runs down the scouts: a drag down goes forward.
    for (const Case c : {Case{true, 4, 5}, Case{false, 2, 3}}) {
        SCOPED_TRACE(c.full ? "100 %" : "50 %");
        c.full ? s.Canvas().SetZoom100() : s.Canvas().SetZoom50();
        s.GoTo(5);
        s.Canvas().Refresh();
        s.goTo.clear();
        s.Canvas().LocalizerMouseDown(20, 4);
        s.Canvas().LocalizerMouseMove(20, 4 + c.below);
        EXPECT_EQ(s.Canvas().GetCurrentIndex(), 5);
        s.Canvas().LocalizerMouseMove(20, 4 + c.step);
        EXPECT_EQ(s.Canvas().GetCurrentIndex(), 6);
        s.Canvas().LocalizerMouseMove(20, 4 + 2 * c.step);
        EXPECT_EQ(s.Canvas().GetCurrentIndex(), 7);
        // A long move is still one step.
        s.Canvas().LocalizerMouseMove(20, 4 + 2 * c.step + 40);
        EXPECT_EQ(s.Canvas().GetCurrentIndex(), 8);
        s.Canvas().LocalizerMouseMove(20, 4 + c.step);
        EXPECT_EQ(s.Canvas().GetCurrentIndex(), 7);
        s.Canvas().LocalizerMouseUp();
        EXPECT_EQ(s.goTo, std::vector<std::int32_t>{7});
        // Ends are held.
        s.GoTo(0);
        s.Canvas().Refresh();
        s.Canvas().LocalizerMouseDown(20, 40);
        for (std::int32_t k = 1; k <= 3; ++k) s.Canvas().LocalizerMouseMove(20, 40 - k * 10);
        EXPECT_EQ(s.Canvas().GetCurrentIndex(), 0);
        s.Canvas().LocalizerMouseUp();
        // A click without a drag goes to the shown image.
        s.goTo.clear();
        s.Canvas().LocalizerMouseDown(3, 3);
        s.Canvas().LocalizerMouseUp();
        EXPECT_EQ(s.goTo, std::vector<std::int32_t>{0});
    }
}

TEST(LocalizerCanvas, ImagesOrScoutsWithoutOrientationDrawNothing)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    // An image of the series without orientation.
    for (float& v : s.records[3]->FImageOrientation) v = 0.0f;
    EXPECT_FALSE(s.Canvas().SliceLine(3).valid);
    EXPECT_TRUE(s.Canvas().SliceLine(4).valid);
    // A scout without orientation: no line at all.
    for (TsgDICOMFileInfoWithPixelRepresentation* r : s.records)
        if (r == s.package->GetCurrentLocalizer()->GetFileInfo())
            for (float& v : r->FImageOrientation) v = 0.0f;
    s.localizer->SetPackage(s.package, true);
    for (std::int32_t i = 0; i < s.package->GetCount(); ++i) EXPECT_FALSE(s.Canvas().SliceLine(i).valid) << i;
    s.GoTo(4);
    s.Canvas().Refresh();
    EXPECT_FALSE(s.Canvas().GetDrawnLine().valid);
}

// Opened without ever being expanded, the window keeps its title bar (with
// the close button) above the canvas frame, collapsed or expanded.
TEST(LocalizerWindow, FrameLiesBelowTheTitleBar)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    s.localizer->Show();
    s.Window().FormShow();  // as the show event runs it
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(s.Window().Panel2->IsVisible());
        EXPECT_EQ(s.Window().Panel3->Top(), TfmLocalizer::kLocalizerTitleHeight + 1);
        EXPECT_EQ(s.Window().Panel1->Top(), s.Window().Panel3->Top() + 1);
        EXPECT_EQ(s.Window().Panel3->Top() + s.Window().Panel3->Height(), s.Window().Height());
        s.Window().sbMaximizeClick();
        EXPECT_EQ(s.Window().Panel2->Top(), TfmLocalizer::kLocalizerTitleHeight + 1);
        s.Window().sbMinimizeClick();
    }
    s.localizer->Close();
}

TEST(LocalizerWindow, OpensAtHalfCollapsedAtTheBottomLeft)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    EXPECT_TRUE(s.localizer->HasLocalizerImages());
    s.Canvas().SetZoom50();
    s.Window().sbMaximizeClick();
    ASSERT_TRUE(s.Window().Panel2->IsVisible());
    // Expanded over the narrow scout, the advanced panel lies within the
    // window, below the title bar, with the canvas frame under it.
    EXPECT_GE(s.Window().Panel2->Left(), 0);
    EXPECT_EQ(s.Window().Panel2->Left() + s.Window().Panel2->Width(), s.Window().Width() - 2);
    EXPECT_EQ(s.Window().Panel3->Top(), s.Window().Panel2->Top() + s.Window().Panel2->Height());
    EXPECT_EQ(s.Window().Height(), s.Window().Panel3->Height() + TfmLocalizer::kLocalizerTitleHeight + 1 +
                                       s.Window().Panel2->Height());
    s.localizer->Show();
    s.Window().FormShow();  // as the show event runs it
    EXPECT_FLOAT_EQ(s.Canvas().GetZoom(), 0.5f);
    EXPECT_EQ(s.Window().sbZoom->GetTag(), 1);
    EXPECT_EQ(s.Window().sbZoom->GetHint(), "Zoom  50 %");
    EXPECT_FALSE(s.Window().Panel2->IsVisible());
    EXPECT_EQ(s.Window().Left(), 1);
    EXPECT_EQ(s.Window().Top(), 1024 - s.Window().Height());
    // The window is the canvas plus the frames and the title bar.
    EXPECT_EQ(s.Window().Width(), s.Canvas().GetWidth() + 4 + 2 + 1);
    EXPECT_EQ(s.Window().Height(), s.Canvas().GetHeight() + 4 + 2 + TfmLocalizer::kLocalizerTitleHeight + 1);
    s.Window().sbZoomClick();
    EXPECT_EQ(s.Window().sbZoom->GetHint(), "Zoom 100 %");
    EXPECT_FLOAT_EQ(s.Canvas().GetZoom(), 1.0f);

    // A display area lower than the window: the top stays at 10.
    platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 30}});
    s.Window().FormShow();
    EXPECT_EQ(s.Window().Top(), 10);
    // A layout past the screen is pulled back.
    platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 1024}});
    s.Window().SetBounds(1250, 1000, s.Window().Width(), s.Window().Height());
    s.Window().Layout();
    EXPECT_EQ(s.Window().Left() + s.Window().Width(), 1280);
    EXPECT_EQ(s.Window().Top() + s.Window().Height(), 1024);
    s.localizer->Close();
    EXPECT_FALSE(s.Window().IsVisible());
}

TEST(LocalizerWindow, StyleButtonListInvertAndZoomReachEveryScout)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    EXPECT_EQ(s.Window().GetStyleGlyph(), "STYLE2");
    const char* glyphs[] = {"STYLE3", "STYLE1", "STYLE2"};
    const std::int32_t styles[] = {2, 3, 1};
    for (int k = 0; k < 3; ++k) {
        s.Window().sbStyleClick();
        EXPECT_EQ(s.Window().GetStyleGlyph(), glyphs[k]);
        EXPECT_EQ(s.Canvas().GetStyle(), styles[k]);
    }

    EXPECT_TRUE(s.Window().sbLocalizer->IsVisible());
    EXPECT_TRUE(s.Window().pnlLocalizer->IsVisible());
    s.Window().sbLocalizerClick();
    s.Window().ppmLocalizer->CloseMenu();
    const auto& items = s.Window().ppmLocalizer->Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetCaption(), "0");
    EXPECT_EQ(items[1]->GetCaption(), "1");
    EXPECT_EQ(items[1]->GetName(), "menuitem1");
    items[0]->Click();
    EXPECT_EQ(s.package->GetCurrentLocalizerIndex(), 0);
    EXPECT_EQ(s.changes, 1);

    s.Window().sbInvertClick();
    s.Canvas().SetZoom100();
    for (TnaAvailableDicomObjectBasis* scout : s.package->GetLocalizerList()) {
        EXPECT_TRUE(scout->GetShowPort()->GetDicomProcessing()->GetInvert());
        EXPECT_FLOAT_EQ(scout->GetShowPort()->GetDicomProcessing()->GetZoom(), 1.0f);
    }
    // Selecting the other scout shows it at 100 % too.
    s.Canvas().SelectLocalizer(1);
    EXPECT_FLOAT_EQ(s.Canvas().GetZoom(), 1.0f);
}

// Shown again after a Close, the window comes back as the Close left it:
// its place, zoom and expanded panel kept; with no package of scouts it
// stays hidden.
TEST(LocalizerObject, ShownAgainAsItsCloseLeftIt)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    EXPECT_FALSE(s.localizer->IsShown());
    s.localizer->Show();
    s.Window().FormShow();  // as the show event runs it
    EXPECT_TRUE(s.localizer->IsShown());
    s.Window().sbZoomClick();
    s.Window().sbMaximizeClick();
    s.Window().SetLeft(300);
    s.Window().SetTop(200);
    ASSERT_FLOAT_EQ(s.Canvas().GetZoom(), 1.0f);
    s.localizer->Close();
    EXPECT_FALSE(s.localizer->IsShown());
    s.localizer->ShowAgain();
    EXPECT_TRUE(s.localizer->IsShown());
    EXPECT_FLOAT_EQ(s.Canvas().GetZoom(), 1.0f);
    EXPECT_EQ(s.Window().sbZoom->GetTag(), 0);
    EXPECT_TRUE(s.Window().Panel2->IsVisible());
    EXPECT_EQ(s.Window().Left(), 300);
    EXPECT_EQ(s.Window().Top(), 200);
    s.localizer->Close();
    s.localizer->SetPackage(nullptr, false);
    s.localizer->ShowAgain();
    EXPECT_FALSE(s.localizer->IsShown());
}

TEST(LocalizerObject, PackagesWithoutScoutsHideTheWindow)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries one(1);
    ASSERT_NE(one.package, nullptr);
    EXPECT_FALSE(one.Window().sbLocalizer->IsVisible());
    EXPECT_FALSE(one.Window().pnlLocalizer->IsVisible());
    one.localizer->Show();
    EXPECT_TRUE(one.Window().IsVisible());
    // Same package, no reload, shown: only the current line follows.
    one.GoTo(12);
    one.localizer->SetPackage(one.package, false);
    EXPECT_EQ(one.Canvas().GetCurrentIndex(), 12);

    Road road;
    TnaRecordList records;
    auto node = viewertest::MakeSeries(Scouts().Folder(), viewertest::VolumeNames(), "MR", records);
    ASSERT_EQ(road.packages->LoadPackage(std::move(node), records, 1, false), "");
    road.Settle();
    one.localizer->SetPackage(road.packages->GetPackage(1), false);
    EXPECT_FALSE(one.Window().IsVisible());
    EXPECT_FALSE(one.localizer->HasLocalizerImages());
    one.localizer->SetPackage(nullptr, false);
    EXPECT_FALSE(one.localizer->HasLocalizerImages());
}

}  // namespace

namespace {

TEST(LocalizerWindow, TitleBarDragsTheWindowAndActivationColoursIt)
{
    platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 1024}});
    TfmLocalizer window;
    window.SetLeft(300);
    window.SetTop(200);
    platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{400, 210});
    window.pnlCloseMouseDown(platform::PlatformButton::Right);
    EXPECT_FALSE(window.IsDragging()) << "only the left button drags";
    window.pnlCloseMouseDown(platform::PlatformButton::Left);
    platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{430, 190});
    window.pnlCloseMouseMove();
    EXPECT_EQ(window.Left(), 330);
    EXPECT_EQ(window.Top(), 180);
    platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{420, 200});
    window.pnlCloseMouseMove();
    EXPECT_EQ(window.Left(), 320);
    EXPECT_EQ(window.Top(), 190);
    window.pnlCloseMouseUp();
    platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{500, 500});
    window.pnlCloseMouseMove();
    EXPECT_EQ(window.Left(), 320);
    platform::PlatformCursorPosition::SetFake(std::nullopt);

    window.FormDeactivate();
    EXPECT_EQ(window.pnlClose->GetColor(), TfmToolsBasisLocalizer::kGrey);
    window.FormActivate();
    EXPECT_EQ(window.pnlClose->GetColor(), TfmToolsBasisLocalizer::kTitleActive);
    // The base's Maximize and Minimize swap the two buttons; the window's
    // own also show and hide the advanced panel.
    window.sbMaximizeClick();
    EXPECT_FALSE(window.sbMaximize->IsVisible());
    EXPECT_TRUE(window.sbMinimize->IsVisible());
    EXPECT_TRUE(window.Panel2->IsVisible());
    window.sbMinimizeClick();
    EXPECT_TRUE(window.sbMaximize->IsVisible());
    EXPECT_FALSE(window.Panel2->IsVisible());
    EXPECT_EQ(window.GetCaption(), "Localizer");
}

}  // namespace

namespace {

// The program's localizer reached as the viewer core reaches it: a release
// on its canvas moves the series through the viewport's navigator adapter.
TEST(LocalizerRoad, MouseUpGoesToTheImageThroughTheNavigatorAdapter)
{
    ASSERT_EQ(Scouts().error, "");
    LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    viewertest::RecordingUserInterface ui;
    ui.Create();
    ui.canvas->MakeUsualViewport1();
    LocolizerComponent = s.localizer.get();
    {
        TnaNavigatorInterface adapter(nullptr);
        adapter.SetUserInterface(&ui);
        adapter.SetCanvasManager(ui.canvas->GetViewport1());
        adapter.SetNavigator(s.package->GetNavigatorManager());
        adapter.Activate(true);
        s.localizer->Show();
        s.GoTo(5);
        LocolizerComponent->SetPackage(s.package, false);
        EXPECT_EQ(s.Canvas().GetCurrentIndex(), 5) << "the line follows the current image";
        s.Canvas().LocalizerMouseDown(20, 4);
        s.Canvas().LocalizerMouseMove(20, 4 + 3);
        s.Canvas().LocalizerMouseMove(20, 4 + 6);
        s.Canvas().LocalizerMouseUp();
        EXPECT_EQ(s.package->GetNavigatorManager()->GetIndex(), 7);
        adapter.Activate(false);
    }
    LocolizerComponent = nullptr;
}

}  // namespace
