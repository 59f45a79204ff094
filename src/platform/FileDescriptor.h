// Open file descriptors, and files opened beneath a folder's descriptor.
//
// A path checked first and opened again later may meanwhile lead elsewhere:
// a folder on the way swapped for a link takes the open out of the folder it
// was checked in (O_NOFOLLOW guards only the last name). Opening beneath an
// open folder closes that gap: the kernel resolves the whole relative path
// from the folder's descriptor and refuses every step out of it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// A file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : FFd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }
    // Gives the descriptor up without closing it.
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd = -1;
};

// A system call made again while a signal interrupts it (-1 with EINTR).
template <class Call>
int Retried(Call call)
{
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Writes all `size` bytes to `fd`; false (errno set) when one write fails.
bool WriteAll(int fd, const void* data, std::size_t size);

// Reads the whole regular file open as `fd` from its start; false (and
// `bytes` empty) when it is no regular file, does not fit in memory, or ends
// before the size it had when the read began.
bool ReadWholeRegular(int fd, std::vector<unsigned char>& bytes);

// Which links a path beneath a folder may pass.
enum class LinksBeneath {
    Inside,  // links followed while every step stays beneath the folder
    None,    // no link anywhere on the path, the last name included
};

// Opens the folder at `path` (the path itself is trusted, links and all).
// Closed on failure, errno set.
FileDescriptor OpenFolder(const std::string& path);

// Opens `relative` (names joined by "/") beneath the folder open as
// `folderFd`, with the open(2) `flags` (close-on-exec added). Refused (closed,
// errno set): an absolute path, a "." or ".." name, a link out of it or
// to an absolute target, a /proc "magic" link, and with LinksBeneath::None
// any link. Uses openat2(2) with RESOLVE_BENEATH; where the kernel lacks it,
// or a sandbox refuses it with EPERM, OpenBeneathByWalk.
FileDescriptor OpenBeneath(int folderFd, const std::string& relative, int flags, LinksBeneath links);

// The same by a walk from the folder's descriptor, one name at a time, each
// opened with O_NOFOLLOW: no link is followed at all.
FileDescriptor OpenBeneathByWalk(int folderFd, const std::string& relative, int flags);

}  // namespace platform
