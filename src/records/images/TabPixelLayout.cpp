#include "records/images/TabPixelLayout.h"

#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabPixelByteOrder.h"

namespace {

std::uint32_t Read32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                     : std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                           std::uint32_t(p[3]) << 24;
}

bool IsPixelDataTag(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? p[0] == 0x7F && p[1] == 0xE0 && p[2] == 0x00 && p[3] == 0x10
                     : p[0] == 0xE0 && p[1] == 0x7F && p[2] == 0x10 && p[3] == 0x00;
}

// A value of `length` bytes divided as a record made from the file divides it.
bool ValueHoldsFrames(const TabDICOMFileInfo& record, std::uint32_t length)
{
    const std::uint32_t frames = std::uint32_t(record.FFrameCount);
    return frames > 0 && length != 0xFFFFFFFFu && length / frames == record.FFrameSizes[0];
}

}  // namespace

std::optional<std::uint64_t> PixelDataHeaderAt(const TabDICOMFileInfo& record)
{
    if (record.FCompression != 0 || record.FFrameCount <= 0 || !record.HasFrameTables() ||
        record.FFrameOffsets[0] < kPixelDataHeaderBytes)
        return std::nullopt;
    return std::uint64_t(record.FFrameOffsets[0]) - kPixelDataHeaderBytes;
}

bool PixelDataHeaderHolds(const TabDICOMFileInfo& record, const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr || size < kPixelDataHeaderBytes || record.FFrameCount <= 0 || !record.HasFrameTables())
        return false;
    for (const bool bigEndian : {false, true}) {
        if (record.FByteOrderKnown && record.FBigEndianPixels != bigEndian) continue;
        // Explicit VR: tag, OB, OW or UN, two zero bytes, the 4-byte length.
        const bool vr = (bytes[4] == 'O' && (bytes[5] == 'B' || bytes[5] == 'W')) || (bytes[4] == 'U' && bytes[5] == 'N');
        if (IsPixelDataTag(bytes, bigEndian) && vr && bytes[6] == 0 && bytes[7] == 0 &&
            ValueHoldsFrames(record, Read32(bytes + 8, bigEndian)))
            return true;
        // Implicit VR (little endian only): tag and the 4-byte length.
        if (!bigEndian && IsPixelDataTag(bytes + 4, false) && ValueHoldsFrames(record, Read32(bytes + 8, false)))
            return true;
    }
    return false;
}

bool FragmentItemHolds(const TabDICOMFileInfo& record, std::uint32_t frameSize, const std::uint8_t* bytes,
                       std::size_t size)
{
    if (bytes == nullptr || size < 8) return false;
    // (FFFE,E000), little endian: compressed data comes in no other order.
    if (!(bytes[0] == 0xFE && bytes[1] == 0xFF && bytes[2] == 0x00 && bytes[3] == 0xE0)) return false;
    std::uint64_t length = Read32(bytes + 4, false);
    const std::uint64_t header = record.FCompression == 1 ? 64 : 0;
    if (length == 0xFFFFFFFFu || length < header) return false;
    length -= header;
    return length > 0 && length <= frameSize;
}

std::string TakePixelLayout(const TabDICOMFileInfo& record, const TabDICOMFileInfo& file)
{
    const auto differs = [](const std::string& what, std::int64_t was, std::int64_t is) {
        return what + " " + std::to_string(is) + " (was " + std::to_string(was) + ")";
    };
    const struct {
        const char* what;
        std::int32_t was, is;
    } fields[] = {
        {"rows", record.FRows, file.FRows},
        {"columns", record.FColumns, file.FColumns},
        {"samples per pixel", record.FSamplesPerPixel, file.FSamplesPerPixel},
        {"bytes per sample", record.FBytesPerSample, file.FBytesPerSample},
        {"bits stored", record.FBitsStored, file.FBitsStored},
        {"high bit", record.FHighBit, file.FHighBit},
        {"planar configuration", record.FPlanarConfiguration, file.FPlanarConfiguration},
        {"photometric interpretation", record.FPhotometric, file.FPhotometric},
        {"compression", record.FCompression, file.FCompression},
        {"frames", record.FFrameCount, file.FFrameCount},
    };
    for (const auto& field : fields)
        if (field.was != field.is) return differs(field.what, field.was, field.is);
    if (!file.HasFrameTables() || !record.HasFrameTables()) return "no frame tables";
    for (std::int32_t i = 0; i < file.FFrameCount; ++i)
        if (file.FFrameSizes[i] != record.FFrameSizes[i])
            return differs("bytes of frame " + std::to_string(i + 1), record.FFrameSizes[i], file.FFrameSizes[i]);
    // The tables' entries are the record's learnt part, like its byte order.
    for (std::int32_t i = 0; i < file.FFrameCount; ++i) record.FFrameOffsets[i] = file.FFrameOffsets[i];
    record.FBigEndianPixels = file.FBigEndianPixels;
    record.FSwappedBytePairs = file.FSwappedBytePairs;
    record.FByteOrderKnown = true;
    return std::string();
}
