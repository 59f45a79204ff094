/*
 * Moves a window with the mouse through handlers on its caption bar. Bind must be called first,
 * and the object must outlive the bar's mouse events, since the handlers capture it.
 */
#include "ui/query/TabCaptionDrag.h"

void TabCaptionDrag::Bind()
{
    FBar.OnMouseDown = [this](platform::PlatformButton b, std::int32_t, std::int32_t) { Down(b); };
    FBar.OnMouseMove = [this](std::int32_t, std::int32_t) { Move(); };
    FBar.OnMouseUp = [this](platform::PlatformButton, std::int32_t, std::int32_t) { Up(); };
}

void TabCaptionDrag::Down(platform::PlatformButton button)
{
    if (button != platform::PlatformButton::Left) return;
    FDragging = true;
    FPoint = platform::PlatformCursorPosition::Get();
    FBar.SetColor(kTeal);
}

void TabCaptionDrag::Move()
{
    if (!FDragging) return;
    // Read from the screen, not from the event's arguments, because the bar moves along with the
    // window.
    const platform::PlatformScreenPoint p = platform::PlatformCursorPosition::Get();
    FWindow.SetLeft(FWindow.Left() + p.X - FPoint.X);
    FWindow.SetTop(FWindow.Top() + p.Y - FPoint.Y);
    // Each move is measured from the last one, so the shifts add up without counting any distance
    // twice.
    FPoint = p;
}

void TabCaptionDrag::Up()
{
    FDragging = false;
    FBar.SetColor(kNavy);
}
