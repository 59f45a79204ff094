/*
 * Tests loading, installing and playing animated cursors, using files that a Python script writes
 * once for the whole suite. Load and Parse give a cursor or fail with an error text, while Install
 * puts a file's cursor under a number that the screen cursor can then show. A failed Install must
 * also take away the cursor installed before it. The playing test processes Qt events itself,
 * because the frames change only while events are handled.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <unistd.h>

#include "platform/gui/PlatformAnimatedCursor.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformCursors.h"
#include "support/RunCommand.h"

using platform::PlatformAnimatedCursor;

namespace {

// Shares one folder of generated files among the tests: it is made before the first of them and
// removed after the last, so no test may change a file that another reads.
class AnimatedCursorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("ani_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder);
        const auto made = testsupport::RunCommand("/usr/bin/python3 " + std::string(ORVENIX_SOURCE_DIR) +
                                                  "/tests/platform/gui/make_ani.py " + folder->string());
        ASSERT_EQ(made.status, 0) << made.output;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*folder);
        delete folder;
    }
    static std::string File(const std::string& name) { return (*folder / name).string(); }
    static std::filesystem::path* folder;
};
std::filesystem::path* AnimatedCursorTest::folder = nullptr;

TEST_F(AnimatedCursorTest, ReadsFramesHotSpotsStepsAndRates)
{
    std::string error;
    const auto cursor = PlatformAnimatedCursor::Load(File("good.ani"), error);
    ASSERT_TRUE(cursor) << error;
    ASSERT_EQ(cursor->Frames.size(), 2u);
    // Steps name frames by index, so three steps can share two frames: the first and the last both
    // show frame 0, for 6 and 30 jiffies.
    EXPECT_EQ(cursor->StepFrames, (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_EQ(cursor->StepJiffies, (std::vector<std::uint32_t>{6, 12, 30}));
    const auto& red = cursor->Frames[0];
    EXPECT_EQ(red.Width, 32);
    EXPECT_EQ(red.Height, 32);
    EXPECT_EQ(red.HotX, 5);
    EXPECT_EQ(red.HotY, 7);
    // Pixels are laid out as 0xAARRGGBB, so the shift by 24 leaves the alpha value.
    EXPECT_EQ(red.Pixels[0] >> 24, 0u);  // top-left quarter transparent
    // Rows of 32 pixels follow one another from the top: index 31 * 32 + 31 = 1023 is the bottom
    // right pixel, and 31 * 32 = 992 the bottom left.
    EXPECT_EQ(red.Pixels[31 * 32 + 31], 0xFFFF0000u);  // opaque red
    EXPECT_EQ(cursor->Frames[1].Pixels[31 * 32], 0xFF0000FFu);
}

TEST_F(AnimatedCursorTest, RefusesBrokenFilesAndFallsBackToTheBusyCursor)
{
    // A good cursor goes in first, so that the first refused file has one to displace. After that,
    // number 14 must show the Busy shape.
    ASSERT_TRUE(PlatformAnimatedCursor::Install(14, File("good.ani")));
    ASSERT_NE(PlatformAnimatedCursor::Installed(14), nullptr);
    for (const char* name : {"truncated.ani", "oversized.ani", "nesting.ani", "hotspot.ani", "large.ani", "badstep.ani",
                             "manysteps.ani", "missing.ani"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(PlatformAnimatedCursor::Load(File(name), error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(PlatformAnimatedCursor::Install(14, File(name)));
        EXPECT_EQ(PlatformAnimatedCursor::Installed(14), nullptr);
        EXPECT_EQ(platform::PlatformCursors::Get(14), platform::PlatformCursorShape::Busy);
    }
    // Every prefix of a good file is refused cleanly.
    std::string error;
    std::vector<std::uint8_t> good;
    {
        FILE* f = std::fopen(File("good.ani").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::uint8_t chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) good.insert(good.end(), chunk, chunk + n);
        std::fclose(f);
    }
    // The cuts run from 0, an empty input, in steps of seven bytes and stay below the full size,
    // which would load.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        std::vector<std::uint8_t> prefix(good.begin(), good.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(PlatformAnimatedCursor::Parse(prefix.data(), prefix.size(), error)) << cut;
    }
}

// The installed cursor shown as the screen cursor plays its steps: frame 0
// (red) for 6/60 s, frame 1 (blue) for 12/60 s, frame 0 for 30/60 s, then
// from the start again.
TEST_F(AnimatedCursorTest, PlaysItsStepsAsTheScreenCursor)
{
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they must
    // outlast this function.
    static int argc = 1;
    static char name[] = "platform_gui_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, and another test may have made it already.
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
    ASSERT_TRUE(PlatformAnimatedCursor::Install(14, File("good.ani")));
    platform::PlatformControl::SetScreenCursor(14);
    // 0 while the red frame shows, 1 for the blue one.
    auto shownFrame = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (!cursor) return -1;
        const QImage image = cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb corner = image.pixel(31, 31);
        // The limits leave room for small colour differences; -1 stands for a corner of neither
        // colour, or for no screen cursor at all.
        return qBlue(corner) > 200 && qRed(corner) < 50 ? 1 : qRed(corner) > 200 && qBlue(corner) < 50 ? 0 : -1;
    };
    ASSERT_EQ(shownFrame(), 0);
    std::vector<std::pair<int, qint64>> changes;
    QElapsedTimer clock;
    clock.start();
    int last = 0;
    // Only changes are recorded, not every look at the cursor. The third is due after 6 + 12 + 30
    // + 6 = 54 jiffies, or 900 ms, so the limit of 5000 ms matters only when the animation stands
    // still.
    while (changes.size() < 3 && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int now = shownFrame();
        if (now != last) {
            changes.emplace_back(now, clock.elapsed());
            last = now;
        }
    }
    // Done before the assertions that follow, since a failed one returns at once and would leave
    // the cursor set for later tests.
    platform::PlatformControl::RestoreScreenCursor();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].first, 1);
    EXPECT_EQ(changes[1].first, 0);
    EXPECT_EQ(changes[2].first, 1);
    // Timers may end a little early, never much.
    EXPECT_GE(changes[0].second, 90);
    // 12 jiffies are 200 ms; the bound allows a tenth less.
    EXPECT_GE(changes[1].second - changes[0].second, 180);
    // Red follows red when the steps start again, so no change is seen there: 30 + 6 jiffies make
    // 600 ms, less a tenth.
    EXPECT_GE(changes[2].second - changes[1].second, 540);  // the last red step and the first again
}

}  // namespace
