#pragma once
// What tells one state of a file from another without reading it: its
// device, inode, size, and times of modification and change.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds since the epoch

    bool operator==(const FileStamp&) const = default;

    // The stamp of a file's status.
    static FileStamp Of(const struct stat& info);
    // Whether the file changed within the last two seconds: a file system
    // whose clock ticks that coarsely may give a quick rewrite the same
    // times, so the same stamp does not yet mean the same bytes.
    bool Recent() const;
};

// The stamp of the regular file at `path` (links followed); nothing when
// there is none.
std::optional<FileStamp> StampOfRegularFile(const std::string& path);

}  // namespace platform
