#include "platform/FileStamp.h"

#include <ctime>

namespace platform {

namespace {

constexpr std::int64_t kSettledNs = 2000000000;

std::int64_t Nanoseconds(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

FileStamp FileStamp::Of(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = Nanoseconds(info.st_mtim);
    stamp.changed = Nanoseconds(info.st_ctim);
    return stamp;
}

bool FileStamp::Recent() const
{
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t age = Nanoseconds(now) - changed;
    return age >= 0 && age < kSettledNs;
}

std::optional<FileStamp> StampOfRegularFile(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileStamp::Of(info);
}

}  // namespace platform
