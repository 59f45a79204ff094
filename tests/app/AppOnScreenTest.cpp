// The program on a real X server: the program entry runs with the real
// windows of the user interface and file-set sources; the start question is
// answered by a key sent with xdotool, series are sent to view, the keys,
// clicks and drags come from xdotool and every check compares the screen as
// ImageMagick's import grabs it with the render harness's picture of the
// image the viewer says it shows. The grabs are kept in the build folder.
#include "AppOnScreen.h"

namespace {

using namespace apptest;

TEST_F(AppOnScreen, TwoSeriesShownSteppedByKeysAndClosed)
{
    bool reached = false;
    const int code = RunProgram([&] {
        reached = true;
        ASSERT_FALSE(fmUserInterfaceShowForm->IsVisible()) << "the patient list first";
        ASSERT_TRUE(sources->View(kMR, 1));
        ASSERT_TRUE(PumpUntil([&] { return Show(1) && Show(1)->GetPackage(); }, 10000));
        ASSERT_TRUE(PumpUntil([] { return fmUserInterfaceShowForm->IsVisible(); }, 5000));
        CloseAbout();

        // Layout 1 from the layout chooser: two viewports side by side.
        ClickOn(*fmUserInterfaceShowForm->tbLocationPackages);
        ASSERT_TRUE(PumpUntil([] { return fmCanvasViewStatusForm->IsVisible(); }, 3000));
        ClickOn(*fmCanvasViewStatusForm->tbViewHorizontal);
        ASSERT_TRUE(PumpUntil([] { return ShowDicomPackageManager->GetLayout() == 1; }, 3000));
        ASSERT_TRUE(sources->View(kCT, 2));
        ASSERT_TRUE(PumpUntil([&] { return Show(2) && Show(2)->GetPackage(); }, 10000));
        EXPECT_EQ(sources->answers, (std::vector<std::string>{"", ""}));
        EXPECT_EQ(ShowDicomPackageManager->GetSlots(), "1200");
        EXPECT_EQ(Show(1)->GetPackage()->GetCount(), 20);
        EXPECT_EQ(Show(2)->GetPackage()->GetCount(), 5);
        EXPECT_EQ(ShownAsRendered(1, "mr_first"), 0);
        EXPECT_EQ(ShownAsRendered(2, "ct_first"), 0);
        // The two canvases lie side by side.
        const TabCanvasBasis& left = *Show(1)->GetCanvasManager()->GetCanvas(0);
        const TabCanvasBasis& right = *Show(2)->GetCanvasManager()->GetCanvas(0);
        EXPECT_LT(platform::MapToScreen(*left.GetImage(), 0, 0).X, platform::MapToScreen(*right.GetImage(), 0, 0).X);

        // PageDown, End and Home on each series, the viewport chosen by a
        // click on its canvas.
        struct Step {
            std::int32_t slot;
            const char* key;
            std::int32_t index;
            const char* shot;
        };
        const Step steps[] = {{1, "Next", 1, "mr_pagedown"}, {1, "End", 19, "mr_end"}, {1, "Home", 0, "mr_home"},
                              {2, "End", 4, "ct_end"},       {2, "Home", 0, "ct_home"}, {2, "Next", 1, "ct_pagedown"}};
        for (const Step& s : steps) {
            TnaShowDicomPackage* show = Show(s.slot);
            ASSERT_NE(show, nullptr);
            if (ShowDicomPackageManager->GetActive() != show) {
                ClickOn(*show->GetCanvasManager()->GetCanvas(0)->GetImage());
                ASSERT_TRUE(PumpUntil([&] { return ShowDicomPackageManager->GetActive() == Show(s.slot); }, 3000));
            }
            const std::int32_t previous = show->GetNavigator()->GetIndex();
            const std::string before = show->GetPackage()->GetObject(previous)->GetShowPort()->GetFilePath();
            Xdo(std::string("key ") + s.key);
            EXPECT_TRUE(PumpUntil([&] { return show->GetNavigator()->GetIndex() == s.index; }, 3000)) << s.shot;
            const std::string now = show->GetPackage()->GetObject(show->GetNavigator()->GetIndex())->GetShowPort()->GetFilePath();
            EXPECT_NE(now, before) << s.shot;
            EXPECT_EQ(ShownAsRendered(s.slot, s.shot), 0) << s.shot;
            // The picture tells the images apart: the one before differs.
            const TabCanvasBasis& canvas = *show->GetCanvasManager()->GetCanvas(0);
            const QImage earlier =
                Rendered(show, previous, canvas, std::string(), show->GetNavigator()->GetIndex());
            EXPECT_GT(DifferingOnScreen(s.shot, canvas, earlier), 0)
                << s.shot << ": render gave " << earlier.width() << "x" << earlier.height()
                << " for a canvas of " << canvas.GetImageWidth() << "x" << canvas.GetImageHeight();
        }

        // Both viewports closed by their close buttons: the main form and
        // the patient list come back.
        for (std::int32_t slot : {2, 1}) {
            TnaShowDicomPackage* show = Show(slot);
            ASSERT_NE(show, nullptr);
            TabCanvasManagerBasis* manager = show->GetCanvasManager();
            ClickOn(*manager->GetCloseButton());
            EXPECT_TRUE(PumpUntil([&] { return Show(slot) == nullptr || !Show(slot)->GetPackage(); }, 3000)) << slot;
        }
        EXPECT_TRUE(PumpUntil([] { return UserInterface->IsVisible() && !fmUserInterfaceShowForm->IsVisible(); }, 3000));
        EXPECT_TRUE(sources->listShown);
        EXPECT_TRUE(ShowDicomPackageManager->IsEmpty());
        // The main form is what the screen shows where the viewer was.
        const QImage screen = GrabScreen("closed");
        const QImage form = UserInterface->Native()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const platform::PlatformScreenPoint at = platform::MapToScreen(*UserInterface, 0, 0);
        ASSERT_FALSE(form.isNull());
        for (const QPoint p : {QPoint(form.width() / 2, form.height() / 2), QPoint(form.width() - 5, form.height() - 5),
                               QPoint(10, 10)})
            EXPECT_EQ(screen.pixel(at.X + p.x(), at.Y + p.y()), form.pixel(p)) << p.x() << "," << p.y();
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(AppOnScreen, CineOnTheRealTimerAndAWindowLevelDrag)
{
    bool reached = false;
    const int code = RunProgram([&] {
        reached = true;
        ASSERT_TRUE(sources->View(kCT, 1));
        ASSERT_TRUE(PumpUntil([&] { return Show(1) && Show(1)->GetPackage(); }, 10000));
        ASSERT_TRUE(PumpUntil([] { return fmUserInterfaceShowForm->IsVisible(); }, 5000));
        CloseAbout();
        TnaShowDicomPackage* show = Show(1);
        EXPECT_EQ(ShownAsRendered(1, "cine_before"), 0);

        // The navigator's cine row: play, a second on the real timer, stop.
        if (!fmNavigator->IsVisible()) ClickOn(*fmUserInterfaceShowForm->tbStackNavigator);
        ASSERT_TRUE(PumpUntil([] { return fmNavigator->IsVisible(); }, 3000));
        if (!fmNavigator->sbResumeForward->IsVisible()) ClickOn(*fmNavigator->sbCinemator);
        ASSERT_TRUE(PumpUntil([] { return fmNavigator->sbResumeForward->IsVisible(); }, 3000));
        ClickOn(*fmNavigator->sbResumeForward);
        EXPECT_TRUE(show->IsCinePlaying());
        std::set<std::int32_t> seen;
        std::int32_t steps = 0, last = show->GetNavigator()->GetIndex();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const std::int32_t now = show->GetNavigator()->GetIndex();
            if (now != last) ++steps;
            last = now;
            seen.insert(now);
        }
        ClickOn(*fmNavigator->sbStop);
        EXPECT_FALSE(show->IsCinePlaying());
        // 40 ms frames over a second, looping over the five images.
        EXPECT_EQ(seen.size(), 5u);
        EXPECT_GE(steps, 10);
        const std::int32_t stopped = show->GetNavigator()->GetIndex();
        Pump(300);
        EXPECT_EQ(show->GetNavigator()->GetIndex(), stopped) << "the cine stays stopped";
        EXPECT_EQ(ShownAsRendered(1, "cine_stopped"), 0);

        // The window/level tool window sets the drag mode; a drag on the
        // canvas gives render's picture at the window and level reached.
        ClickOn(*fmUserInterfaceShowForm->tbWindowLevel);
        TnaWindowLevelManager* wl = show->GetPackage()->GetWindowLevelManager();
        const std::int32_t w0 = wl->GetWindow(), c0 = wl->GetLevel();
        const TabCanvasBasis& canvas = *show->GetCanvasManager()->GetCanvas(0);
        // Away from the tool window: near the canvas's top-left corner.
        const platform::PlatformScreenPoint centre = platform::MapToScreen(*canvas.GetPanel(), 60, 80);
        MoveTo(centre);
        Xdo("mousedown 1");
        for (int k = 1; k <= 4; ++k) MoveTo({centre.X + 10 * k, centre.Y - 8 * k});
        Xdo("mouseup 1");
        const std::int32_t w = wl->GetWindow(), c = wl->GetLevel();
        EXPECT_NE(std::make_pair(w, c), std::make_pair(w0, c0));
        EXPECT_EQ(ShownAsRendered(1, "wl_drag", std::to_string(w) + "," + std::to_string(c)), 0);
        // The picture tells the windows apart: the one before the drag differs.
        const QImage before = Rendered(show, show->GetNavigator()->GetIndex(), canvas,
                                       std::to_string(w0) + "," + std::to_string(c0));
        EXPECT_GT(DifferingOnScreen("wl_drag", canvas, before), 0)
            << "render gave " << before.width() << "x" << before.height() << " for a canvas of "
            << canvas.GetImageWidth() << "x" << canvas.GetImageHeight();
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(exits.empty());
}

}  // namespace
