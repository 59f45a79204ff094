#pragma once
// Keeps the pixels of a canvas picture under a shape being drawn, so that
// the shape is erased by putting them back.

#include <cstdint>
#include <memory>

#include "display/view/TnaDisplayTools.h"
#include "display/view/TnaPaletteManager.h"
#include "display/view/TnaPoint.h"
#include "display/view/TnaRect.h"
#include "platform/gui/PlatformImage.h"

class TiaSaveBitmap {
public:
    // An empty bitmap: 24 bits per pixel on a true-colour screen, else 8 bits
    // with the grey colour table.
    TiaSaveBitmap();
    TiaSaveBitmap(const TiaSaveBitmap&) = delete;
    TiaSaveBitmap& operator=(const TiaSaveBitmap&) = delete;

    // The canvas picture drawn on; not owned.
    void SetImage(platform::PlatformImage* image) { FImage = image; }
    void SetPenWidth(std::uint8_t width) { FPenWidth = width; }
    std::uint8_t GetPenWidth() const { return FPenWidth; }

    // Saves the bounding box of the points, grown by half the pen width plus
    // one on every side and clipped to the picture.
    void Save(const TnaPoint* points, std::int32_t count);
    // Puts the saved pixels back where they came from.
    void Restore();
    // Forgets the saved pixels.
    void Clear();

    TnaRect GetSavedRect() const { return FSavedRect; }
    const platform::PlatformImage& GetSaved() const { return FSaved; }

private:
    std::unique_ptr<TnaPaletteManager> FPaletteManager;
    TnaDisplayTools FDisplayTools;
    TnaRect FSavedRect;
    platform::PlatformImage FSaved;
    std::uint8_t FPenWidth = 0;
    platform::PlatformImage* FImage = nullptr;
};
