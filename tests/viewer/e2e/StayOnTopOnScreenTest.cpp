// Stay-on-top forms on an X server without a window manager (as Xvfb
// gives): an ordinary form shown or activated after them does not cover
// them, and among themselves the one raised last stays above.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "platform/gui/PlatformForm.h"
#include "support/OnScreen.h"

namespace {

QRgb ScreenPixel(int x, int y)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixel(0, 0) & 0xFFFFFF;
}

TEST(StayOnTopOnScreen, OrdinaryFormsStayBelow)
{
    platform::PlatformForm lower, upper, ordinary;
    lower.SetStayOnTop(true);
    lower.SetBounds(100, 100, 200, 200);
    lower.SetColor(0x0000FF);  // red (colours are blue-green-red)
    upper.SetStayOnTop(true);
    upper.SetBounds(200, 200, 200, 200);
    upper.SetColor(0x00FF00);  // green
    ordinary.SetBounds(0, 0, 600, 600);
    ordinary.SetColor(0xFF0000);  // blue
    lower.ShowNoActivate();
    upper.ShowNoActivate();
    ordinary.Show();
    testsupport::Settle(ordinary.Native());
    EXPECT_EQ(ScreenPixel(150, 150), 0xFF0000u) << "the ordinary form covers the lower stay-on-top form";
    EXPECT_EQ(ScreenPixel(250, 250), 0x00FF00u) << "the upper stay-on-top form is covered";
    EXPECT_EQ(ScreenPixel(500, 500), 0x0000FFu);
    // Activated again, the ordinary form still stays below them.
    ordinary.Activate();
    testsupport::Settle(ordinary.Native());
    EXPECT_EQ(ScreenPixel(150, 150), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(250, 250), 0x00FF00u);
    // The lower one raised comes above the other.
    lower.Activate();
    testsupport::Settle(lower.Native());
    EXPECT_EQ(ScreenPixel(250, 250), 0xFF0000u);
    ordinary.Activate();
    testsupport::Settle(ordinary.Native());
    EXPECT_EQ(ScreenPixel(250, 250), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(350, 350), 0x00FF00u);
}

}  // namespace
