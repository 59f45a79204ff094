/*
 * Copies a rectangle out of the canvas picture and pastes it back at the same place. The image and
 * pen width must be set before Save, which replaces any earlier copy. Restore keeps the copy, so
 * it can be repeated until Clear empties it.
 */
#include "display/canvas/TiaSaveBitmap.h"

#include <algorithm>

TiaSaveBitmap::TiaSaveBitmap()
{
    FDisplayTools.Detect();
    if (FDisplayTools.GetBitsPerPixel() == 24) {
        FSaved.SetBitsPerPixel(24);
    } else {
        FPaletteManager = std::make_unique<TnaPaletteManager>();
        FPaletteManager->Attach(FSaved);
    }
}

void TiaSaveBitmap::Save(const TnaPoint* points, std::int32_t count)
{
    // The bounds start inverted so that the first point replaces them; without points they stay
    // inverted and end as an empty rectangle below.
    std::int64_t left = 100000, top = 100000, right = 0, bottom = 0;
    for (std::int32_t i = 0; points && i < count; ++i) {
        left = std::min<std::int64_t>(left, points[i].X);
        top = std::min<std::int64_t>(top, points[i].Y);
        right = std::max<std::int64_t>(right, points[i].X);
        bottom = std::max<std::int64_t>(bottom, points[i].Y);
    }
    // A pen width of 3 gives 3 / 2 + 1 = 2 pixels.
    std::int64_t grow = FPenWidth / 2 + 1;
    left -= grow;
    top -= grow;
    right += grow;
    bottom += grow;
    std::int64_t width = FImage ? FImage->Width() : 0;
    std::int64_t height = FImage ? FImage->Height() : 0;
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    // A box from 500 on a picture 400 wide has its right clipped to 400; moving left there too
    // makes the width 0 instead of negative.
    if (right < left) left = right;
    if (bottom < top) top = bottom;
    FSavedRect = {std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
    if (!FImage) {
        Clear();
        return;
    }
    FSaved = FImage->Copy(FSavedRect.Left, FSavedRect.Top, FSavedRect.Width(), FSavedRect.Height());
}

void TiaSaveBitmap::Restore()
{
    if (!FImage || FSaved.Width() == 0 || FSaved.Height() == 0) return;
    FImage->Paste(FSaved, FSavedRect.Left, FSavedRect.Top);
}

void TiaSaveBitmap::Clear() { FSaved.SetSize(0, 0); }
