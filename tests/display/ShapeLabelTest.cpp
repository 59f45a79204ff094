#include <gtest/gtest.h>

#include "OverlayImage.h"
#include "display/overlays/TiaShapeLabel.h"

TEST(ShapeLabel, BoxHangsBelowAndCentredOnTheAnchor)
{
    TiaShapeLabel label;
    label.SetUnit("mm");
    label.SetText(100, 50, "12.50");
    EXPECT_EQ(label.GetText(), "12.50 mm");
    const int w = TiaShapeLabel::GetTextWidth("12.50 mm"), h = TiaShapeLabel::GetTextHeight();
    ASSERT_GT(w, 0);
    const auto& c = label.GetCorners();
    EXPECT_EQ(c[0], (TnaPoint{100 - w / 2, 69}));
    EXPECT_EQ(c[1], (TnaPoint{100 - w / 2 + w, 69}));
    EXPECT_EQ(c[2], (TnaPoint{100 - w / 2, 69 + h}));
    EXPECT_EQ(c[3], (TnaPoint{100 - w / 2 + w, 69 + h}));
}

TEST(ShapeLabel, NoUnitLeavesATrailingSpace)
{
    TiaShapeLabel label;
    label.SetText(0, 0, "1024");
    EXPECT_EQ(label.GetText(), "1024 ");
    label.SetText(0, 0, "");
    EXPECT_EQ(label.GetText(), " ");
}

TEST(ShapeLabel, EllipseLinesStackByTheTextHeight)
{
    TiaShapeLabelEllipse label;
    label.SetUnit("mm");  // ignored: the texts carry their unit
    label.SetTexts(100, 50, "Std = 1.00", "Avg =2.00", "A = 3.00 mm");
    const int h = TiaShapeLabel::GetTextHeight();
    EXPECT_EQ(label.GetMiddle().GetCorners()[0].Y, 69);
    EXPECT_EQ(label.GetUpper().GetCorners()[0].Y, 69 - h - 1);
    EXPECT_EQ(label.GetLower().GetCorners()[0].Y, 69 + h + 1);
    EXPECT_EQ(label.GetUpper().GetText(), "Std = 1.00 ");
    EXPECT_EQ(label.GetLower().GetText(), "A = 3.00 mm ");
    EXPECT_EQ(label.GetUnit(), "");
}

TEST(ShapeLabel, EraseRestoresEveryPixelTheTextCovered)
{
    auto image = PatternImage(200, 120);
    const auto before = Bytes(image);
    TiaShapeLabel one;
    one.Attach(&image);
    one.SetUnit("mm");
    one.SetText(100, 10, "WWWWWWWWW.MM");  // wide glyphs
    one.Draw();
    TiaShapeLabelEllipse three;
    three.Attach(&image);
    three.SetTexts(110, 20, "Std = 123456.78", "Avg =-3000.00", "A = 99999.99 mm\xC2\xB2");
    three.Draw();
    EXPECT_NE(Bytes(image), before);
    // Text drawn only inside the box.
    const auto& c = one.GetCorners();
    EXPECT_EQ(PixelAt(image, c[0].X - 1, c[0].Y - 1), PixelAt(PatternImage(200, 120), c[0].X - 1, c[0].Y - 1));
    three.Erase();
    one.Erase();
    EXPECT_EQ(Bytes(image), before);
}

TEST(ShapeLabel, BoxAtTheEdgeErasesToTheBytes)
{
    auto image = PatternImage(40, 30);
    const auto before = Bytes(image);
    TiaShapeLabel label;
    label.Attach(&image);
    label.SetText(2, 20, "1234.56");
    label.Draw();
    label.Erase();
    EXPECT_EQ(Bytes(image), before);
}

// A box that would hang below the picture's lower edge goes above its anchor,
// as far from it; one crossing the left or right edge moves inside. The three
// lines of an ellipse move together and keep their order and spacing.
TEST(ShapeLabel, BoxNearAnEdgeIsPlacedInsideThePicture)
{
    auto image = PatternImage(200, 120);
    const int h = TiaShapeLabel::GetTextHeight();
    const std::string value = "123.45";
    const int w = TiaShapeLabel::GetTextWidth(value + " mm");
    ASSERT_LT(3 * h + 2 + 19, 120);
    const struct {
        const char* name;
        int x, y;
        int top;   // expected; -1: below the anchor as usual
        int left;  // expected; -1: centred on the anchor
    } cases[] = {
        {"middle", 100, 20, -1, -1},
        {"bottom", 100, 110, 110 - 19 - h, -1},
        {"right", 195, 20, -1, 200 - w},
        {"left", 3, 20, -1, 0},
        {"bottom right", 199, 119, 119 - 19 - h, 200 - w},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiaShapeLabel label;
        label.Attach(&image);
        label.SetUnit("mm");
        label.SetText(c.x, c.y, value);
        const auto& corners = label.GetCorners();
        EXPECT_EQ(corners[0].Y, c.top < 0 ? c.y + 19 : c.top);
        EXPECT_EQ(corners[0].X, c.left < 0 ? c.x - w / 2 : c.left);
        EXPECT_EQ(corners[3].X - corners[0].X, w);
        EXPECT_EQ(corners[3].Y - corners[0].Y, h);
        EXPECT_GE(corners[0].X, 0);
        EXPECT_GE(corners[0].Y, 0);
        EXPECT_LE(corners[3].X, 200);
        EXPECT_LE(corners[3].Y, 120);
    }

    TiaShapeLabelEllipse three;
    three.Attach(&image);
    three.SetTexts(198, 100, "Std = 1.00", "Avg =2.00", "A = 3.00 mm");
    const TiaShapeLabel* lines[] = {&three.GetUpper(), &three.GetMiddle(), &three.GetLower()};
    // Mirrored above the anchor: the stack's lower edge as far above it as
    // its upper edge was below it (19 - h - 1).
    EXPECT_EQ(lines[2]->GetCorners()[3].Y, 100 - (19 - h - 1));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& c = lines[i]->GetCorners();
        EXPECT_GE(c[0].X, 0);
        EXPECT_GE(c[0].Y, 0);
        EXPECT_EQ(c[1].X, 200);
        EXPECT_LE(c[3].Y, 120);
        if (i > 0) {
            EXPECT_EQ(c[0].Y, lines[i - 1]->GetCorners()[0].Y + h + 1);
        }
    }
}
