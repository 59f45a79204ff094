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

#include "LocalizerFixture.h"

namespace {

void Settle(QWidget* window)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && !(window->windowHandle() && window->windowHandle()->isExposed())) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

QImage Grab(QWidget* image)
{
    image->repaint();
    QApplication::processEvents();
    QThread::msleep(50);
    QApplication::processEvents();
    const QPoint at = image->mapToGlobal(QPoint(0, 0));
    QPixmap pixmap = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), image->width(), image->height());
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(LocalizerOnScreen, ScoutAtHalfWithTheReferenceLinesInWhite)
{
    ASSERT_EQ(viewertest::Scouts().error, "");
    viewertest::LocalizerSeries s;
    ASSERT_NE(s.package, nullptr);
    s.GoTo(9);
    s.localizer->Show();
    s.Window().sbStyleClick();
    s.Window().sbStyleClick();  // style 3: every line
    Settle(s.Window().Native());
    ASSERT_FLOAT_EQ(s.Canvas().GetZoom(), 0.5f);
    const QImage expected = s.Canvas().GetBitmap()->Bitmap().convertToFormat(QImage::Format_RGB32);
    const QImage grabbed = Grab(s.Canvas().GetImage()->Native());
    ASSERT_EQ(grabbed.size(), expected.size());
    std::int32_t differing = 0;
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x) differing += grabbed.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);

    // The current line (image 9) is solid: its whole reference row is white.
    const std::string path = s.package->GetCurrentLocalizer()->GetShowPort()->GetFilePath();
    const auto reference = viewertest::ReferenceLines(path, 0.5f);
    ASSERT_EQ(reference.size(), std::size_t(s.package->GetCount()));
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
