#include "widgets/TiaIndicator.h"

#include <cmath>

using platform::PlatformBevel;

TiaIndicator::TiaIndicator(platform::PlatformControl* owner) : platform::PlatformPanel(owner)
{
    SetCaption("");
    SetColor(0x000000);
    SetBevels(PlatformBevel::Lowered, PlatformBevel::None, 1);
    // Starts vertical-shaped so that the first SetHorizontal(true) lays it out.
    SetBounds(0, 0, 4, 100);
    FThumb = std::make_unique<platform::PlatformPanel>(this);
    FThumb->SetColor(0xFFFFFF);
    FThumb->SetCursor(platform::PlatformCursor::SizeNS);
    FThumb->SetBevels(PlatformBevel::Raised, PlatformBevel::Space, 1);
    FThumb->SetCaption("|");
    FThumb->SetFontColor(0x000000);
    FThumb->SetBounds(1, 0, 4, 11);
    FThumb->OnMouseDown = [this](platform::PlatformButton, std::int32_t, std::int32_t) {
        FDragging = true;
        if (OnThumbDown) OnThumbDown();
    };
    FThumb->OnMouseMove = [this](std::int32_t x, std::int32_t y) {
        if (!FDragging) return;
        const float range = FMaximum - FMinimum;
        const float extent = float(FHorizontal ? Width() : Height());
        if (extent <= 0) return;
        const float p = FHorizontal ? float(x + FThumb->Left()) * range / extent : float(y + FThumb->Top()) * range / extent;
        SetPosition(p);
        if (OnChange) OnChange(std::int32_t(std::trunc(FPosition)));
    };
    FThumb->OnMouseUp = [this](platform::PlatformButton, std::int32_t, std::int32_t) { FDragging = false; };
    FHorizontal = false;
    SetHorizontal(true);
    SetThickness(2);
}

TiaIndicator::~TiaIndicator() = default;

void TiaIndicator::SetMaximum(float value) { FMaximum = value < FMinimum ? FMinimum : value; }

void TiaIndicator::SetPosition(float value)
{
    if (std::isnan(value)) value = FMinimum;
    FPosition = value < FMinimum ? FMinimum : value > FMaximum ? FMaximum : value;
    PlaceThumb();
}

void TiaIndicator::PlaceThumb()
{
    const float range = FMaximum - FMinimum;
    const std::int32_t extent = FHorizontal ? Width() : Height();
    const std::int32_t thumb = FHorizontal ? FThumb->Width() : FThumb->Height();
    const float scale = range != 0 ? float(extent) / range : 1.0f;
    const double raw = std::trunc(double(FPosition - FMinimum) * scale);
    std::int32_t v = raw > 1e9 ? 1000000000 : std::int32_t(raw);
    if (v + thumb > extent - 1) v = extent - thumb - 1;
    if (v <= 0) v = 1;
    if (FHorizontal) {
        if (FThumb->Left() != v) FThumb->SetLeft(v);
    } else if (FThumb->Top() != v) {
        FThumb->SetTop(v);
    }
}

void TiaIndicator::SetThickness(std::int32_t value)
{
    FThickness = value <= 0 ? 1 : value;
    SetHeight(FThickness + 2);
    FThumb->SetHeight(Height());
    FThumb->SetWidth(11);
}

void TiaIndicator::SetHorizontal(bool horizontal)
{
    if (horizontal == FHorizontal) return;
    SetBounds(Left(), Top(), Height(), Width());
    FThumb->SetBounds(FThumb->Top(), FThumb->Left(), FThumb->Height(), FThumb->Width());
    FHorizontal = horizontal;
    FThumb->SetCursor(horizontal ? platform::PlatformCursor::SizeWE : platform::PlatformCursor::SizeNS);
}
