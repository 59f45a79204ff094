/*
 * Lays out one black tile and turns the mouse events of its three controls into one stream of
 * canvas events. Route wires each control to MouseDown, MouseMove and MouseUp, which share
 * FButtonDown and the last position to form a drag with the left button. The size setters keep
 * caption and image within the bevels and bands. Resizing the tile does not resize the image, so
 * the image size has to be set again after it.
 */
#include "display/canvas/TabCanvasBasis.h"

#include "display/overlays/TnaShape.h"

#include <algorithm>

using platform::PlatformBevel;
using platform::PlatformButton;

TabCanvasBasis::TabCanvasBasis(platform::PlatformControl* owner)
{
    FPanel = std::make_unique<platform::PlatformPanel>(owner);
    FPanel->SetColor(0x000000);
    FPanel->SetBevels(PlatformBevel::None, PlatformBevel::None, 2);
    FPanel->SetBounds(0, 0, 185, 41);
    FImage = std::make_unique<platform::PlatformImageView>(FPanel.get());
    FImage->SetBounds(0, 0, 1, 1);
    FCaption = std::make_unique<platform::PlatformLabel>(FPanel.get());
    FCaption->SetAutoSize(false);
    FCaption->SetBackground(0x000000);
    FCaption->SetAlignment(platform::PlatformAlign::Center);
    FCaption->SetFont("Ariel", 8, false);
    FCaption->SetFontColor(0xFFFFFF);
    // With bevel 2, panel width 185 and label height 14, the caption sits at left 4, is 177 wide
    // and has its top at (20 - 14) / 2 + 4 = 7.
    const std::int32_t bevel = FPanel->GetBevelWidth();
    FCaption->SetBounds(2 * bevel, 0, FPanel->Width() - 4 * bevel, 14);
    FCaption->SetTop((20 - FCaption->Height()) / 2 + 2 * bevel);
    Route(*FPanel, false);
    Route(*FCaption, false);
    Route(*FImage, true);
    FDisplayTools.Detect();
    if (FDisplayTools.GetBitsPerPixel() == 24) {
        FImage->SetDepth(24);
    } else {
        FPalette = std::make_unique<TnaPaletteManager>();
        FImage->SetDepth(8);
    }
}

TabCanvasBasis::~TabCanvasBasis()
{
    // Drops the pointers without deleting the shapes. The controls then go before the panel they
    // were created on.
    FShapes.clear();
    FPalette.reset();
    FCaption.reset();
    FImage.reset();
    FPanel.reset();
}

void TabCanvasBasis::Route(platform::PlatformControl& control, bool image)
{
    // The handlers read the control's position when the event arrives, so they stay right after
    // the image has been moved or centred again.
    platform::PlatformControl* c = &control;
    control.OnMouseDown = [this, c, image](PlatformButton b, std::int32_t x, std::int32_t y) {
        // An image at left 40 clicked at its own x = 10 reports x = 50 and offsetX = 40; x -
        // offsetX gives the image position back. The panel adds nothing, as its events are already
        // in its own coordinates.
        if (image) MouseDown(b, x + c->Left(), y + c->Top(), c->Left(), c->Top());
        else MouseDown(b, x + (c == FPanel.get() ? 0 : c->Left()), y + (c == FPanel.get() ? 0 : c->Top()), 0, 0);
    };
    control.OnMouseMove = [this, c, image](std::int32_t x, std::int32_t y) {
        if (image) MouseMove(x + c->Left(), y + c->Top(), c->Left(), c->Top());
        else MouseMove(x + (c == FPanel.get() ? 0 : c->Left()), y + (c == FPanel.get() ? 0 : c->Top()), 0, 0);
    };
    control.OnMouseUp = [this](PlatformButton b, std::int32_t, std::int32_t) { MouseUp(b); };
}

