// The localizer window on a real X server: the canvas as the server shows it
// is the scout as the display engine rendered it at 50 %, with white pixels
// where the reference slice lines fall.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <set>

#include "LocalizerFixture.h"
#include "support/OnScreen.h"
#include "display/view/TnaLabelsOrientation.h"
#include "support/LetterCells.h"

namespace {

using testsupport::InLetterCell;

using testsupport::Settle;

QImage Grab(QWidget* image) { return testsupport::GrabOnScreen(image); }

// Keeps a grab in the build folder for a look after the run.
QImage Keep(const QImage& grab, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(ORVENIX_BINARY_DIR) / "viewer_e2e_screenshots";
    std::filesystem::create_directories(folder);
    grab.save(QString::fromStdString((folder / (name + ".png")).string()));
    return grab;
}

// The render harness's picture of the file on a canvas of w x h at `zoom`.
QImage Harness(const std::string& file, std::int32_t w, std::int32_t h, float zoom)
{
    char z[32];
    std::snprintf(z, sizeof z, "%.9g", double(zoom));
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("localizer_render_" + std::to_string(::getpid()) + ".ppm");
    const std::string command = std::string(ORVENIX_BINARY_DIR) + "/tools/render '" + file + "' --canvas " +
                                std::to_string(w) + "x" + std::to_string(h) + " --zoom " + z + " -o " + out.string();
    EXPECT_EQ(testsupport::RunCommandOrMarkFailure(command), "") << command;
    QImage image(QString::fromStdString(out.string()));
    std::filesystem::remove(out);
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(LocalizerOnScreen, ScoutAtHalfWithTheReferenceLinesInWhite)
{
    ASSERT_EQ(viewertest::Scouts().error, "");
    viewertest::LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    s.GoTo(9);
    s.localizer->Show();
    Settle(s.Window().Native());
    ASSERT_FLOAT_EQ(s.Canvas().GetZoom(), 0.5f);
    const std::string path = s.package->GetCurrentLocalizer()->GetShowPort()->GetFilePath();
    const auto reference = viewertest::ReferenceLines(path, 0.5f);
    ASSERT_EQ(reference.size(), std::size_t(s.package->GetCount()));

    // Away from the white line pixels on the given rows (and from the
    // orientation letters) the window shows the scout as the render harness
    // draws it.
    const QImage rendered =
        Harness(path, s.Canvas().GetMaxImageWidth(), s.Canvas().GetMaxImageHeight(), s.Canvas().GetZoom());
    auto expectRenderedAwayFrom = [&](const QImage& grabbed, const std::set<int>& rows) {
        ASSERT_EQ(grabbed.size(), rendered.size());
        const TnaLabelsOrientation::Rects letters = TnaLabelsOrientation::ComputeRects(grabbed.width(), grabbed.height());
        std::int32_t differing = 0, compared = 0;
        for (int y = 0; y < grabbed.height(); ++y) {
            for (int x = 0; x < grabbed.width(); ++x) {
                if (InLetterCell(letters, x, y)) continue;
                if (rows.count(y) && (grabbed.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
                ++compared;
                differing += grabbed.pixel(x, y) != rendered.pixel(x, y);
            }
        }
        EXPECT_GT(compared, grabbed.width() * grabbed.height() / 4) << grabbed.width() << "x" << grabbed.height();
        EXPECT_EQ(differing, 0);
    };

    // Style 1: the current line alone.
    expectRenderedAwayFrom(Keep(Grab(s.Canvas().GetImage()->Native()), "localizer_style1"), {reference[9][2]});

    s.Window().sbStyleClick();
    s.Window().sbStyleClick();  // style 3: every line
    Settle(s.Window().Native());
    const QImage expected = s.Canvas().GetBitmap()->Bitmap().convertToFormat(QImage::Format_RGB32);
    const QImage grabbed = Keep(Grab(s.Canvas().GetImage()->Native()), "localizer_style3");
    ASSERT_EQ(grabbed.size(), expected.size());
    // Between the dots the scout is still render's picture.
    std::set<int> rows;
    for (const auto& line : reference) {
        ASSERT_EQ(line[2], line[4]) << "horizontal lines on these scouts";
        rows.insert(line[2]);
    }
    expectRenderedAwayFrom(grabbed, rows);
    std::int32_t differing = 0;
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x) differing += grabbed.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);

    // The current line (image 9) is solid: its whole reference row is white.
    const auto& current = reference[9];
    ASSERT_EQ(current[0], 1);
    ASSERT_EQ(current[2], current[4]) << "a horizontal line on these scouts";
    for (int x = std::max(current[1], 0); x < std::min(current[3], grabbed.width()); ++x)
        EXPECT_EQ(grabbed.pixel(x, current[2]) & 0xFFFFFF, 0xFFFFFFu) << x;
    // Every dotted line has white pixels on its row.
    for (const auto& line : reference) {
        ASSERT_EQ(line[0], 1);
        std::int32_t white = 0;
        for (int x = 0; x < grabbed.width(); ++x) white += (grabbed.pixel(x, line[2]) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_GE(white, grabbed.width() / 3) << line[2];
    }
    s.localizer->Close();
}

}  // namespace
