/*
 * Exercises a slider made of a track and a draggable thumb: its sizes, the mapping between
 * position and pixels, the swap of orientation, and the mouse path. The fixture fixes the track at
 * 200 pixels, so with the default maximum of 100 one unit of position is two pixels. Positions set
 * by code move the thumb silently, while synthetic Qt events sent to the thumb's native widget go
 * through press, move and release and report changes through callbacks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "widgets/TiaIndicator.h"

namespace {

// Delivers the event synchronously, so its effects can be checked on the next line. x and y are
// relative to the control; b is the button that changed, which is none for a move, and held is the
// set still down.
void Send(platform::PlatformControl& c, QEvent::Type type, int x, int y, Qt::MouseButton b, Qt::MouseButtons held)
{
    const QPointF local(x, y);
    QMouseEvent e(type, local, c.Native()->mapToGlobal(local), b, held, Qt::NoModifier);
    QApplication::sendEvent(c.Native(), &e);
}

class IndicatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_unique<platform::PlatformPanel>(nullptr);
        owner->SetBounds(0, 0, 400, 300);
        indicator = std::make_unique<TiaIndicator>(owner.get());
        indicator->SetWidth(200);
    }
    std::unique_ptr<platform::PlatformPanel> owner;
    // Declared after the owner, so it is destroyed before the panel it was built on.
    std::unique_ptr<TiaIndicator> indicator;
};

TEST_F(IndicatorTest, StartsHorizontalWithThicknessTwo)
{
    EXPECT_TRUE(indicator->IsHorizontal());
    EXPECT_EQ(indicator->GetThickness(), 2);
    // The height is the thickness plus 2, as the later case of thickness 1 and height 3 also
    // shows.
    EXPECT_EQ(indicator->Height(), 4);
    EXPECT_EQ(indicator->GetThumb()->Height(), 4);
    EXPECT_EQ(indicator->GetThumb()->Width(), 11);
    EXPECT_EQ(indicator->GetThumb()->GetCaption(), "|");
    EXPECT_FLOAT_EQ(indicator->GetMaximum(), 100.0f);
    EXPECT_FLOAT_EQ(indicator->GetPosition(), 0.0f);
    EXPECT_EQ(indicator->GetThumb()->GetCursor(), platform::PlatformCursor::SizeWE);
}

TEST_F(IndicatorTest, PositionPlacesTheThumbInsideTheTrack)
{
    struct Case {
        float maximum, position;
        int thumbWidth;
        float expectedPosition;
        int expectedLeft;
    };
    // The thumb's left is position * 200 / maximum, held between 1 and 200 - thumb width - 1. With
    // a width of 11 the upper limit is 188. With 300 it would be -101, and the lower limit of 1
    // wins.
    const Case cases[] = {
        {100, 50, 11, 50, 100},   // 50 * 200 / 100
        {100, 0, 11, 0, 1},       // never touches the left end
        {100, 100, 11, 100, 188}, // one pixel free at the right end
        {100, 250, 11, 100, 188}, // clamped to the maximum
        {100, -5, 11, 0, 1},
        {0, 7, 11, 0, 1},         // maximum equal to minimum: factor 1
        {100, 50, 300, 50, 1},    // thumb wider than the track
    };
    for (const Case& c : cases) {
        indicator->SetMaximum(c.maximum);
        indicator->GetThumb()->SetWidth(c.thumbWidth);
        // The position is set last because the expected left depends on both the maximum and the
        // thumb width.
        indicator->SetPosition(c.position);
        EXPECT_FLOAT_EQ(indicator->GetPosition(), c.expectedPosition) << c.maximum << " " << c.position;
        EXPECT_EQ(indicator->GetThumb()->Left(), c.expectedLeft) << c.maximum << " " << c.position;
    }
    // A maximum below the minimum is raised to it.
    indicator->SetMaximum(-3);
    EXPECT_FLOAT_EQ(indicator->GetMaximum(), 0.0f);
}

TEST_F(IndicatorTest, ThicknessAndOrientation)
{
    indicator->SetThickness(0);
    EXPECT_EQ(indicator->GetThickness(), 1);
    EXPECT_EQ(indicator->Height(), 3);
    indicator->SetThickness(10);
    const int w = indicator->Width(), h = indicator->Height();
    const int tw = indicator->GetThumb()->Width(), th = indicator->GetThumb()->Height();
    indicator->SetHorizontal(false);
    EXPECT_EQ(indicator->Width(), h);
    EXPECT_EQ(indicator->Height(), w);
    EXPECT_EQ(indicator->GetThumb()->Width(), th);
    EXPECT_EQ(indicator->GetThumb()->Height(), tw);
    EXPECT_EQ(indicator->GetThumb()->GetCursor(), platform::PlatformCursor::SizeNS);
    // Asking for the current orientation again must not swap width and height a second time.
    indicator->SetHorizontal(false);  // no change
    EXPECT_EQ(indicator->Width(), h);
    indicator->SetHorizontal(true);
    EXPECT_EQ(indicator->Width(), w);
    EXPECT_EQ(indicator->Height(), h);
    EXPECT_EQ(indicator->GetThumb()->Width(), tw);
}

TEST_F(IndicatorTest, DraggingTheThumbFiresChangesNotSetPosition)
{
    std::vector<int> changes;
    int downs = 0;
    indicator->OnChange = [&](int v) { changes.push_back(v); };
    indicator->OnThumbDown = [&] { ++downs; };
    indicator->SetPosition(10);
    EXPECT_TRUE(changes.empty());
    platform::PlatformPanel& thumb = *indicator->GetThumb();
    Send(thumb, QEvent::MouseButtonPress, 2, 1, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(downs, 1);
    // Read after the press, because a move reports the pointer's x inside the thumb plus this
    // left. With a left of 20, the first move gives (50 + 20) * 100 / 200 = 35.
    const int left = thumb.Left();
    Send(thumb, QEvent::MouseMove, 50, 1, Qt::NoButton, Qt::LeftButton);  // (50 + left) * 100 / 200
    Send(thumb, QEvent::MouseMove, 5000, 1, Qt::NoButton, Qt::LeftButton);
    Send(thumb, QEvent::MouseButtonRelease, 5000, 1, Qt::LeftButton, Qt::NoButton);
    // The left button is still given as held, so only the release seen before can make the control
    // ignore this move.
    Send(thumb, QEvent::MouseMove, 10, 1, Qt::NoButton, Qt::LeftButton);  // not dragging
    // Exactly two entries: the far move is clamped to 100, and neither the press nor the release
    // adds a change.
    EXPECT_EQ(changes, (std::vector<int>{(50 + left) * 100 / 200, 100}));
    EXPECT_FALSE(indicator->IsDragging());
}

}  // namespace
