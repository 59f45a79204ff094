#include "records/images/TabPixelLayout.h"

#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabFrameCount.h"
#include "records/images/TabImageFields.h"
#include "records/images/TabPixelByteOrder.h"
#include "records/images/TanImageDicomFileInfo.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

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

// Whether a value of `length` bytes, divided as a record made from the file
// divides it, holds the record's frames: as many, the first of its size.
bool ValueHoldsFrames(const TabDICOMFileInfo& record, std::uint32_t length)
{
    if (record.FFrameCount < 1 || length == 0xFFFFFFFFu) return false;
    const NativeFrameLayout layout = NativeFrames(record, record.FFrameCount, length);
    return layout.count == record.FFrameCount && layout.At(0).bytes == record.FFrameSizes[0];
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
        // Explicit VR: tag, OB, OW or UN, two reserved bytes (not read, as a
        // whole read does not read them), the 4-byte length.
        const bool vr = (bytes[4] == 'O' && (bytes[5] == 'B' || bytes[5] == 'W')) || (bytes[4] == 'U' && bytes[5] == 'N');
        if (IsPixelDataTag(bytes, bigEndian) && vr && ValueHoldsFrames(record, Read32(bytes + 8, bigEndian)))
            return true;
        // Implicit VR (little endian only): tag and the 4-byte length.
        if (!bigEndian && IsPixelDataTag(bytes + 4, false) && ValueHoldsFrames(record, Read32(bytes + 8, false)))
            return true;
    }
    return false;
}

bool LUTDataHeaderHolds(const TabDICOMFileInfo& record, std::int64_t size, const std::uint8_t* bytes,
                        std::size_t count)
{
    if (bytes == nullptr || count < kPixelDataHeaderBytes) return false;
    const auto holds = [&](std::uint32_t length) {
        return record.FLUTDataLength != 0 ? length == record.FLUTDataLength : std::int64_t(length) >= size;
    };
    const auto isTag = [](const std::uint8_t* p, bool bigEndian) {
        return bigEndian ? p[0] == 0x00 && p[1] == 0x28 && p[2] == 0x30 && p[3] == 0x06
                         : p[0] == 0x28 && p[1] == 0x00 && p[2] == 0x06 && p[3] == 0x30;
    };
    for (const bool bigEndian : {false, true}) {
        if (record.FByteOrderKnown && record.FBigEndianPixels != bigEndian) continue;
        // Explicit VR OW: tag, OW, two zero bytes, the 4-byte length.
        if (isTag(bytes, bigEndian) && bytes[4] == 'O' && bytes[5] == 'W' && bytes[6] == 0 && bytes[7] == 0 &&
            holds(Read32(bytes + 8, bigEndian)))
            return true;
        // Explicit VR US or SS: tag, VR, the 2-byte length.
        const std::uint8_t* e = bytes + 4;
        const bool shortVR = (e[4] == 'U' || e[4] == 'S') && e[5] == 'S';
        const std::uint32_t shortLength = bigEndian ? std::uint32_t(e[6]) << 8 | e[7] : std::uint32_t(e[7]) << 8 | e[6];
        if (isTag(e, bigEndian) && shortVR && holds(shortLength)) return true;
        // Implicit VR (little endian only): tag and the 4-byte length.
        if (!bigEndian && isTag(e, false) && holds(Read32(e + 4, false))) return true;
    }
    return false;
}

std::uint64_t FragmentHeadBytes(const TabDICOMFileInfo& record) { return record.FCompression == 1 ? 64 : 0; }

std::uint64_t FragmentLead(const TabDICOMFileInfo& record) { return 8 + FragmentHeadBytes(record); }

bool FragmentItemHolds(const TabDICOMFileInfo& record, std::uint32_t frameSize, const std::uint8_t* bytes,
                       std::size_t size)
{
    if (bytes == nullptr || size < 8) return false;
    // (FFFE,E000), little endian: compressed data comes in no other order.
    if (!(bytes[0] == 0xFE && bytes[1] == 0xFF && bytes[2] == 0x00 && bytes[3] == 0xE0)) return false;
    std::uint64_t length = Read32(bytes + 4, false);
    const std::uint64_t header = FragmentHeadBytes(record);
    if (length == 0xFFFFFFFFu || length < header) return false;
    length -= header;
    // An empty item fits an empty frame, as a whole read made it.
    return length <= frameSize;
}

namespace {

// Floats kept in a record file and read again from the file agree to about
// seven digits.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// The bytes read for a lookup table, as its record says (entries of two
// bytes, or packed 8-bit entries when the value's length says so).
std::int64_t TableBytes(const TabDICOMFileInfo& r)
{
    std::int64_t entries = r.FLUTEntries & 0xFFFF;
    if (entries == 0) entries = r.FLUTDataOffset > 0 ? 65536 : 0;
    if (entries == 0) return 0;
    const std::int64_t length = r.FLUTDataLength;
    if (length == 0 || length >= entries * 2) return entries * 2;
    if (length == (entries + 1) / 2 * 2) return length;
    return length / 2 * 2;
}

}  // namespace

