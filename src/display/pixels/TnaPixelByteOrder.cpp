#include "display/pixels/TnaPixelByteOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <string_view>
#include <vector>

#include "records/images/TabDICOMFileInfo.h"

namespace {

constexpr std::size_t kMaxHeader = 64 * 1024;  // preamble and meta group
constexpr std::string_view kExplicitBigEndian = "1.2.840.10008.1.2.2";

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24); }

}  // namespace

std::optional<bool> ReadBigEndianFromMetaGroup(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes(kMaxHeader);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    if (bytes.size() < 132 || std::string_view(reinterpret_cast<const char*>(bytes.data()) + 128, 4) != "DICM")
        return std::nullopt;
    std::size_t pos = 132;
    // Meta group elements: explicit VR little endian.
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* e = bytes.data() + pos;
        std::uint16_t group = Le16(e), element = Le16(e + 2);
        if (group != 0x0002) break;
        std::string_view vr(reinterpret_cast<const char*>(e + 4), 2);
        std::size_t header = 8;
        std::uint64_t length = Le16(e + 6);
        if (vr == "OB" || vr == "OW" || vr == "OF" || vr == "SQ" || vr == "UT" || vr == "UN" || vr == "UC" ||
            vr == "UR" || vr == "OD" || vr == "OL" || vr == "OV") {
            if (pos + 12 > bytes.size()) return std::nullopt;
            header = 12;
            length = Le32(e + 8);
        }
        if (length > bytes.size() - pos - header) return std::nullopt;
        if (element == 0x0010) {
            std::string_view uid(reinterpret_cast<const char*>(e + header), std::size_t(length));
            while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.remove_suffix(1);
            return uid == kExplicitBigEndian;
        }
        pos += header + std::size_t(length);
    }
    return std::nullopt;
}

bool PixelDataIsWords(const std::string& path, std::uint64_t valueOffset)
{
    if (valueOffset < 12) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), long(valueOffset - 12), SEEK_SET) != 0) return false;
    std::uint8_t header[12];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return false;
    // (7FE0,0010) OW, big endian, with the two reserved bytes.
    constexpr std::uint8_t kWords[8] = {0x7F, 0xE0, 0x00, 0x10, 'O', 'W', 0, 0};
    return std::equal(kWords, kWords + 8, header);
}

void CompleteByteOrder(TabDICOMFileInfo& record, const std::string& path)
{
    if (record.FByteOrderKnown) return;
    std::optional<bool> bigEndian = ReadBigEndianFromMetaGroup(path);
    std::error_code error;
    if (!bigEndian && !std::filesystem::is_regular_file(path, error)) return;  // try again later
    record.FBigEndianPixels = bigEndian.value_or(false);
    record.FSwappedBytePairs = record.FBigEndianPixels && record.FCompression == 0 && record.FBytesPerSample == 1 &&
                               record.FFrameCount > 0 && record.HasFrameTables() &&
                               PixelDataIsWords(path, record.FFrameOffsets[0]);
    record.FByteOrderKnown = true;
}
