/*
 * Draws lines, figures, arcs and text on small images and reads the pixels back. Grey makes an
 * even background, and Pixel returns a colour in the same byte order as SetPen takes it, so the
 * two compare directly. Each painter lives in a block of its own and is destroyed before the image
 * is examined. The Qt application object is supplied by an environment that GoogleTest sets up
 * before the first test.
 */
#include "platform/gui/PlatformPainter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstring>

#include "platform/gui/PlatformImage.h"

using platform::PlatformImage;
using platform::PlatformPainter;

namespace {

// Registered during static initialisation, so before the tests start. GoogleTest takes ownership
// of the object and deletes it, so kGui must not be deleted here.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "platform_gui_tests";
        static char* argv[] = {name, nullptr};
        // When an application object exists already, app_ stays null and TearDown deletes nothing,
        // leaving that object to its maker.
        if (!QCoreApplication::instance()) app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QGuiApplication* app_ = nullptr;
};
::testing::Environment* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Blue, green, red of a 24-bit pixel.
std::uint32_t Pixel(const PlatformImage& image, int x, int y)
{
    const std::uint8_t* p = image.ScanLine(y) + 3 * x;
    // The bytes 2D 2D FF read as 0x2D2DFF, which is a red, not a blue.
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];  // 0x00BBGGRR
}

PlatformImage Grey(int w, int h, std::uint8_t value)
{
    PlatformImage image(w, h, 24);
    // Three equal bytes make a grey, so 0x80 reads back as 0x808080; the padding of each line is
    // filled too.
    for (int y = 0; y < h; ++y) std::memset(image.ScanLine(y), value, std::size_t(image.BytesPerLine()));
    return image;
}

}  // namespace

TEST(PlatformPainter, LineInPenColourWithoutBlending)
{
    PlatformImage image = Grey(40, 40, 0x80);
    {
        PlatformPainter painter(image);
        painter.SetPen(0x2D2DFF, 1);
        painter.MoveTo(5, 20);
        painter.LineTo(30, 20);
    }
    EXPECT_EQ(Pixel(image, 10, 20), 0x2D2DFFu);
    EXPECT_EQ(Pixel(image, 10, 22), 0x808080u);
    // No antialiasing: every pixel is either the pen or untouched.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint32_t p = Pixel(image, x, y);
            EXPECT_TRUE(p == 0x808080u || p == 0x2D2DFFu) << x << "," << y;
        }
}

TEST(PlatformPainter, HollowFiguresLeaveTheirInside)
{
    PlatformImage image = Grey(60, 60, 0x10);
    {
        PlatformPainter painter(image);
        painter.SetPen(0x00FF00, 2);
        painter.Rectangle(5, 5, 25, 25);
        painter.Ellipse(30, 30, 58, 50);
    }
    EXPECT_EQ(Pixel(image, 15, 5), 0x00FF00u);
    EXPECT_EQ(Pixel(image, 15, 15), 0x101010u);
    // The box from (30, 30) to (58, 50) has its centre at (44, 40), which must stay untouched, and
    // its leftmost point at (30, 40), which the pen must reach.
    EXPECT_EQ(Pixel(image, 44, 40), 0x101010u);
    EXPECT_EQ(Pixel(image, 30, 40), 0x00FF00u);
}

TEST(PlatformPainter, ArcRunsCounterClockwise)
{
    // The first two pairs are directions from the centre to the start and to the end; the angles
    // are in degrees. From north, 90, to east, 0, the way counter-clockwise is 270. Equal
    // directions give the full circle of 360, not an empty arc.
    struct Case {
        int fdx, fdy, tdx, tdy;
        double start, span;
    } cases[] = {
        {1, 0, 0, -1, 0, 90},     // east to north (image y runs down)
        {0, -1, 1, 0, 90, 270},   // north to east the long way round
        {0, 1, 1, 0, -90, 90},    // south to east
        {1, 0, 1, 0, 0, 360},
    };
    for (const Case& c : cases) {
        double start = 0, span = 0;
        PlatformPainter::ArcAngles(c.fdx, c.fdy, c.tdx, c.tdy, start, span);
        EXPECT_NEAR(start, c.start, 1e-9);
        EXPECT_NEAR(span, c.span, 1e-9);
    }
    PlatformImage image = Grey(60, 60, 0);
    {
        PlatformPainter painter(image);
        painter.SetPen(0xFFFFFF, 1);
        // The points (40, 30) and (30, 20) lie only 10 from the centre while the radius is 20:
        // they give directions, not places on the arc.
        painter.Arc(30, 30, 20, 40, 30, 30, 20);  // the quarter from east to north
    }
    int upperRight = 0, others = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (Pixel(image, x, y) != 0) (x >= 30 && y <= 30 ? upperRight : others)++;
    EXPECT_GT(upperRight, 20);
    // Leaves room for a pixel or two where the ends of the arc cross into a neighbouring quarter.
    EXPECT_LE(others, 2);
}

