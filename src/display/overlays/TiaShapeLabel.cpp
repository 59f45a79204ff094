#include "display/overlays/TiaShapeLabel.h"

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

void TiaShapeLabel::SetText(std::int32_t x, std::int32_t y, const std::string& value)
{
    FText = value + " " + FUnit;
    const std::int32_t w = GetTextWidth(FText), h = GetTextHeight();
    const std::int32_t top = y + 19, bottom = top + h;
    const std::int32_t left = x - w / 2, right = left + w;
    FCorners = {TnaPoint{left, top}, TnaPoint{right, top}, TnaPoint{left, bottom}, TnaPoint{right, bottom}};
}

void TiaShapeLabel::Draw()
{
    if (!FImage) return;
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
    TiaShapeLabel::Attach(image);
    FUpper->Attach(image);
    FMiddle->Attach(image);
    FLower->Attach(image);
}

void TiaShapeLabelEllipse::SetTexts(std::int32_t x, std::int32_t y, const std::string& upper,
                                    const std::string& middle, const std::string& lower)
{
    const std::int32_t h = GetTextHeight();
    FMiddle->SetText(x, y, middle);
    FUpper->SetText(x, y - h - 1, upper);
    FLower->SetText(x, y + h + 1, lower);
}

void TiaShapeLabelEllipse::Draw()
{
    FUpper->Draw();
    FMiddle->Draw();
    FLower->Draw();
}

void TiaShapeLabelEllipse::Erase()
{
    FLower->Erase();
    FMiddle->Erase();
    FUpper->Erase();
}
