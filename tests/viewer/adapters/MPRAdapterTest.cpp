// The MPR adapter on the 20-slice MR volume: the scroll bar and slice
// indicators drive the MPR manager, the settings window repaints the page,
// and the cross lines follow the planes.

#include <gtest/gtest.h>

#include "RecordingUserInterface.h"
#include "ViewerFixture.h"
#include "display/mpr/TabCanvasManagerMPR.h"
#include "viewer/TnaDicomPackageMPR.h"
#include "viewer/TnaMPRManager.h"
#include "viewer/adapters/TnaMPRInterface.h"

namespace {

using viewertest::RecordingUserInterface;
using viewertest::Road;

// Builds the whole chain the adapter sits in: a loaded 20-slice series, its MPR manager,
// three-plane canvases and a recording user interface, with the adapter's two callbacks noted in
// changed and before. The callbacks capture this, so a bench must stay where it was built. The
// adapter is declared after the objects it is given, so it is destroyed before them, and the
// canvases go before their owner panel.
struct MPRBench {
    Road road;
    TnaDicomPackageMPR* package = nullptr;
    TnaMPRManager* mpr = nullptr;
    std::unique_ptr<platform::PlatformPanel> owner = std::make_unique<platform::PlatformPanel>(nullptr);
    std::unique_ptr<TabCanvasManagerMPR> canvases;
    RecordingUserInterface ui;
    TnaMPRInterface adapter;
    std::vector<bool> changed;
    int before = 0;

    // The window size is the number of slices the manager keeps in view. It is set before the
    // adapter is bound, so the ranges made by the binding already reflect it.
    explicit MPRBench(std::int32_t windowSize)
    {
        TnaRecordList records;
        auto node = viewertest::MakeSeries(viewertest::DataFolder(), viewertest::VolumeNames(), "MR", records);
        // An empty string is the success result. The node is moved into the call, so it must not
        // be used afterwards.
        EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, 1, true), "");
        road.Settle();
        package = dynamic_cast<TnaDicomPackageMPR*>(road.packages->GetPackage(1));
        mpr = package->GetMPRManager();
        mpr->SetWindowSize(windowSize);
        canvases = std::make_unique<TabCanvasManagerMPR>(owner.get(), 4, 1);
        canvases->SetWidth(600);
        canvases->SetHeight(600);
        ui.Create();
        // Create may write to the log, and the tests compare whole logs, so recording starts from
        // here.
        ui.log.Clear();
        adapter.SetUserInterface(&ui);
        adapter.SetCanvasManager(canvases.get());
        adapter.SetNavigator(package->GetNavigatorManager());
        // The flag tells the repaint scope: true for the whole page, false for the current image.
        adapter.OnChanged = [this](bool all) { changed.push_back(all); };
        adapter.OnBeforeChange = [this] { ++before; };
        // As the navigator adapter does with a tile click.
        canvases->OnCanvasClick = [this](std::int32_t i) {
            package->GetNavigatorManager()->GoTo(package->GetNavigatorManager()->GetPageStart() + i);
        };
        // The manager comes last, when the user interface, the canvases, the navigator and both
        // callbacks are in place for the binding to use.
        adapter.SetMPRManager(mpr);
    }
};

// With 20 slices and a window of 8 the bar runs from 0 to 19, and both its page and its large
// change are 8.
TEST(MPRAdapter, BindingSetsTheScrollBarAndIndicatorRanges)
{
    MPRBench b(8);
    platform::PlatformScrollBar* bar = b.canvases->GetScrollBar();
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 19);
    EXPECT_EQ(bar->GetPageSize(), 8);
    EXPECT_EQ(bar->GetLargeChange(), 8);
    // The first canvas takes its range from the window of 8, while the other two end at the last
    // index of their own plane.
    EXPECT_EQ(b.canvases->GetCanvasMPR(0)->GetSliceIndicator()->GetMaximum(), 8.0f);
    EXPECT_EQ(b.canvases->GetCanvasMPR(1)->GetSliceIndicator()->GetMaximum(), float(b.mpr->GetSideLastIndex()));
    EXPECT_EQ(b.canvases->GetCanvasMPR(2)->GetSliceIndicator()->GetMaximum(), float(b.mpr->GetFrontLastIndex()));
    // Without this check the comparisons above could hold on an empty plane, with 0 equal to 0.
    EXPECT_GT(b.mpr->GetSideLastIndex(), 0);

    // Unbinding the manager has to empty the canvas handlers too, or a later scroll would still
    // reach the adapter.
    b.adapter.SetMPRManager(nullptr);
    EXPECT_FALSE(b.canvases->OnScrollEnd);
    EXPECT_FALSE(b.canvases->OnSliceChanged);
    EXPECT_FALSE(b.canvases->OnAfterCanvasClick);
}

