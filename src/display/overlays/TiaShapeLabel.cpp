/*
 * Places text boxes near an anchor point and draws them into the attached picture. Setting a text
 * only computes the corners; Draw saves the pixels under them and writes the text, and Erase puts
 * those pixels back. The ellipse variant owns three such boxes, placed around one anchor and
 * shifted vertically by one common amount.
 */
#include "display/overlays/TiaShapeLabel.h"

#include <algorithm>

#include "platform/gui/PlatformPainter.h"

TiaShapeLabel::TiaShapeLabel() : FBackground(std::make_unique<TiaSaveBitmap>())
{
    FCorners.fill(TnaPoint{-1, -1});
    FBackground->SetPenWidth(0);
}

TiaShapeLabel::~TiaShapeLabel() = default;

void TiaShapeLabel::Attach(platform::PlatformImage* image)
{
    FImage = image;
    FBackground->SetImage(image);
}

void TiaShapeLabel::SetUnit(const std::string& unit) { FUnit = unit; }

std::int32_t TiaShapeLabel::GetTextHeight() { return platform::PlatformPainter::TextHeight(); }

// Measured in the font the text is drawn with, so the kept background covers
// every pixel of the text.
std::int32_t TiaShapeLabel::GetTextWidth(const std::string& text) { return platform::PlatformPainter::TextWidth(text); }

void TiaShapeLabel::Place(std::int32_t x, std::int32_t y, const std::string& value)
{
    // With an empty unit the text keeps its trailing space, which counts in the width.
    FText = value + " " + FUnit;
    const std::int32_t w = GetTextWidth(FText), h = GetTextHeight();
    const std::int32_t top = y + 19, bottom = top + h;
    // The right edge comes from the left one, so an odd width is kept whole: 41 wide at x 100 runs
    // from 80 to 121.
    const std::int32_t left = x - w / 2, right = left + w;
    FCorners = {TnaPoint{left, top}, TnaPoint{right, top}, TnaPoint{left, bottom}, TnaPoint{right, bottom}};
}

void TiaShapeLabel::SetText(std::int32_t x, std::int32_t y, const std::string& value)
{
    Place(x, y, value);
    if (!FImage) return;
    // Both shifts are worked out from the corners Place has just set, so Place must come first.
    Shift(HorizontalShift(), VerticalShift(FCorners[0].Y, FCorners[3].Y, y, FImage->Height()));
}

void TiaShapeLabel::Shift(std::int32_t dx, std::int32_t dy)
{
    for (TnaPoint& corner : FCorners) corner = TnaPoint{corner.X + dx, corner.Y + dy};
}

std::int32_t TiaShapeLabel::VerticalShift(std::int32_t top, std::int32_t bottom, std::int32_t y, std::int32_t height)
{
    // A label cut off at the bottom is not a label: a box hung below a
    // point near the picture's lower edge would show nothing at all.
    std::int32_t placed = bottom > height ? y - (bottom - y) : top;
    // In a picture 100 high, a box 15 high for an anchor at 80 starts at 99 and would end at 114;
    // it moves to 46, ending at 61, again 19 from the anchor. The outer maximum comes last, so the
    // top wins when the box doesn't fit.
    placed = std::max(std::min(placed, height - (bottom - top)), 0);
    return placed - top;
}

std::int32_t TiaShapeLabel::HorizontalShift() const
{
    if (!FImage) return 0;
    const std::int32_t left = FCorners[0].X, width = FCorners[1].X - FCorners[0].X;
    return std::max(std::min(left, FImage->Width() - width), 0) - left;
}

void TiaShapeLabel::Draw()
{
    if (!FImage) return;
    // Saved before the text is written, or Erase would put the text itself back.
    FBackground->Save(FCorners.data(), 4);
    platform::PlatformPainter painter(*FImage);
    painter.TextOut(FCorners[0].X, FCorners[0].Y, FText);
}

void TiaShapeLabel::Erase() { FBackground->Restore(); }

TiaShapeLabelEllipse::TiaShapeLabelEllipse()
    : FUpper(std::make_unique<TiaShapeLabel>()),
      FMiddle(std::make_unique<TiaShapeLabel>()),
      FLower(std::make_unique<TiaShapeLabel>())
{
}

TiaShapeLabelEllipse::~TiaShapeLabelEllipse() = default;

void TiaShapeLabelEllipse::Attach(platform::PlatformImage* image)
{
    // The base keeps the picture too, because SetTexts and VerticalShift's height use this
    // object's own FImage.
    TiaShapeLabel::Attach(image);
    FUpper->Attach(image);
    FMiddle->Attach(image);
    FLower->Attach(image);
}

void TiaShapeLabelEllipse::SetTexts(std::int32_t x, std::int32_t y, const std::string& upper,
                                    const std::string& middle, const std::string& lower)
{
    const std::int32_t h = GetTextHeight();
    FMiddle->Place(x, y, middle);
    // One text height plus a pixel apart, so neighbouring lines don't cover each other.
    FUpper->Place(x, y - h - 1, upper);
    FLower->Place(x, y + h + 1, lower);
    if (!FImage) return;
    // The three lines move together, each kept inside the width.
    const std::int32_t dy = VerticalShift(FUpper->FCorners[0].Y, FLower->FCorners[3].Y, y, FImage->Height());
    for (TiaShapeLabel* line : {FUpper.get(), FMiddle.get(), FLower.get()}) line->Shift(line->HorizontalShift(), dy);
}

void TiaShapeLabelEllipse::Draw()
{
    FUpper->Draw();
    FMiddle->Draw();
    FLower->Draw();
}

void TiaShapeLabelEllipse::Erase()
{
    // The reverse of Draw: where saved areas overlap, the pixels saved first must be put back
    // last.
    FLower->Erase();
    FMiddle->Erase();
    FUpper->Erase();
}
