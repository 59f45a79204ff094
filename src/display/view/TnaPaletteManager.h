#pragma once
// Gives bitmaps on 8-bit screens a colour table of 256 greys. The logical
// palette record (version 0x300, 256 entries of red, green, blue, flags) is
// kept while the palette is attached.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gui/PlatformImage.h"

class TnaPaletteManager {
public:
    static constexpr std::size_t kLogPaletteSize = 1028;
    using TLogPalette = std::array<std::uint8_t, kLogPaletteSize>;

    TnaPaletteManager() = default;
    ~TnaPaletteManager() = default;
    TnaPaletteManager(const TnaPaletteManager&) = delete;
    TnaPaletteManager& operator=(const TnaPaletteManager&) = delete;

    // Nothing for an 8-bit bitmap; otherwise releases its colour table, makes
    // it 8 bits per pixel and gives it a new grey table.
    void Attach(platform::PlatformImage& bitmap);
    // Builds the grey palette record and returns its colour table.
    platform::PlatformColorTable CreateGreyPalette();
    // Drops the bitmap's colour table and the palette record.
    void ReleasePalette(platform::PlatformImage& bitmap);

    const TLogPalette* GetLogPalette() const { return FLogPalette.get(); }

private:
    std::unique_ptr<TLogPalette> FLogPalette;
};
