// The layout picture on a window: the pointer's moves and presses come to
// the window, which hands them to the control under the pointer (not to the
// picture's body directly, as the picture's other tests send them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"
#include "ui/patientlist/TabProxyButtonsPanel.h"

namespace {

// On the screen the pointer reaches the picture through the window, which
// hands each move or press to the control under it: a cell under the pointer
// lights and a click there chooses it, as moves and clicks on the body do.
TEST(LayoutPictureWindow, PointerOverACellLightsAndChoosesIt)
{
    auto window = std::make_unique<platform::PlatformPanel>(nullptr);
    window->SetBounds(0, 0, 300, 200);
    window->ShowAsWindow("pictures");
    TabProxyButtonsPanel picture(window.get());
    picture.SetCaption("View");
    std::vector<std::int32_t> chosen;
    picture.OnSelect = [&](const std::string&, std::int32_t tag) { chosen.push_back(tag); };
    picture.GetBody()->SetBounds(10, 10, 60, 80);
    picture.SetLayout(0, "1000");
    QWidget* top = window->Native();
    QApplication::processEvents();
    ASSERT_NE(top->windowHandle(), nullptr);
    const QPoint centre = picture.GetCell(0)->Native()->mapTo(top, QPoint(28, 27));
    QTest::mouseMove(top->windowHandle(), centre - QPoint(3, 3));
    QTest::mouseMove(top->windowHandle(), centre);
    EXPECT_EQ(picture.GetCell(0)->GetColor(), 0x808080u);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(chosen, std::vector<std::int32_t>{1});
}

}  // namespace
