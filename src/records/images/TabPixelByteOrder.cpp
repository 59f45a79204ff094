/*
 * Steps through the start of a DICOM file element by element to find its transfer syntax, and
 * turns that into the byte order a record keeps. The syntax text decides big endian or not. For
 * big-endian 8-bit samples the twelve bytes before the pixel value must be looked at too, since
 * their VR tells whether bytes lie swapped in pairs. Both answers then go to SetByteOrder, which
 * stores them in the record.
 */
#include "records/images/TabPixelByteOrder.h"

#include <algorithm>
#include <string_view>

#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabPixelLayout.h"

namespace {

constexpr std::size_t kPreamble = 128;
constexpr std::string_view kExplicitBigEndian = "1.2.840.10008.1.2.2";

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p)
{
    // Each byte is widened before its shift: a plain int would overflow when the top byte is 0x80
    // or more.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

std::optional<std::string_view> TransferSyntaxFromMetaGroup(const std::uint8_t* bytes, std::size_t size,
                                                            std::size_t* dataSetAt)
{
    if (dataSetAt != nullptr) *dataSetAt = 0;
    if (bytes == nullptr || size < kPreamble + 4 ||
        std::string_view(reinterpret_cast<const char*>(bytes) + kPreamble, 4) != "DICM")
        return std::nullopt;
    std::optional<std::string_view> syntax;
    std::size_t pos = kPreamble + 4;
    // Meta group elements: explicit VR little endian.
    while (pos + 8 <= size) {
        const std::uint8_t* e = bytes + pos;
        const std::uint16_t group = Le16(e), element = Le16(e + 2);
        if (group != 0x0002) {
            // Reached only when an element of another group follows within the bytes; if they end
            // exactly with the group, the place stays 0.
            if (dataSetAt != nullptr) *dataSetAt = pos;
            return syntax;
        }
        const std::string_view vr(reinterpret_cast<const char*>(e + 4), 2);
        std::size_t header = 8;
        std::uint64_t length = Le16(e + 6);
        if (vr == "OB" || vr == "OW" || vr == "OF" || vr == "SQ" || vr == "UT" || vr == "UN" || vr == "UC" ||
            vr == "UR" || vr == "OD" || vr == "OL" || vr == "OV") {
            if (pos + 12 > size) return syntax;
            header = 12;
            length = Le32(e + 8);
        }
        // The header is known to fit, so the subtraction cannot wrap. With 150 bytes, an 8-byte
        // header at 132 leaves 10, and a length of 12 ends the walk with the syntax found so far.
        if (length > size - pos - header) return syntax;
        if (element == 0x0010) {
            std::string_view uid(reinterpret_cast<const char*>(e + header), std::size_t(length));
            while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.remove_suffix(1);
            // A 19-character UID padded to 20 bytes is back to 19 here, which the exact comparison
            // in BigEndianFromMetaGroup needs.
            syntax = uid;
            // Only the syntax is wanted: the rest of the group need not be
            // within the bytes.
            if (dataSetAt == nullptr) return syntax;
        }
        pos += header + std::size_t(length);
    }
    return syntax;
}

std::optional<bool> BigEndianFromMetaGroup(const std::uint8_t* bytes, std::size_t size)
{
    const std::optional<std::string_view> syntax = TransferSyntaxFromMetaGroup(bytes, size);
    if (!syntax) return std::nullopt;
    return *syntax == kExplicitBigEndian;
}

bool PixelDataHeaderIsWords(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr || size < kPixelDataHeaderBytes) return false;
    // (7FE0,0010) OW, big endian, with the two reserved bytes.
    constexpr std::uint8_t kWords[8] = {0x7F, 0xE0, 0x00, 0x10, 'O', 'W', 0, 0};
    // The length in the last four bytes is required to be present but is not compared.
    return std::equal(kWords, kWords + 8, bytes);
}

std::optional<std::uint64_t> PixelDataHeaderOffset(const TabDICOMFileInfo& record, bool bigEndian)
{
    if (!bigEndian || record.FBytesPerSample != 1) return std::nullopt;
    return PixelDataHeaderAt(record);
}

void SetByteOrder(const TabDICOMFileInfo& record, bool bigEndian, bool words)
{
    record.FBigEndianPixels = bigEndian;
    // With 16-bit samples the offset is empty, so the flag stays false even if `words` is true.
    record.FSwappedBytePairs = PixelDataHeaderOffset(record, bigEndian).has_value() && words;
    record.FByteOrderKnown = true;
}
