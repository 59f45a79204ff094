// Reads a byte range of a file, as a frame or table request names it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The bytes of `path` from `offset` on, at most `length` and never past the
// file's end (empty from an offset at or past it, or when the file cannot be
// opened; `opened`, when given, tells the two apart).
std::vector<std::uint8_t> ReadFileRange(const std::string& path, std::uint64_t offset, std::uint64_t length,
                                        bool* opened = nullptr);

}  // namespace platform
