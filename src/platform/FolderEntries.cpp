#include "platform/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/FileDescriptor.h"

namespace platform {

namespace {

// The names in the folder open as `folderFd` ("." and ".." left out); false
// when it cannot be read.
bool NamesIn(int folderFd, std::vector<std::string>& names)
{
    const int own = ::dup(folderFd);
    if (own < 0) return false;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return false;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

bool CopyBytes(int from, int to)
{
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(to, block, static_cast<std::size_t>(got))) return false;
    }
}

// Makes the link or regular file `name` of `fromFd` again as `toName` of
// `toFd` (never replacing an entry there), without following it.
bool MakeAgain(int fromFd, const std::string& name, int toFd, const std::string& toName)
{
    struct stat st {};
    if (::fstatat(fromFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<std::size_t>(st.st_size) + 2);
        for (;;) {
            const ssize_t n = ::readlinkat(fromFd, name.c_str(), target.data(), target.size());
            if (n < 0) return false;
            if (static_cast<std::size_t>(n) < target.size()) {
                target[static_cast<std::size_t>(n)] = '\0';
                break;
            }
            target.resize(target.size() * 2);
        }
        return ::symlinkat(target.data(), toFd, toName.c_str()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return false;
    }
    FileDescriptor in(Retried(
        [&] { return ::openat(fromFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    struct stat opened {};
    if (!in.IsOpen() || ::fstat(in.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    FileDescriptor out(Retried([&] {
        return ::openat(toFd, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        (opened.st_mode & 0777) | S_IWUSR);
    }));
    if (!out.IsOpen()) return false;
    // On the disk before the caller removes the original.
    bool ok = CopyBytes(in.Get(), out.Get()) && ::fsync(out.Get()) == 0;
    if (::close(out.Release()) != 0) ok = false;
    if (!ok) {
        const int error = errno;
        ::unlinkat(toFd, toName.c_str(), 0);
        errno = error;
    }
    return ok;
}

// The folder part ("." when there is none) and the last name of a path.
void Split(const std::string& path, std::string& folder, std::string& name)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = p;
    } else {
        folder = slash == 0 ? std::string("/") : p.substr(0, slash);
        name = p.substr(slash + 1);
    }
}

}  // namespace

bool RemoveTreeAt(int folderFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        FileDescriptor folder(Retried([&] {
            return ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }));
        if (folder.IsOpen()) {
            std::vector<std::string> names;
            if (!NamesIn(folder.Get(), names)) return false;
            bool all = true;
            for (const std::string& inner : names)
                if (!RemoveTreeAt(folder.Get(), inner)) all = false;
            if (!all) return false;
            if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
            return false;
        }
        // Put in its place since: no longer a folder, removed as it now is.
        if (errno != ENOTDIR && errno != ELOOP) return errno == ENOENT;
    }
    if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    return false;
}

bool MoveEntryAt(int fromFd, const std::string& name, int toFd, const std::string& toName)
{
    if (::renameat2(fromFd, name.c_str(), toFd, toName.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename.
        struct stat st {};
        if (::fstatat(toFd, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return false;
        }
        if (::renameat(fromFd, name.c_str(), toFd, toName.c_str()) == 0) return true;
    }
    if (errno != EXDEV) return false;
    if (!MakeAgain(fromFd, name, toFd, toName)) return false;
    if (::unlinkat(fromFd, name.c_str(), 0) == 0) return true;
    const int error = errno;
    ::unlinkat(toFd, toName.c_str(), 0);
    errno = error;
    return false;
}

bool MoveEntry(const std::string& from, const std::string& to)
{
    std::string fromFolder, fromName, toFolder, toName;
    Split(from, fromFolder, fromName);
    Split(to, toFolder, toName);
    const FileDescriptor source = OpenFolder(fromFolder);
    if (!source.IsOpen()) return false;
    const FileDescriptor destination = OpenFolder(toFolder);
    if (!destination.IsOpen()) return false;
    return MoveEntryAt(source.Get(), fromName, destination.Get(), toName);
}

}  // namespace platform
