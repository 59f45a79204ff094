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

TEST(ShapeLabel, BoxAtTheEdgeIsClipped)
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