TEST(PlatformPainter, TextOnWhiteBoxOfTheMetricsSize)
{
    const std::string text = "12.50 mm";
    // The text is measured before any painter exists, because the image is sized from it with a
    // margin of 10 on each side.
    const int w = PlatformPainter::TextWidth(text), h = PlatformPainter::TextHeight();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_GT(PlatformPainter::TextWidth("12.50 mm 12.50 mm"), w);
    PlatformImage image = Grey(w + 20, h + 20, 0x40);
    {
        PlatformPainter painter(image);
        painter.TextOut(10, 10, text);
    }
    int black = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            // The box is half open: column 10 + w and row 10 + h are already outside and must keep
            // the background. Inside, only pure white and black may occur, so the letters have no
            // smoothed edges.
            bool inside = x >= 10 && x < 10 + w && y >= 10 && y < 10 + h;
            std::uint32_t p = Pixel(image, x, y);
            if (!inside)
                EXPECT_EQ(p, 0x404040u) << x << "," << y;
            else
                EXPECT_TRUE(p == 0xFFFFFFu || p == 0) << x << "," << y;
            black += p == 0;
        }
    // Without this count an empty white box would pass too.
    EXPECT_GT(black, 10);
}

TEST(PlatformPainter, IndexedImageKeepsUntouchedIndexes)
{
    PlatformImage image(20, 20, 8);
    platform::PlatformColorTable table;
    // Entry i is the opaque grey of level i, so the white pen matches index 255.
    for (std::uint32_t i = 0; i < 256; ++i) table.push_back(0xFF000000u | i << 16 | i << 8 | i);
    image.SetColorTable(table);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) image.ScanLine(y)[x] = std::uint8_t(x * 10 + y);
    {
        PlatformPainter painter(image);
        painter.SetPen(0xFFFFFF, 1);
        painter.MoveTo(0, 5);
        painter.LineTo(19, 5);
    }
    // The pattern goes no higher than 19 * 10 + 19 = 209, so 255 can come only from the line.
    // Pixel (10, 8) keeps 10 * 10 + 8 = 108, which shows that the indexes off the line survive the
    // drawing.
    EXPECT_EQ(image.ScanLine(5)[10], 255);
    EXPECT_EQ(image.ScanLine(8)[10], 108);
}

TEST(PlatformPainter, DottedPenDrawsEveryOtherPixel)
{
    PlatformImage image = Grey(40, 10, 0x10);
    {
        PlatformPainter painter(image);
        painter.SetPen(0xFFFFFF, 1, true);
        painter.MoveTo(4, 5);
        painter.LineTo(34, 5);
    }
    // lit counts the pen pixels in columns 4 to 33, half of 30. alternating counts the columns
    // that differ from their right neighbour: 29 such pairs lie within the range, and the last
    // looks at column 34, the line's end point, which may be lit or not.
    std::int32_t lit = 0, alternating = 0;
    for (int x = 4; x < 34; ++x) {
        const bool on = Pixel(image, x, 5) == 0xFFFFFFu;
        lit += on;
        alternating += on != (Pixel(image, x + 1, 5) == 0xFFFFFFu);
        EXPECT_TRUE(on || Pixel(image, x, 5) == 0x101010u) << x;
    }
    EXPECT_EQ(lit, 15);
    EXPECT_GE(alternating, 29);
    // The row above stays untouched, so the dots are not spread beyond the line's own row.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(Pixel(image, x, 4), 0x101010u) << x;
}
