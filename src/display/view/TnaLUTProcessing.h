#pragma once
// The lookup table (Modality LUT, else VOI LUT) of a monochrome image: an
// empty table when built, filled with the file's LUT Data bytes through
// GetTable, marked loaded when they have arrived. The pixel buffers map every
// stored sample through it before window/level.
//
// Conventions over the record's descriptor (stored as read, unsigned 16 bits):
// - an entry count of 0 with LUT data present (a data offset above 0) stands
//   for 65536 entries;
// - the LUT Data value's own length, when the record knows it, bounds the
//   read: a value of half a word per entry holds 8-bit entries packed two to
//   a word (the first in the word's low byte), a value shorter than that
//   holds only the entries it covers;
// - the first mapped value is read signed (16 bits) when the image's Pixel
//   Representation is 1;
// - the entries arrive in the file's byte order; SetLoaded turns them into
//   host order, big endian when the record knows its file is big endian.

#include <cstdint>
#include <memory>

class TabDICOMFileInfo;
class TsgDICOMFileInfoWithPixelRepresentation;

class TnaLUTProcessing {
public:
    TnaLUTProcessing(const TabDICOMFileInfo* record, std::int32_t pixelRepresentation);
    explicit TnaLUTProcessing(const TsgDICOMFileInfoWithPixelRepresentation* record);
    ~TnaLUTProcessing();
    TnaLUTProcessing(const TnaLUTProcessing&) = delete;
    TnaLUTProcessing& operator=(const TnaLUTProcessing&) = delete;

    // What a record's table is made of: its entries and the bytes of LUT Data
    // that hold them.
    struct Layout {
        std::int32_t entries = 0;   // 0 when the record names no table, else 1 .. 65536
        std::int32_t dataSize = 0;  // bytes to read at the data offset
        bool packed = false;        // 8-bit entries, two to a word
    };
    static Layout LayoutOf(const TabDICOMFileInfo& record);
    // The number of entries a record's descriptor gives: 0 when it names no
    // table, else 1 .. 65536.
    static std::int32_t EntryCount(const TabDICOMFileInfo& record);
    // The first mapped value under the sign rule above.
    static std::int32_t FirstMappedValue(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation);

    // The image's Pixel Representation learnt after the table was built (its
    // record did not know it): the first mapped value is read by it anew.
    void SetPixelRepresentation(std::int32_t pixelRepresentation);

    // Destination of the table read: GetDataSize bytes.
    std::uint8_t* GetTable();
    std::int32_t GetDataOffset() const;
    std::int32_t GetDataSize() const;

    // Entries read unsigned; 0 while the table is empty or not yet loaded.
    std::uint16_t GetFirstValue() const;
    std::uint16_t GetLastValue() const;

    std::int32_t GetEntryCount() const { return FLastIndex + 1; }
    std::int32_t GetFirstIndex() const { return FFirstIndex; }
    std::int32_t GetLastIndex() const { return FLastIndex; }
    std::int32_t GetFirstMappedValue() const { return FFirstMapped; }
    const std::uint16_t* GetEntries() const { return FTable.get(); }

    bool IsLoaded() const { return FLoaded; }
    // Marks the table loaded, first bringing its entries into host order
    // (once; later calls change nothing).
    void SetLoaded();
    // The table is to be read again (its file was judged anew): its entries
    // are taken from the next read as from the first.
    void ForgetLoaded() { FLoaded = false; }

    // The entry for a stored sample (already sign- or zero-extended): sample
    // minus the first mapped value, clamped to the table. 0 for an empty table.
    std::uint16_t Map(std::int32_t sample) const
    {
        if (FLastIndex < 0) return 0;
        std::int64_t index = std::int64_t(sample) - FFirstMapped;
        if (index < FFirstIndex) index = FFirstIndex;
        if (index > FLastIndex) index = FLastIndex;
        return FTable[static_cast<std::size_t>(index)];
    }

private:
    std::unique_ptr<std::uint16_t[]> FTable;
    const TabDICOMFileInfo* FFileInfo = nullptr;
    std::int32_t FLastIndex = -1;
    std::int32_t FFirstIndex = 0;
    std::int32_t FFirstMapped = 0;
    std::int32_t FDataSize = 0;
    bool FPacked = false;
    bool FLoaded = false;
};
