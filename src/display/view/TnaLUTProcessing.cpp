/*
 * Sizes a lookup table from a record's descriptor and data length, then turns the raw file bytes
 * into 16-bit host-order entries. The constructor allocates the table, the caller reads
 * GetDataSize bytes from GetDataOffset into GetTable, and SetLoaded converts them in place. Bytes
 * and entries share one buffer, so each read must be followed by a single conversion. The record
 * is held by pointer and consulted again later, so it must outlive the table.
 */
#include "display/view/TnaLUTProcessing.h"

#include <bit>
#include <cstring>

#include "records/images/TabDICOMFileInfo.h"

std::int32_t TnaLUTProcessing::EntryCount(const TabDICOMFileInfo& record)
{
    std::int32_t count = record.FLUTEntries & 0xFFFF;
    if (count != 0) return count;
    return record.FLUTDataOffset > 0 ? 65536 : 0;
}

TnaLUTProcessing::Layout TnaLUTProcessing::LayoutOf(const TabDICOMFileInfo& record)
{
    Layout layout;
    const std::int32_t declared = EntryCount(record);
    if (declared == 0) return layout;
    const std::int64_t words = std::int64_t(declared) * 2;
    // Rounded up to a whole word: 255 entries pack into 256 bytes, against 510 unpacked.
    const std::int64_t packedBytes = (std::int64_t(declared) + 1) / 2 * 2;
    const std::int64_t length = record.FLUTDataLength;
    // A length of 0 means the record does not know it, so the descriptor is believed. This test
    // comes first because a single entry takes 2 bytes in either form and is to count as unpacked.
    if (length == 0 || length >= words) {
        layout.entries = declared;
        layout.dataSize = std::int32_t(words);
    } else if (length == packedBytes) {
        layout.entries = declared;
        layout.dataSize = std::int32_t(packedBytes);
        layout.packed = true;
    } else {
        // Shorter than the descriptor says: the whole words it holds.
        layout.entries = std::int32_t(length / 2);
        // An odd last byte is dropped: 256 declared entries with 301 bytes give 150 entries from
        // 300 bytes.
        layout.dataSize = std::int32_t(length / 2 * 2);
    }
    return layout;
}

std::int32_t TnaLUTProcessing::FirstMappedValue(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation)
{
    // The same 16 bits are read two ways: 0xFC00 is -1024 when signed and 64512 when not.
    std::uint16_t raw = static_cast<std::uint16_t>(record.FLUTFirstValue & 0xFFFF);
    if (pixelRepresentation == 1) return static_cast<std::int16_t>(raw);
    return raw;
}

TnaLUTProcessing::TnaLUTProcessing(const TabDICOMFileInfo* record, std::int32_t pixelRepresentation)
    : FFileInfo(record)
{
    const Layout layout = record ? LayoutOf(*record) : Layout{};
    const std::int32_t count = layout.entries;
    FTable = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(count));  // zero-filled
    // No entries gives -1, the mark of an empty table that Map and the end-value getters test.
    FLastIndex = count - 1;
    FDataSize = layout.dataSize;
    FPacked = layout.packed;
    FFirstIndex = 0;
    FFirstMapped = record ? FirstMappedValue(*record, pixelRepresentation) : 0;
}

TnaLUTProcessing::TnaLUTProcessing(const TsgDICOMFileInfoWithPixelRepresentation* record)
    : TnaLUTProcessing(record, record ? record->DrawnPixelRepresentation() : 0)
{
}

TnaLUTProcessing::~TnaLUTProcessing() = default;

void TnaLUTProcessing::SetPixelRepresentation(std::int32_t pixelRepresentation)
{
    // The entries need no new read, since only the offset that Map subtracts depends on the sign.
    FFirstMapped = FFileInfo ? FirstMappedValue(*FFileInfo, pixelRepresentation) : 0;
}

std::uint8_t* TnaLUTProcessing::GetTable() { return reinterpret_cast<std::uint8_t*>(FTable.get()); }

std::int32_t TnaLUTProcessing::GetDataOffset() const { return FFileInfo ? FFileInfo->FLUTDataOffset : 0; }

std::int32_t TnaLUTProcessing::GetDataSize() const { return FDataSize; }

std::uint16_t TnaLUTProcessing::GetFirstValue() const
{
    return FLastIndex >= FFirstIndex ? FTable[static_cast<std::size_t>(FFirstIndex)] : 0;
}

std::uint16_t TnaLUTProcessing::GetLastValue() const
{
    return FLastIndex >= 0 ? FTable[static_cast<std::size_t>(FLastIndex)] : 0;
}

void TnaLUTProcessing::SetLoaded()
{
    // The conversion overwrites its own input, so a second pass could swap the entries back or
    // scramble a packed table.
    if (FLoaded) return;
    bool bigEndian = FFileInfo && FFileInfo->FByteOrderKnown && FFileInfo->FBigEndianPixels;
    std::uint8_t* bytes = GetTable();
    if (FPacked) {
        // Entry i is byte i of the words in host order: from the last entry
        // down, each entry's byte is read before its slot is written.
        for (std::int32_t i = FLastIndex; i >= 0; --i) {
            // A big-endian word has its low byte second, so entry 0 is byte 1 and entry 1 is byte
            // 0. Writing entry i touches bytes 2i and 2i + 1, which for i above 0 lie beyond every
            // byte still to be read.
            const std::size_t at = bigEndian ? (std::size_t(i) ^ 1u) : std::size_t(i);
            const std::uint16_t value = bytes[at];
            FTable[static_cast<std::size_t>(i)] = value;
        }
        FLoaded = true;
        return;
    }
    for (std::int32_t i = 0; i <= FLastIndex; ++i) {
        const std::uint8_t* b = bytes + 2 * static_cast<std::size_t>(i);
        FTable[static_cast<std::size_t>(i)] = bigEndian ? std::uint16_t((b[0] << 8) | b[1])
                                                        : std::uint16_t(b[0] | (b[1] << 8));
    }
    FLoaded = true;
}
