// A reconstruction viewport on a real X server: the sample MR volume's three
// planes side by side, grabbed from the server and compared with the render
// harness; captions, slice indicators, red cross lines, the slice label, a
// dragged slice thumb and a dragged slice-window scroll bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <string>
#include <vector>

#include "MPRVolumeFixture.h"
#include "support/OnScreen.h"
#include "MouseEvents.h"
#include "display/mpr/TabCanvasManagerMPR.h"
#include "display/overlays/TiaShapeCoordinatesProcessing.h"

namespace {

using testsupport::Settle;

// A control as the X server shows it.
QImage Grab(platform::PlatformControl& control) { return testsupport::GrabOnScreen(control.Native()); }

const char* kPlaneNames[] = {"axial", "coronal", "sagittal"};

// The viewer core's MPR adapter in small: indices, indicators, cross lines.
struct Adapter {
    fixture::Volume& volume;
    TabCanvasManagerMPR& manager;
    std::int32_t index[3] = {10, 128, 128};

    // Where the other two planes cut plane `p`, in its image's columns and rows.
    void Cut(int p, std::int32_t& column, std::int32_t& row) const
    {
        const std::int32_t slicesRows = volume.list.front()->FRows;
        if (p == 0) {
            column = index[2];
            row = index[1];
        } else if (p == 1) {
            column = index[2];
            row = index[0];
        } else {
            column = slicesRows - 1 - index[1];
            row = index[0];
        }
    }
    void Attach()
    {
        for (int p = 0; p < 3; ++p) {
            volume.Port(p)->GetMPRProcessing()->SetIndex(index[p]);
            volume.Port(p)->AttachCanvas(manager.GetCanvas(p));
        }
        Show();
    }
    void Show()
    {
        for (int p = 0; p < 3; ++p) {
            TiaShowPortMPR* port = volume.Port(p);
            port->GetMPRProcessing()->SetIndex(index[p]);
            port->Draw();
        }
        for (int p = 0; p < 3; ++p) {
            TiaShowPortMPR* port = volume.Port(p);
            TabCanvasProcessMPR* canvas = manager.GetCanvasMPR(p);
            std::int32_t column = 0, row = 0;
            Cut(p, column, row);
            const TiaShapeCoordinatesProcessing map(port->GetPixelsBuffer(), port->GetDicomProcessing()->GetAspect());
            const TnaPoint at = map.ImageToCanvas(column, row);
            canvas->SetVerticalCrossLine(at.X);
            canvas->SetHorizontalCrossLine(at.Y);
        }
        manager.UpdateCrossLines();
        // The active canvas is redrawn by its own tool.
        manager.GetCanvasMPR(manager.GetActiveCanvas())->RedrawCrossLines();
    }
};

TEST(MPROnScreenTest, ThreePlanesWithIndicatorsCrossLinesAndSliceControls)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    fixture::Volume volume;
    ASSERT_EQ(volume.refusal, "");
    fixture::VolumeFolder folder;

    platform::PlatformPanel window(nullptr);
    window.SetBounds(0, 0, 1500, 760);
    TabCanvasManagerMPR manager(&window, 4, 1);
    manager.SetGrid(1, 3, 3);
    manager.SetWidth(1500);
    manager.SetHeight(760);
    manager.SetVisible(true);
    manager.SetTitle("E2E", "MPR", "brain");
    window.ShowAsWindow("e2e mpr");