void TabCanvasBasis::MouseDown(PlatformButton button, std::int32_t x, std::int32_t y, std::int32_t offsetX,
                               std::int32_t offsetY)
{
    if (button != PlatformButton::Left || FButtonDown) return;
    FButtonDown = true;
    FLastX = x;
    FLastY = y;
    if (OnCanvasMouseDown) OnCanvasMouseDown(x, y, offsetX, offsetY);
}

void TabCanvasBasis::MouseMove(std::int32_t x, std::int32_t y, std::int32_t offsetX, std::int32_t offsetY)
{
    if (!FButtonDown) return;
    const std::int32_t dx = x - FLastX, dy = y - FLastY;
    // Stored before the callback runs, so dx and dy are the step since the previous event, not the
    // distance from the press.
    FLastX = x;
    FLastY = y;
    if (OnCanvasMouseMove) OnCanvasMouseMove(x, y, dx, dy, offsetX, offsetY);
}

void TabCanvasBasis::MouseUp(PlatformButton button)
{
    if (button != PlatformButton::Left || !FButtonDown) return;
    // FButtonDown is still set while the callback runs; the drag ends only after it returns.
    if (OnCanvasMouseUp) OnCanvasMouseUp();
    FButtonDown = false;
}

void TabCanvasBasis::SetWidth(std::int32_t w)
{
    FPanel->SetWidth(std::max(w, 20));
    FCaption->SetWidth(FPanel->Width() - 4 * FPanel->GetBevelWidth());
}

void TabCanvasBasis::SetHeight(std::int32_t h) { FPanel->SetHeight(std::max(h, FTopBand + 20)); }

std::int32_t TabCanvasBasis::GetMaxImageWidth() const { return FPanel->Width() - 4 * FPanel->GetBevelWidth(); }

std::int32_t TabCanvasBasis::GetMaxImageHeight() const
{
    return FPanel->Height() - 4 * FPanel->GetBevelWidth() - FTopBand - FBottomBand;
}

void TabCanvasBasis::SetImageWidth(std::int32_t w)
{
    // Capped to the space between the bevels, then centred in the panel.
    w = std::min(w, GetMaxImageWidth());
    FImage->SetWidth(w);
    FImage->SetLeft((FPanel->Width() - FImage->Width()) / 2);
    FImage->SetImageSize(w, FImage->ImageHeight());
}

void TabCanvasBasis::SetImageHeight(std::int32_t h)
{
    h = std::min(h, GetMaxImageHeight());
    FImage->SetHeight(h);
    // For a panel 228 high with bevel 2 and bands of 20 and 0, the maximum is 200; an image 100
    // high gets its top at 50 + 20 + 4 = 74.
    FImage->SetTop((GetMaxImageHeight() - FImage->Height()) / 2 + FTopBand + 2 * FPanel->GetBevelWidth());
    FImage->SetImageSize(FImage->ImageWidth(), h);
}

void TabCanvasBasis::SetCaption(const std::string& text) { FCaption->SetText(text); }

bool TabCanvasBasis::IsFramed() const { return FPanel->GetInnerBevel() != PlatformBevel::None; }

void TabCanvasBasis::SetFramed(bool framed)
{
    // Keeping the bevel width means that a frame does not shift the caption or the image.
    const std::int32_t width = FPanel->GetBevelWidth();
    if (framed) FPanel->SetBevels(PlatformBevel::Lowered, PlatformBevel::Raised, width);
    else FPanel->SetBevels(PlatformBevel::None, PlatformBevel::None, width);
}

void TabCanvasBasis::SetPopupMenu(platform::PlatformPopupMenu* menu)
{
    FPanel->SetPopupMenu(menu);
    FImage->SetPopupMenu(menu);
    FCaption->SetPopupMenu(menu);
}

void TabCanvasBasis::SetCursor(std::int32_t cursor)
{
    FPanel->SetCursor(cursor);
    FImage->SetCursor(cursor);
    FCaption->SetCursor(cursor);
}

void TabCanvasBasis::RefreshImage() { FImage->Refresh(); }

void TabCanvasBasis::ForgetShapeBackgrounds()
{
    for (TnaShape* s : FShapes) s->ForgetBackground();
}
