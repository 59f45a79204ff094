#include "display/TabCanvasProcessMPR.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Visits every pixel of the line (Bresenham), clipped to the bitmap.
template <class F>
void TnaCrossLine::Walk(F f) const
{
    std::int32_t x0 = FX[0], y0 = FY[0];
    const std::int32_t x1 = FX[1], y1 = FY[1];
    const std::int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const std::int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    std::int32_t err = dx + dy;
    const std::int32_t w = FImage->ImageWidth(), h = FImage->ImageHeight();
    for (std::int64_t guard = 0; guard < 1 << 20; ++guard) {
        if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h) f(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void TnaCrossLine::SetPoint(int index, std::int32_t x, std::int32_t y)
{
    FX[index] = x;
    FY[index] = y;
}

void TnaCrossLine::SaveBackground()
{
    FSaved.clear();
    const int bpp = FImage->GetDepth() == 8 ? 1 : 4;
    Walk([&](std::int32_t x, std::int32_t y) {
        const std::uint8_t* p = FImage->ScanLine(y) + std::ptrdiff_t(x) * bpp;
        FSaved.push_back(Saved{x, y, std::vector<std::uint8_t>(p, p + bpp)});
    });
}

void TnaCrossLine::RestoreBackground()
{
    const int bpp = FImage->GetDepth() == 8 ? 1 : 4;
    for (const Saved& s : FSaved) {
        if (s.x >= FImage->ImageWidth() || s.y >= FImage->ImageHeight() || std::int32_t(s.bytes.size()) != bpp) continue;
        std::memcpy(FImage->ScanLine(s.y) + std::ptrdiff_t(s.x) * bpp, s.bytes.data(), s.bytes.size());
    }
}

void TnaCrossLine::Draw()
{
    if (FImage->GetDepth() == 8) {
        Walk([&](std::int32_t x, std::int32_t y) { FImage->ScanLine(y)[x] = 255; });
        return;
    }
    const std::uint8_t b = std::uint8_t(FColor >> 16), g = std::uint8_t(FColor >> 8), r = std::uint8_t(FColor);
    Walk([&](std::int32_t x, std::int32_t y) {
        std::uint8_t* p = FImage->ScanLine(y) + std::ptrdiff_t(x) * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    });
}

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
    FVerticalCrossLine = std::make_unique<TnaCrossLine>(FImage.get(), 0x0000FF);
    FHorizontalCrossLine = std::make_unique<TnaCrossLine>(FImage.get(), 0x0000FF);
    FVerticalCrossLine->SetPoint(0, 10, 0);
    FVerticalCrossLine->SetPoint(1, 10, GetImageHeight() - 1);
    FHorizontalCrossLine->SetPoint(0, 0, 10);
    FHorizontalCrossLine->SetPoint(1, GetImageWidth() - 1, 10);
    FShapes.push_back(FVerticalCrossLine.get());
    FShapes.push_back(FHorizontalCrossLine.get());
}

TabCanvasProcessMPR::~TabCanvasProcessMPR()
{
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
    FSliceRule->SetWidth(FPanel->Width() - FSliceIndicator->Width() - 18);
}

void TabCanvasProcessMPR::SetHeight(std::int32_t h)
{
    FBottomBand = 20;
    TabCanvasProcess::SetHeight(h);
    FSliceIndicator->SetHeight(FPanel->Height() - 8);
    FSliceIndicator->SetTop(4);
    FSliceLabel->SetTop(FPanel->Height() - 20);
    FSliceRule->SetTop(FSliceLabel->Top() + FSliceLabel->Height() + 1);
}

void TabCanvasProcessMPR::SetSliceRange(std::int32_t n)
{
    FSliceIndicator->SetMaximum(float(n));
    FSliceIndicator->SetPosition(float(n) * 0.5f);
}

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
    FVerticalCrossLine->SetPoint(0, x, 0);
    FVerticalCrossLine->SetPoint(1, x, GetImageHeight() - 1);
}

void TabCanvasProcessMPR::SetHorizontalCrossLine(std::int32_t y)
{
    FHorizontalCrossLine->SetPoint(0, 0, y);
    FHorizontalCrossLine->SetPoint(1, GetImageWidth() - 1, y);
}

void TabCanvasProcessMPR::RedrawCrossLines()
{
    FHorizontalCrossLine->RestoreBackground();
    FVerticalCrossLine->RestoreBackground();
    FHorizontalCrossLine->SaveBackground();
    FVerticalCrossLine->SaveBackground();
    FHorizontalCrossLine->Draw();
    FVerticalCrossLine->Draw();
    RefreshImage();
}
