/*
 * Checks the line and ellipse shapes drawn straight onto a picture: which handle a position hits,
 * which pixels a drawing style touches, and that the picture comes back byte for byte. A shape is
 * attached to a picture and given a point count before its points. SaveAndDraw keeps the area
 * underneath and draws, and RestoreBackground puts that area back. The patterned picture makes a
 * stray or forgotten pixel visible in the comparison.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OverlayImage.h"
#include "display/overlays/TnaShape.h"

namespace {

void MakeLine(TnaShapeLine& line, std::initializer_list<TnaPoint> points)
{
    // The count has to come first, because points outside it are ignored.
    line.SetCount(std::int32_t(points.size()));
    std::int32_t i = 0;
    for (TnaPoint p : points) line.SetPoint(p.X, p.Y, i++);
}

}  // namespace

TEST(OverlayShape, NewShapeHasNoPointsAndDrawsNothing)
{
    auto image = PatternImage(50, 50);
    const auto before = Bytes(image);
    TnaShapeLine line;
    line.Attach(&image);
    EXPECT_EQ(line.GetCount(), 0);
    // A point outside the count reads as (-1, -1), so a search that went past the count would
    // report a hit here.
    EXPECT_EQ(line.HitPoint(-1, -1), -1);
    line.SaveAndDraw();
    EXPECT_EQ(Bytes(image), before);
}

TEST(OverlayShape, HitPointHandleSquare)
{
    TnaShapeLine line;
    line.SetHandleSize(8);
    MakeLine(line, {{20, 20}, {60, 60}});
    // A handle of 8 reaches 4 pixels to each side, border included: column 24 hits the point at 20
    // and column 25 misses.
    EXPECT_EQ(line.HitPoint(24, 20), 0);
    EXPECT_EQ(line.HitPoint(25, 20), -1);
    // Off by 4 on both axes, about 5.7 away. It still hits, because the area is a square and not a
    // circle.
    EXPECT_EQ(line.HitPoint(56, 64), 1);
    line.SetPoint(5, 5, 7);  // outside the count: ignored
    line.MovePoint(5, 5, -1);
    EXPECT_EQ(line.GetPoint(7), (TnaPoint{-1, -1}));
    EXPECT_EQ(line.GetPoint(0), (TnaPoint{20, 20}));
}

TEST(OverlayShape, BackgroundPenWidthRaisedOnly)
{
    TnaShapeLine line;
    line.SetHandleSize(8);
    EXPECT_EQ(line.GetBackgroundPenWidth(), 8);
    line.SetHandleSize(4);
    // A smaller handle does not lower the width. It stays at the largest size asked for so far, so
    // the kept area still covers larger handles already drawn.
    EXPECT_EQ(line.GetBackgroundPenWidth(), 8);
    line.SetArcRadius(20);
    // An arc reaches its radius to both sides of the corner, hence 2 * 20.
    EXPECT_EQ(line.GetBackgroundPenWidth(), 40);
}

TEST(OverlayShape, DoubleLineStyleDrawsWhiteBesideBlack)
{
    auto image = PatternImage(80, 80);
    TnaShapeLine line;
    line.Attach(&image);
    line.SetMonochrome(true);
    MakeLine(line, {{10, 10}, {50, 50}});
    line.SaveAndDraw();
    EXPECT_EQ(PixelAt(image, 30, 30), 0x000000u);
    // The white line runs from (8, 8) to (52, 48), two pixels off the black one at each end. Its
    // middle is (30, 28).
    EXPECT_EQ(PixelAt(image, 8, 8), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(image, 30, 28), 0xFFFFFFu);  // on the way to (52, 48)
    // The points come back where they were.
    EXPECT_EQ(line.GetPoint(0), (TnaPoint{10, 10}));
    EXPECT_EQ(line.GetPoint(1), (TnaPoint{50, 50}));
}

TEST(OverlayShape, ArcRadiusCutToShorterLeg)
{
    auto image = PatternImage(100, 100);
    const auto before = Bytes(image);
    TnaShapeLine line;
    line.Attach(&image);
    line.SetArcRadius(20);
    line.SetArcVisible(true);
    // Pattern bytes stay at or below 0x7F, so a full 0xFF green can only come from the shape.
    line.SetColor(0x00FF00);
    MakeLine(line, {{62, 50}, {50, 50}, {50, 90}});  // legs of 12 and 40
    line.Draw();
    // Pixels changed away from the two legs lie within the cut radius.
    int arcPixels = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // The legs lie on column 50 and row 50. Leaving those out keeps just the pixels of the
            // arc.
            if (PixelAt(image, x, y) != 0x00FF00u || x == 50 || y == 50) continue;
            ++arcPixels;
            // The radius of 20 is cut to the shorter leg, 12. The limit of 13.5 leaves room for
            // rounding to whole pixels, yet an uncut arc would exceed it.
            EXPECT_LE(std::hypot(x - 50, y - 50), 13.5) << x << "," << y;
            EXPECT_TRUE(x > 50 && y > 50) << x << "," << y;  // inside the 90-degree corner
        }
    // Without this the test would also pass if no arc were drawn.
    EXPECT_GT(arcPixels, 5);
    (void)before;
}

TEST(OverlayShape, EraseRestoresEveryByte)
{
    // The cases mix shape, style, handles, arcs and pen width, as each of them changes how far
    // drawing reaches beyond the points.
    struct Case {
        bool ellipse, monochrome, handles, arcs;
        int penWidth;
    } cases[] = {
        {false, false, false, false, 1}, {false, true, true, false, 1}, {false, false, true, true, 2},
        {false, true, true, true, 1},    {true, false, true, false, 1}, {true, true, true, false, 2},
    };
    for (const Case& c : cases) {
        auto image = PatternImage(120, 100);
        const auto before = Bytes(image);
        std::unique_ptr<TnaShape> shape;
        if (c.ellipse) {
            shape = std::make_unique<TnaShapeEllipse>();
            shape->SetCount(4);
            shape->SetPoint(2, 50, 0);  // at the left edge: the kept area is clipped
            shape->SetPoint(40, 30, 1);
            shape->SetPoint(78, 50, 2);
            shape->SetPoint(40, 70, 3);
        } else {
            auto line = std::make_unique<TnaShapeLine>();
            line->SetArcRadius(20);
            line->SetArcVisible(c.arcs);
            line->SetCount(3);
            line->SetPoint(110, 10, 0);
            line->SetPoint(60, 60, 1);
            // Two rows above the lower edge, so a handle reaching 4 pixels down would leave the
            // picture.
            line->SetPoint(100, 98, 2);
            shape = std::move(line);
        }
        shape->Attach(&image);
        shape->SetHandleSize(8);
        shape->SetHandlesVisible(c.handles);
        shape->SetMonochrome(c.monochrome);
        shape->SetPenWidth(c.penWidth);
        shape->SaveAndDraw();
        // Makes sure something was drawn, or the comparison after restoring would mean nothing.
        EXPECT_NE(Bytes(image), before);
        shape->RestoreBackground();
        EXPECT_EQ(Bytes(image), before) << c.ellipse << c.monochrome << c.handles << c.arcs;
    }
}

TEST(OverlayShape, SinglePointMarkerErasesCleanly)
{
    for (bool monochrome : {false, true}) {
        auto image = PatternImage(40, 40);
        const auto before = Bytes(image);
        TnaShapeLine probe;
        probe.Attach(&image);
        // One point makes no segment, so what has to be kept and restored is the marker around it.
        probe.SetCount(1);
        probe.SetPoint(20, 20, 0);
        probe.SetHandleSize(8);
        probe.SetHandlesVisible(true);
        probe.SetMonochrome(monochrome);
        probe.SaveAndDraw();
        EXPECT_NE(Bytes(image), before);
        probe.RestoreBackground();
        EXPECT_EQ(Bytes(image), before);
    }
}

TEST(OverlayShape, ForgottenBackgroundRestoresNothing)
{
    auto image = PatternImage(60, 60);
    TnaShapeLine line;
    line.Attach(&image);
    MakeLine(line, {{5, 5}, {50, 40}});
    line.SaveAndDraw();
    const auto drawn = Bytes(image);
    // Drops the kept area without touching the picture. The restore that follows has nothing to
    // write, and the line stays visible.
    line.ForgetBackground();
    line.RestoreBackground();
    EXPECT_EQ(Bytes(image), drawn);
}
