#include "platform/FileRange.h"

#include <algorithm>
#include <fstream>

namespace platform {

std::vector<std::uint8_t> ReadFileRange(const std::string& path, std::uint64_t offset, std::uint64_t length,
                                        bool* opened)
{
    std::vector<std::uint8_t> bytes;
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff end = in ? std::streamoff(in.tellg()) : std::streamoff(-1);
    if (opened != nullptr) *opened = end >= 0;
    if (end < 0) return bytes;
    const std::uint64_t size = std::uint64_t(end);
    if (offset >= size) return bytes;
    bytes.resize(std::size_t(std::min(length, size - offset)));
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

}  // namespace platform
