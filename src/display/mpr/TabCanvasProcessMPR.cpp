/*
 * Adds a slice indicator, a slice number and two cross lines to an ordinary canvas. A move of the
 * indicator updates the number and goes out through OnSliceChanged, while SetSliceIndicator moves
 * it silently for the program. Cross line setters change end points only; RedrawCrossLines then
 * puts the lines into the bitmap. The lines are owned here but also listed in the base's FShapes,
 * which ties the order of destruction.
 */
#include "display/mpr/TabCanvasProcessMPR.h"

#include <cmath>

namespace {

// Pure red.
constexpr std::uint32_t kCrossLineColor = 0x0000FF;

}  // namespace

TabCanvasProcessMPR::TabCanvasProcessMPR(platform::PlatformControl* owner, std::int32_t index)
    : TabCanvasProcess(owner, index)
{
    FSliceIndicator = std::make_unique<TiaIndicator>(FPanel.get());
    FSliceIndicator->SetHeight(10);
    FSliceIndicator->SetThickness(10);
    FSliceIndicator->SetBevels(FSliceIndicator->GetInnerBevel(), platform::PlatformBevel::Space, 1);
    FSliceIndicator->SetColor(0xD0D0D0);
    FSliceIndicator->SetVisible(true);
    platform::PlatformPanel* thumb = FSliceIndicator->GetThumb();
    thumb->SetColor(0x0000FF);
    thumb->SetCaption("");
    thumb->SetWidth(20);
    thumb->SetBevels(thumb->GetInnerBevel(), thumb->GetOuterBevel(), 1);
    FSliceIndicator->SetHorizontal(false);
    FSliceIndicator->OnChange = [this](std::int32_t v) { IndicatorChanged(v); };
    // Grabbing the thumb of a canvas that is not framed also asks for that canvas to be activated.
    FSliceIndicator->OnThumbDown = [this] {
        if (!IsFramed() && OnActivate) OnActivate(FIndex);
    };
    FSliceLabel = std::make_unique<platform::PlatformLabel>(FPanel.get());
    FSliceLabel->SetFont("Ariel", 8, true);
    FSliceLabel->SetFontColor(0xFFFFFF);
    FSliceLabel->SetLeft(10);
    FSliceRule = std::make_unique<platform::PlatformLabel>(FPanel.get());
    FSliceRule->SetAutoSize(false);
    FSliceRule->SetBackground(0x808040);
    FSliceRule->SetBounds(10, 0, 10, 1);
    for (auto* line : {&FVerticalCrossLine, &FHorizontalCrossLine}) {
        *line = std::make_unique<TnaShapeLine>();
        (*line)->SetCount(2);
        (*line)->SetColor(kCrossLineColor);
        (*line)->Attach(&FImage->Picture());
    }
    FVerticalCrossLine->SetPoint(10, 0, 0);
    FVerticalCrossLine->SetPoint(10, GetImageHeight() - 1, 1);
    FHorizontalCrossLine->SetPoint(0, 10, 0);
    FHorizontalCrossLine->SetPoint(GetImageWidth() - 1, 10, 1);
    // FShapes holds plain pointers; ownership stays with the two unique_ptr members.
    FShapes.push_back(FVerticalCrossLine.get());
    FShapes.push_back(FHorizontalCrossLine.get());
}

TabCanvasProcessMPR::~TabCanvasProcessMPR()
{
    // The list belongs to the base and outlives the lines, so it is emptied before they are freed.
    FShapes.clear();
    FSliceIndicator.reset();
}

void TabCanvasProcessMPR::IndicatorChanged(std::int32_t value)
{
    FSliceLabel->SetText(std::to_string(value));
    if (OnSliceChanged) OnSliceChanged(value);
}

void TabCanvasProcessMPR::SetWidth(std::int32_t w)
{
    TabCanvasProcess::SetWidth(w);
    FSliceIndicator->SetLeft(FPanel->Width() - FSliceIndicator->Width() - 4);
    FSliceIndicator->SetPosition(FSliceIndicator->GetPosition());
    // The rule starts at 10 and ends 4 pixels before the indicator: with a panel 300 wide and an
    // indicator 10 wide, it spans 10 to 282 and the indicator starts at 286.
    FSliceRule->SetWidth(FPanel->Width() - FSliceIndicator->Width() - 18);
}

void TabCanvasProcessMPR::SetHeight(std::int32_t h)
{
    // The band must be set before the base computes the layout; the label is later placed in these
    // same 20 pixels.
    FBottomBand = 20;
    TabCanvasProcess::SetHeight(h);
    FSliceIndicator->SetHeight(FPanel->Height() - 8);
    FSliceIndicator->SetTop(4);
    FSliceLabel->SetTop(FPanel->Height() - 20);
    FSliceRule->SetTop(FSliceLabel->Top() + FSliceLabel->Height() + 1);
}

// Puts the indicator at the middle of the new range, so 99 gives 49.5. The handler stays attached
// here, so a caller that wants another position sets it afterwards.
void TabCanvasProcessMPR::SetSliceRange(std::int32_t n)
{
    FSliceIndicator->SetMaximum(float(n));
    FSliceIndicator->SetPosition(float(n) * 0.5f);
}

// Positions above the maximum are cut to it: 120 with a maximum of 99 gives 99. With the handler
// taken off, IndicatorChanged does not run, so the label is written here, with the fraction
// dropped.
void TabCanvasProcessMPR::SetSliceIndicator(std::int32_t position)
{
    auto event = std::move(FSliceIndicator->OnChange);
    FSliceIndicator->OnChange = nullptr;
    float p = float(position);
    if (p > FSliceIndicator->GetMaximum()) p = FSliceIndicator->GetMaximum();
    FSliceIndicator->SetPosition(p);
    FSliceIndicator->OnChange = std::move(event);
    FSliceLabel->SetText(std::to_string(std::int32_t(std::trunc(FSliceIndicator->GetPosition()))));
    FSliceLabel->SetVisible(true);
}

void TabCanvasProcessMPR::SetVerticalCrossLine(std::int32_t x)
{
    FVerticalCrossLine->SetPoint(x, 0, 0);
    FVerticalCrossLine->SetPoint(x, GetImageHeight() - 1, 1);
}

void TabCanvasProcessMPR::SetHorizontalCrossLine(std::int32_t y)
{
    FHorizontalCrossLine->SetPoint(0, y, 0);
    FHorizontalCrossLine->SetPoint(GetImageWidth() - 1, y, 1);
}

void TabCanvasProcessMPR::RedrawCrossLines()
{
    // Both backgrounds are restored before either is saved, and both are saved before either line
    // is drawn. The lines cross, so another order could save a red pixel of one line as background
    // of the other.
    FHorizontalCrossLine->RestoreBackground();
    FVerticalCrossLine->RestoreBackground();
    FHorizontalCrossLine->SaveBackground();
    FVerticalCrossLine->SaveBackground();
    FHorizontalCrossLine->Draw();
    FVerticalCrossLine->Draw();
    RefreshImage();
}