// A window of 8 in 20 slices can start at 12 at the latest (20 - 8), so the scroll positions 19
// and 15 both end up there.
TEST(MPRAdapter, ScrollEndMovesTheWindowWithinTheSeriesAtBothEnds)
{
    MPRBench b(8);
    int windowChanges = 0;
    b.mpr->OnWindowChanged = [&] { ++windowChanges; };
    struct Row {
        std::int32_t position, first;
    };
    // The order matters: 15 comes directly after 19, so the window stays at 12 and no change is
    // reported. The other four rows each move it, which gives the count of 4 below.
    for (const Row& r : {Row{19, 12}, Row{15, 12}, Row{0, 0}, Row{5, 5}, Row{12, 12}}) {
        b.canvases->OnScrollEnd(r.position);
        EXPECT_EQ(b.mpr->GetFirstSlice(), r.first) << r.position;
        EXPECT_EQ(b.mpr->GetLastSlice(), r.first + 7) << r.position;
    }
    EXPECT_EQ(windowChanges, 4) << "15 after 19 leaves the window where it is";
    EXPECT_TRUE(b.changed.empty()) << "the display controller repaints once the slices are in";

    // The last row left the first slice at 12, and a refresh must show the bar at that position.
    b.adapter.RefreshCrossLines();
    EXPECT_EQ(b.canvases->GetScrollBar()->GetPosition(), 12);
}

// Each settings event has to raise one before-change, which is the hook for stopping cine, and one
// repaint of the whole page.
TEST(MPRAdapter, SettingsEditsRepaintThePageAndStopCine)
{
    MPRBench b(20);
    b.adapter.Activate(true);
    // Activation sends the settings of all three planes to the window, in the order top, front,
    // side.
    EXPECT_EQ(b.ui.log.Take(), (std::vector<std::string>{"MPRProcessing.ShowTopSettings", "MPRProcessing.ShowFrontSettings",
                                                     "MPRProcessing.ShowSideSettings"}));
    b.ui.mprProcessing->OnSideSettingsChanged();
    b.ui.mprProcessing->OnTopSettingsChanged();
    b.ui.mprProcessing->OnFrontSettingsChanged();
    EXPECT_EQ(b.before, 3);
    EXPECT_EQ(b.changed, (std::vector<bool>{true, true, true}));
    b.adapter.Activate(false);
    EXPECT_FALSE(b.ui.mprProcessing->OnSideSettingsChanged.IsFilled());
    // The log was emptied after activation, so this shows that neither the edits nor the
    // deactivation wrote anything back to the window.
    EXPECT_TRUE(b.ui.log.Take().empty());
}

// Pressing a thumb makes its canvas current before the value arrives, so the change lands on the
// plane whose indicator was moved and not on the one framed before.
TEST(MPRAdapter, AThumbOnAnUnframedCanvasMovesThatCanvasPlane)
{
    MPRBench b(20);
    TnaNavigatorManagerBasis* nav = b.package->GetNavigatorManager();
    nav->GoTo(0);
    b.canvases->SetActiveCanvas(0);
    // The starting indices are kept to show that moving the front plane leaves the other two
    // alone.
    const std::int32_t top = b.mpr->GetTopIndex(), side = b.mpr->GetSideIndex();
    struct Row {
        std::int32_t canvas, position;
    };
    // Canvas 0 is framed at the start and the rows go 2, 1, 0, so each row begins on a canvas that
    // is not the active one.
    for (const Row& r : {Row{2, 5}, Row{1, 7}, Row{0, 3}}) {
        b.changed.clear();
        TiaIndicator* indicator = b.canvases->GetCanvasMPR(r.canvas)->GetSliceIndicator();
        if (r.canvas != b.canvases->GetActiveCanvas()) indicator->OnThumbDown();
        EXPECT_EQ(nav->GetIndex(), r.canvas);
        // The bench has no navigator adapter to move the frame after the index, so the test does
        // it by hand before the change arrives.
        b.canvases->SetActiveCanvas(r.canvas);
        indicator->OnChange(r.position);
        EXPECT_EQ(b.changed.back(), false) << "the current image is repainted";
        if (r.canvas == 2) {
            EXPECT_EQ(b.mpr->GetFrontIndex(), 5);
            EXPECT_EQ(b.mpr->GetTopIndex(), top);
            EXPECT_EQ(b.mpr->GetSideIndex(), side);
        }
        if (r.canvas == 1) {
            EXPECT_EQ(b.mpr->GetSideIndex(), 7);
        }
        if (r.canvas == 0) {
            EXPECT_EQ(b.mpr->GetTopIndex(), 3);
        }
    }
    // The front plane still has the value from the first row after the side and top planes have
    // moved.
    EXPECT_EQ(b.mpr->GetFrontIndex(), 5);
}