std::string TakeLayout(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation,
                       const TanImageDicomFileInfo& now)
{
    const auto differs = [](const std::string& what, auto was, auto is) {
        std::ostringstream text;
        text << what << " " << is << " (was " << was << ")";
        return text.str();
    };
    // The image itself: compared as at a record's first read, its frames as
    // the record counts them.
    TabImageFields is = ImageFieldsOf(now, now.FPixelRepresentationRead);
    if (now.GetPixelData().encapsulated) is.frames = EncapsulatedFramesAsCounted(is.frames, record.FFrameCount);
    const std::string image =
        CompareImageFields(ImageFieldsOf(record, pixelRepresentation), is, pixelRepresentation >= 0);
    if (!image.empty()) return image;
    const struct {
        const char* what;
        std::int64_t was, is;
    } fields[] = {
        {"window presets", record.FWindowCount, now.FWindowCount},
        {"lookup table entries", record.FLUTEntries, now.FLUTEntries},
        {"lookup table first value", record.FLUTFirstValue, now.FLUTFirstValue},
        {"lookup table bytes", TableBytes(record), TableBytes(now)},
        {"shutter shape", record.FShutterShape, now.FShutterShape},
        {"shutter left", record.FShutterX1, now.FShutterX1},
        {"shutter top", record.FShutterY1, now.FShutterY1},
        {"shutter right", record.FShutterX2, now.FShutterX2},
        {"shutter bottom", record.FShutterY2, now.FShutterY2},
    };
    for (const auto& field : fields)
        if (field.was != field.is) return differs(field.what, field.was, field.is);
    const struct {
        const char* what;
        double was, is;
    } values[] = {
        {"rescale slope", record.FRescaleSlope, now.FRescaleSlope},
        {"rescale intercept", record.FRescaleIntercept, now.FRescaleIntercept},
    };
    for (const auto& value : values)
        if (!Near(value.was, value.is)) return differs(value.what, value.was, value.is);
    for (std::int32_t k = 0; k < record.FWindowCount && k < 5; ++k) {
        if (!Near(record.FWindowCenter[k], now.FWindowCenter[k]))
            return differs("window centre", record.FWindowCenter[k], now.FWindowCenter[k]);
        if (!Near(record.FWindowWidth[k], now.FWindowWidth[k]))
            return differs("window width", record.FWindowWidth[k], now.FWindowWidth[k]);
    }
    for (int k = 0; k < 6; ++k)
        if (!Near(record.FImageOrientation[k], now.FImageOrientation[k]))
            return differs("image orientation", record.FImageOrientation[k], now.FImageOrientation[k]);
    if (!record.HasFrameTables() || record.FFrameCount < 1) return "no frame tables";

    const std::size_t n = std::size_t(record.FFrameCount);
    std::vector<std::uint32_t> places(n);
    const TanImageDicomFileInfo::PixelData& pixels = now.GetPixelData();
    // A whole read lays a value out by its length whatever the transfer
    // syntax says: one of defined length as native frames (a compressed
    // syntax's stream stored so, as some writers do), one of undefined
    // length by its items (even under a native syntax). A record of a
    // compressed syntax is judged as native where its frames are the value
    // divided; items are judged as items.
    // The value divided into the record's frames as a record made from the
    // file divides it (`now` has as many).
    const NativeFrameLayout layout = NativeFrames(record, std::int64_t(n), pixels.length);
    bool native = !pixels.encapsulated;
    if (native && record.FCompression != 0) {
        native = pixels.found;
        for (std::size_t i = 0; i < n && native; ++i)
            native = record.FFrameSizes[i] == layout.At(std::int64_t(i)).bytes;
    }
    std::vector<std::uint32_t> sizes(record.FFrameSizes.get(), record.FFrameSizes.get() + n);
    if (native) {
        if (!pixels.found) return "no pixel data";
        if (layout.count != std::int64_t(n)) return differs("frames", n, layout.count);
        for (std::size_t i = 0; i < n; ++i) {
            const NativeFrameLayout::Place at = layout.At(std::int64_t(i));
            // A frame of a known size is that size wherever the value lies
            // (a record kept by an earlier rule learns it); one of an even
            // share of the value is compared.
            if (!layout.SizeKnown() && at.bytes != record.FFrameSizes[i])
                return differs("bytes of frame " + std::to_string(i + 1), record.FFrameSizes[i], at.bytes);
            const std::uint64_t place = pixels.valueOffset + at.offset;
            if (place > 0xFFFFFFFFu) return "frames beyond 4 GiB";
            places[i] = std::uint32_t(place);
            sizes[i] = std::uint32_t(at.bytes);
        }
    } else {
        if (!pixels.encapsulated || pixels.fragments.empty()) return "pixel data not encapsulated";
        const std::uint64_t lead = FragmentLead(record);
        if (record.FFrameOffsets[0] < lead) return "no first fragment item";
        // The offset table is not compared: the record's places are where
        // a whole read found the items, which takes the table only where it
        // agrees with them. Each frame's read checks its own item.
        const std::uint32_t* was = record.FFrameOffsets.get();
        const std::uint32_t first = pixels.fragments[0].length;
        if (!FirstFragmentFits(record, first))
            return differs("bytes of the first fragment", record.FFrameSizes[0] + FragmentHeadBytes(record), first);
        const std::int64_t moved = std::int64_t(pixels.fragments[0].offset - 8) - std::int64_t(was[0] - lead);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t place = std::int64_t(was[i]) + moved;
            if (place < std::int64_t(lead) || place > std::int64_t(0xFFFFFFFFu)) return "frames beyond 4 GiB";
            places[i] = std::uint32_t(place);
        }
    }
    // The frames' places and sizes, the byte order and the tables' places
    // are the record's learnt part.
    std::copy(places.begin(), places.end(), record.FFrameOffsets.get());
    std::copy(sizes.begin(), sizes.end(), record.FFrameSizes.get());
    record.FBigEndianPixels = now.FBigEndianPixels;
    record.FSwappedBytePairs = now.FSwappedBytePairs;
    record.FByteOrderKnown = true;
    record.FLUTDataOffset = now.FLUTDataOffset;
    record.FLUTDataLength = now.FLUTDataLength;
    record.FIconDataOffset = now.FIconDataOffset;
    return std::string();
}