    const char* captions[] = {"Primary", "Coronal", "Sagital"};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(manager.GetCanvas(p)->GetCaption()->GetText(), TabCanvasManagerBasis::Translate(captions[p]));
        EXPECT_FALSE(manager.GetCanvas(p)->GetCaption()->GetText().empty());
        EXPECT_TRUE(manager.GetCanvas(p)->IsVisible());
    }
    EXPECT_FALSE(manager.GetCanvas(3)->IsVisible());

    const std::int32_t lasts[3] = {19, 255, 255};
    manager.SetRanges(20, 20, lasts[0], lasts[1], lasts[2]);
    Adapter adapter{volume, manager};
    adapter.Attach();
    Settle(window.Native());

    for (int p = 0; p < 3; ++p) {
        const std::string what = kPlaneNames[p];
        TabCanvasProcessMPR* canvas = manager.GetCanvasMPR(p);
        // Indicator: the plane's range and index, the thumb red on screen.
        TiaIndicator* indicator = canvas->GetSliceIndicator();
        EXPECT_FLOAT_EQ(indicator->GetMaximum(), float(lasts[p])) << what;
        EXPECT_FLOAT_EQ(indicator->GetPosition(), float(adapter.index[p])) << what;
        const QImage thumb = Grab(*indicator->GetThumb());
        EXPECT_EQ(thumb.pixel(thumb.width() / 2, thumb.height() / 2), qRgb(255, 0, 0)) << what;
        // Slice label.
        EXPECT_TRUE(canvas->GetSliceLabel()->IsVisible()) << what;
        EXPECT_EQ(canvas->GetSliceLabel()->GetText(), std::to_string(adapter.index[p])) << what;

        // The plane as the server shows it: the harness's picture with the
        // two red lines over it.
        const QImage shown = Grab(*canvas->GetImage());
        std::string error;
        QImage expected = fixture::ReadPgm(fixture::SeriesHarness(
            folder, std::string("--plane ") + kPlaneNames[p] + " --index " + std::to_string(adapter.index[p]),
            ".pgm", error));
        ASSERT_EQ(error, "") << what;
        ASSERT_EQ(shown.size(), expected.size()) << what;
        const TnaPoint v0 = canvas->GetVerticalCrossLine()->GetPoint(0);
        const TnaPoint h0 = canvas->GetHorizontalCrossLine()->GetPoint(0);
        EXPECT_EQ(canvas->GetVerticalCrossLine()->GetPoint(1).Y, shown.height() - 1) << what;
        EXPECT_EQ(canvas->GetHorizontalCrossLine()->GetPoint(1).X, shown.width() - 1) << what;
        ASSERT_TRUE(v0.X >= 0 && v0.X < shown.width() && h0.Y >= 0 && h0.Y < shown.height()) << what;
        int bare = 0;
        for (int y = 0; y < shown.height() - 1; ++y) bare += shown.pixel(v0.X, y) != qRgb(255, 0, 0);
        for (int x = 0; x < shown.width() - 1; ++x) bare += shown.pixel(x, h0.Y) != qRgb(255, 0, 0);
        EXPECT_EQ(bare, 0) << what;
        for (int y = 0; y < expected.height(); ++y) expected.setPixel(v0.X, y, shown.pixel(v0.X, y));
        for (int x = 0; x < expected.width(); ++x) expected.setPixel(x, h0.Y, shown.pixel(x, h0.Y));
        EXPECT_EQ(fixture::DifferencesOutsideLetters(shown, expected), 0) << what;
    }

    // Dragging the axial slice thumb: every move reports the truncated
    // position; the adapter shows that slice.
    std::vector<int> slices;
    manager.OnSliceChanged = [&](int value) {
        slices.push_back(value);
        adapter.index[0] = value;
        adapter.Show();
    };
    TiaIndicator* indicator = manager.GetCanvasMPR(0)->GetSliceIndicator();
    platform::PlatformPanel& thumb = *indicator->GetThumb();
    mouse::Press(thumb, 5, 5);
    mouse::Move(thumb, 5, 5 + indicator->Height() / 7);
    mouse::Move(thumb, 5, 5 + indicator->Height() / 5);
    mouse::Release(thumb, 5, 5 + indicator->Height() / 5);
    ASSERT_FALSE(slices.empty());
    EXPECT_EQ(slices.back(), std::int32_t(std::trunc(indicator->GetPosition())));
    EXPECT_NE(slices.back(), 10);
    EXPECT_EQ(manager.GetCanvasMPR(0)->GetSliceLabel()->GetText(), std::to_string(slices.back()));
    Settle(window.Native());
    {
        std::string error;
        QImage expected = fixture::ReadPgm(fixture::SeriesHarness(
            folder, "--plane axial --index " + std::to_string(slices.back()), ".pgm", error));
        ASSERT_EQ(error, "");
        const QImage shown = Grab(*manager.GetCanvasMPR(0)->GetImage());
        ASSERT_EQ(shown.size(), expected.size());
        const std::int32_t vx = manager.GetCanvasMPR(0)->GetVerticalCrossLine()->GetPoint(0).X;
        const std::int32_t hy = manager.GetCanvasMPR(0)->GetHorizontalCrossLine()->GetPoint(0).Y;
        for (int y = 0; y < expected.height(); ++y) expected.setPixel(vx, y, shown.pixel(vx, y));
        for (int x = 0; x < expected.width(); ++x) expected.setPixel(x, hy, shown.pixel(x, hy));
        EXPECT_EQ(fixture::DifferencesOutsideLetters(shown, expected), 0);
    }

    // The slice-window scroll bar reports once per drag, on release, and
    // once per click; setting its position reports nothing.
    manager.SetRanges(20, 8, lasts[0], lasts[1], lasts[2]);
    std::vector<int> ends;
    manager.OnScrollEnd = [&](int position) { ends.push_back(position); };
    manager.SetScrollPosition(0);
    EXPECT_TRUE(ends.empty());
    platform::PlatformScrollBar& bar = *manager.GetScrollBar();
    const int y = bar.Height() / 2;
    const int x0 = bar.Height() + 10;  // on the bar's handle, past the arrow
    mouse::Press(bar, x0, y);
    for (int step = 1; step <= 5; ++step) mouse::Move(bar, x0 + 40 * step, y);
    EXPECT_TRUE(ends.empty());
    mouse::Release(bar, x0 + 200, y);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], bar.GetPosition());
    EXPECT_GT(ends[0], 0);
    mouse::Press(bar, bar.Width() - bar.Height() - 3, y);
    mouse::Release(bar, bar.Width() - bar.Height() - 3, y);
    EXPECT_EQ(ends.size(), 2u);
    Settle(window.Native());
}

}  // namespace