// The three planes get different indices (4, 9 and 11), so a canvas that showed the wrong plane
// would fail.
TEST(MPRAdapter, CrossLinesAndSliceNumbersOfTheVisiblePlanes)
{
    MPRBench b(20);
    TnaNavigatorManagerBasis* nav = b.package->GetNavigatorManager();
    b.mpr->SetTopIndex(4);
    b.mpr->SetSideIndex(9);
    b.mpr->SetFrontIndex(11);
    nav->GoTo(0);
    // The page end is inclusive, so a difference of 2 means three tiles, one for each plane.
    ASSERT_EQ(nav->GetPageEnd() - nav->GetPageStart(), 2);
    b.adapter.RefreshCrossLines();
    EXPECT_EQ(b.canvases->GetCanvasMPR(0)->GetSliceIndicator()->GetPosition(), 4.0f);
    EXPECT_EQ(b.canvases->GetCanvasMPR(1)->GetSliceIndicator()->GetPosition(), 9.0f);
    EXPECT_EQ(b.canvases->GetCanvasMPR(2)->GetSliceIndicator()->GetPosition(), 11.0f);
    // One row per canvas in the order top, side, front: first the X of the vertical line, then the
    // Y of the horizontal line.
    const std::int32_t lines[3][2] = {{b.mpr->GetTopSagittalLine(), b.mpr->GetTopCoronalLine()},
                                      {b.mpr->GetSideCoronalLine(), b.mpr->GetSideAxialLine()},
                                      {b.mpr->GetFrontSagittalLine(), b.mpr->GetFrontAxialLine()}};
    for (std::int32_t i = 0; i < 3; ++i) {
        TabCanvasProcessMPR* c = b.canvases->GetCanvasMPR(i);
        EXPECT_EQ(c->GetVerticalCrossLine()->GetPoint(0).X, lines[i][0]) << i;
        EXPECT_EQ(c->GetHorizontalCrossLine()->GetPoint(0).Y, lines[i][1]) << i;
    }

    // One canvas on the page: it shows the plane at the page start.
    nav->SetMatrix(1, 1);
    // Index 2 is the front plane. Canvas 0 must now show 11, where it showed 4 on the three-tile
    // page, so the plane follows from page start plus tile and not from the tile alone.
    nav->GoTo(2);
    b.adapter.RefreshCrossLines();
    EXPECT_EQ(b.canvases->GetCanvasMPR(0)->GetSliceIndicator()->GetPosition(), 11.0f);
    EXPECT_EQ(b.canvases->GetCanvasMPR(0)->GetVerticalCrossLine()->GetPoint(0).X, b.mpr->GetFrontSagittalLine());
}

TEST(MPRAdapter, SagittalCoronalLineRunsBackwardOneColumnPerIndex)
{
    MPRBench b(20);
    // The sagittal plane holds each slice column bottom row first: coronal
    // index i lies in its column Columns - 1 - i.
    b.mpr->SetFrontIndex(0);
    // By the rule above index 0 lies in the highest column and the last index in the lowest. With
    // 4 columns, for example, index 0 gives 3 and index 3 gives 0.
    const std::int32_t first = b.mpr->GetSideCoronalLine();
    b.mpr->SetFrontIndex(b.mpr->GetFrontLastIndex());
    const std::int32_t last = b.mpr->GetSideCoronalLine();
    b.mpr->SetFrontIndex(b.mpr->GetFrontLastIndex() - 1);
    const std::int32_t beforeLast = b.mpr->GetSideCoronalLine();
    EXPECT_GT(first, last);
    EXPECT_GE(last, 0);
    EXPECT_GT(beforeLast, last) << "one column per coronal index";
}

}  // namespace
