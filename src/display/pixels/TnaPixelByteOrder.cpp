/*
 * Reads the head of an image file, and for big-endian files the Pixel Data element header too, to
 * settle a record's byte order; CompleteByteOrder runs both reads, and each opens and closes the
 * file itself.
 */
#include "display/pixels/TnaPixelByteOrder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>
#include <vector>

#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabPixelByteOrder.h"

namespace {

constexpr std::size_t kMaxHeader = 64 * 1024;  // preamble and meta group

}  // namespace

std::optional<bool> ReadBigEndianFromMetaGroup(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes(kMaxHeader);
    // Cut to the bytes really read, so a shorter file is not parsed into the zero padding.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return BigEndianFromMetaGroup(bytes.data(), bytes.size());
}

bool PixelDataIsWords(const std::string& path, std::uint64_t valueOffset)
{
    // The subtraction below is unsigned, so a smaller offset would wrap round to a huge position.
    if (valueOffset < kPixelDataHeaderBytes) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), long(valueOffset - kPixelDataHeaderBytes), SEEK_SET) != 0) return false;
    std::uint8_t header[kPixelDataHeaderBytes];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return false;
    return PixelDataHeaderIsWords(header, sizeof header);
}

void CompleteByteOrder(TabDICOMFileInfo& record, const std::string& path)
{
    if (record.FByteOrderKnown) return;
    std::optional<bool> bigEndian = ReadBigEndianFromMetaGroup(path);
    std::error_code error;
    // An empty answer alone does not tell a missing file from one without a meta group.
    if (!bigEndian && !std::filesystem::is_regular_file(path, error)) return;  // try again later
    const bool big = bigEndian.value_or(false);
    // Little-endian files stop at the first operand, with no second read.
    SetByteOrder(record, big, big && PixelDataHeaderOffset(record, big) && PixelDataIsWords(path, record.FFrameOffsets[0]));
}
