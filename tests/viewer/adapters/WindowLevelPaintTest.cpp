// A window/level drag on a shown CT image, from the canvas event through the
// adapter, the manager and the display controller to the canvas bitmap,
// against the render harness at the resulting window and level.

#include <gtest/gtest.h>

#include "AdapterBench.h"
#include "display/RenderOracle.h"
#include "display/ShowPortFixture.h"
#include "platform/gui/PlatformScreens.h"
#include "viewer/adapters/TnaWindowLevelInterface.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

using viewertest::Bench;

TEST(WindowLevelPaint, DraggedCanvasEqualsRenderAtTheNewWindow)
{
    platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1280, 1024}}, 0);
    const std::string name = "pydicom__test_files_CT_small.dcm";
    Bench b(0, {name}, "CT");
    b.road.PrepareAll(b.package);
    auto timers = [&b] { return b.road.clock.NewTimer(); };
    TnaShowDicomPackage show(1, timers, nullptr, timers);
    b.ui.canvas->MakeUsualViewport1();
    TabCanvasManagerProcess* viewport = b.ui.canvas->GetViewport1();
    show.SetUserInterface(&b.ui);
    show.SetCanvasManager(viewport);
    show.SetPackage(b.package);
    show.RedrawAll();
    show.ActivateTools(true);

    TnaWindowLevelManager* wl = b.package->GetWindowLevelManager();
    const std::int32_t w0 = wl->GetWindow(), c0 = wl->GetLevel();
    ASSERT_TRUE(viewport->OnWindowLevelDrag);
    viewport->OnWindowLevelDrag(-30, 25);
    const std::int32_t w = wl->GetWindow(), c = wl->GetLevel();
    EXPECT_EQ(w, TnaWindowLevelInterface::DragValue(w0, -30, wl->GetBitsStored(), 1024));
    EXPECT_EQ(c, TnaWindowLevelInterface::DragValue(c0, 25, wl->GetBitsStored(), 1280));
    EXPECT_NE(std::make_pair(w, c), std::make_pair(w0, c0));

    // The canvas also carries the overlay captions (text in the corners and
    // at the edges), which the harness does not draw: every other pixel
    // equals the render at the new window, and clearly fewer differ there
    // than from the render at the window before the drag.
    const QImage painted = fixture::CanvasPicture(*viewport->GetCanvas(0));
    auto render = [&](std::int32_t width, std::int32_t centre) {
        const std::string out = testing::TempDir() + "wl_drag.ppm";
        return oracle::PictureOf(oracle::RenderTool() + " " + oracle::Quote(viewertest::DataFolder() + name) +
                                     " --canvas " + std::to_string(painted.width()) + "x" +
                                     std::to_string(painted.height()) + " --wl " + std::to_string(width) + "," +
                                     std::to_string(centre) + " -o " + oracle::Quote(out),
                                 out);
    };
    auto differing = [&](const QImage& rendered) {
        if (rendered.size() != painted.size()) return -1;
        int n = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) n += painted.pixel(x, y) != rendered.pixel(x, y);
        return n;
    };
    const int now = differing(render(w, c));
    const int before = differing(render(w0, c0));
    ASSERT_GE(now, 0);
    EXPECT_LE(now, painted.width() * painted.height() / 25) << "captions only";
    EXPECT_GT(before, 2 * now);
    platform::PlatformScreens::SetFakeMonitors(std::nullopt);
}

}  // namespace
