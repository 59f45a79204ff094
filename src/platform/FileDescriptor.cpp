#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string_view>

namespace platform {

namespace {

// Set once openat2 is known to be refused here (see Openat2Refused).
std::atomic<bool> gNoOpenat2{false};

// Whether openat2, failing with `error`, is refused as a call: the kernel
// lacks it (ENOSYS), or a sandbox's seccomp filter that does not know it
// answers EPERM. An EPERM of one open (one the caller may not make) leaves
// openat2 itself working: a harmless open of "/" then succeeds.
bool Openat2Refused(int error)
{
    if (error == ENOSYS) return true;
    if (error != EPERM) return false;
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    const int fd = Retried([&] { return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how)); });
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EPERM || errno == ENOSYS;
}

// Whether a name of the path is "." or "..", or the path is absolute or empty.
bool Refused(const std::string& relative)
{
    if (relative.empty() || relative.front() == '/') return true;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string_view name(relative.data() + start, end - start);
        if (name == "." || name == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

FileDescriptor::~FileDescriptor()
{
    if (FFd >= 0) ::close(FFd);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (FFd >= 0) ::close(FFd);
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadWholeRegular(int fd, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // an error, or the file became shorter while it was read
            bytes.clear();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

FileDescriptor OpenFolder(const std::string& path)
{
    return FileDescriptor(Retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

FileDescriptor OpenBeneath(int folderFd, const std::string& relative, int flags, LinksBeneath links)
{
    if (Refused(relative)) {
        errno = EXDEV;
        return FileDescriptor();
    }
    if (!gNoOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        if (links == LinksBeneath::None) how.resolve |= RESOLVE_NO_SYMLINKS;
        const int fd = Retried([&] {
            return static_cast<int>(::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how));
        });
        if (fd >= 0) return FileDescriptor(fd);
        const int error = errno;
        if (!Openat2Refused(error)) {
            errno = error;
            return FileDescriptor();
        }
        gNoOpenat2 = true;
    }
    return OpenBeneathByWalk(folderFd, relative, flags);
}

FileDescriptor OpenBeneathByWalk(int folderFd, const std::string& relative, int flags)
{
    if (Refused(relative)) {
        errno = EXDEV;
        return FileDescriptor();
    }
    FileDescriptor folder;
    int at = folderFd;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? relative.size() : slash + 1;
        while (start < relative.size() && relative[start] == '/') ++start;
        const bool last = start >= relative.size();
        const int openFlags = last ? flags | O_CLOEXEC | O_NOFOLLOW : O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
        FileDescriptor next(Retried([&] { return ::openat(at, name.c_str(), openFlags); }));
        if (!next.IsOpen() || last) return next;
        folder = std::move(next);
        at = folder.Get();
    }
}

}  // namespace platform
