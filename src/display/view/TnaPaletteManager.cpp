/*
 * Makes a bitmap 8-bit with a grey colour table and keeps the matching palette record. The manager
 * holds one record at a time, so attaching a further bitmap replaces the record made for the one
 * before.
 */
#include "display/view/TnaPaletteManager.h"

void TnaPaletteManager::Attach(platform::PlatformImage& bitmap)
{
    if (bitmap.BitsPerPixel() == 8) return;
    ReleasePalette(bitmap);
    bitmap.SetBitsPerPixel(8);
    bitmap.SetColorTable(CreateGreyPalette());
}

platform::PlatformColorTable TnaPaletteManager::CreateGreyPalette()
{
    FLogPalette = std::make_unique<TLogPalette>();
    TLogPalette& record = *FLogPalette;
    record.fill(0);
    record[0] = 0x00;  // version 0x300, little endian
    record[1] = 0x03;
    record[2] = 0x00;  // 256 entries
    record[3] = 0x01;
    platform::PlatformColorTable table(256);
    for (std::size_t i = 0; i < 256; ++i) {
        // Entries follow the 4-byte header, 4 bytes each, so entry 255 ends exactly at byte 1028.
        std::uint8_t* entry = record.data() + 4 + 4 * i;
        entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);  // red, green, blue
        entry[3] = 0;                                                   // flags
        // Opaque alpha above three equal channels: entry 128 becomes 0xFF808080.
        table[i] = 0xFF000000u | (std::uint32_t(i) << 16) | (std::uint32_t(i) << 8) | std::uint32_t(i);
    }
    return table;
}

void TnaPaletteManager::ReleasePalette(platform::PlatformImage& bitmap)
{
    if (bitmap.HasColorTable()) bitmap.SetColorTable({});
    FLogPalette.reset();
}
