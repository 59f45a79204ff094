/*
 * Splits paths, creates files and folders or moves files under names not yet taken, and checks
 * that a folder really is a series folder inside the database root. The creating and moving
 * functions share one scheme: Candidate proposes a name, the system call itself tells whether it
 * was free, and only EEXIST leads to the next one. An empty string reports failure.
 */
#include "sources/localdb/LocalDBPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/DateTime.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdPath.h"
#include "platform/FolderEntries.h"

namespace fs = std::filesystem;

namespace localdb {

namespace {

// Counters run from 0 to 9999, so the last name tried for "a.dcm" is "a_9999.dcm".
constexpr int kMaxTries = 10000;

// Counter 0 gives the plain name. An empty folder gives the bare name, which CreateFreeFileAt
// needs for its lookup relative to a descriptor.
std::string Candidate(const std::string& folder, const std::string& name, int n)
{
    std::string path = WithSlash(folder);
    if (n == 0) return path + name;
    // The counter goes before an extension: "a.dcm" -> "a_1.dcm".
    const std::size_t dot = name.find_last_of('.');
    // A dot in first place starts a hidden name, not an extension: ".info" becomes ".info_1". Only
    // the last dot counts, so "a.b.dcm" becomes "a.b_1.dcm".
    if (dot == std::string::npos || dot == 0) return path + name + "_" + std::to_string(n);
    return path + name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
}

}  // namespace

// Trailing slashes are ignored: "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives "", which
// callers take as the current or base folder.
std::string FolderOf(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// "/a/b/" gives "b"; "/" alone gives "".
std::string LastComponentOf(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string WithSlash(const std::string& folder)
{
    // An empty folder stays empty; adding a slash would turn a relative name into one under "/".
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

// O_EXCL makes the test and the creation one step, so two callers cannot get the same name. The
// file is left behind empty to hold the name.
std::string CreateFreeFile(const std::string& folder, const std::string& name)
{
    for (int n = 0; n < kMaxTries; ++n) {
        const std::string path = Candidate(folder, name, n);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

// Works like CreateFreeFile inside an open folder, but returns just the name and leaves the file
// open for writing in `file`.
std::string CreateFreeFileAt(int folderFd, const std::string& name, platform::FileDescriptor& file)
{
    for (int n = 0; n < kMaxTries; ++n) {
        const std::string candidate = Candidate(std::string(), name, n);
        file = platform::FileDescriptor(platform::Retried([&] {
            return ::openat(folderFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        }));
        if (file.IsOpen()) return candidate;
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string CreateFreeFolder(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    // The error is not looked at here: if the parent is still missing, mkdir fails with something
    // other than EEXIST and the result is empty. mkdir refuses an existing folder, so the one
    // returned is new.
    fs::create_directories(folder, ec);
    for (int n = 0; n < kMaxTries; ++n) {
        std::string path = Candidate(folder, name, n);
        if (::mkdir(path.c_str(), 0755) == 0) return path;
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string MoveToFreeName(const std::string& file, const std::string& folder)
{
    const std::string from = FolderOf(file);
    const platform::FileDescriptor fromFd = platform::OpenFolder(from.empty() ? std::string(".") : from);
    if (!fromFd.IsOpen()) return {};
    return MoveToFreeNameAt(fromFd.Get(), LastComponentOf(file), folder);
}

std::string MoveToFreeNameAt(int baseFd, const std::string& relative, const std::string& folder)
{
    if (folder.empty()) return {};
    // The file's folder is reached from the base without following a link.
    const std::string parentPart = FolderOf(relative);
    platform::FileDescriptor parent;
    if (!parentPart.empty()) {
        parent = platform::OpenBeneath(baseFd, parentPart, O_RDONLY | O_DIRECTORY, platform::LinksBeneath::None);
        if (!parent.IsOpen()) return {};
    }
    // A name without a folder part lies directly in the base folder, so the base descriptor serves
    // as its parent.
    const int fromFd = parent.IsOpen() ? parent.Get() : baseFd;
    const std::string name = LastComponentOf(relative);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const platform::FileDescriptor to = platform::OpenFolder(folder);
    if (!to.IsOpen()) return {};
    for (int n = 0; n < kMaxTries; ++n) {
        // The full path is for the caller; the move uses its last component relative to the open
        // target folder, so renaming that folder meanwhile does not redirect it.
        const std::string path = Candidate(folder, name, n);
        // The entry itself moves under a name that is free (never replacing
        // one): a link as a link, across file systems a copy of a regular file.
        if (platform::MoveEntryAt(fromFd, name, to.Get(), LastComponentOf(path))) return path;
        if (errno != EEXIST) return {};
    }
    return {};
}

// Checks in two passes: the first climbs from the folder to the root by the written path and
// refuses links, the second compares the paths as the kernel resolves them. For root "/db" and id
// "7", "/db/7/" passes and "/db" itself fails on its name. `reason` is set only on failure,
// `resolved` only on success.
bool IsSeriesFolderOf(const std::string& given, const std::string& root, const std::string& id, std::string* reason,
                      std::string* resolved)
{
    // Without a trailing "/", which would make lstat follow a link.
    std::string folder = given;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    auto fail = [&](const std::string& why) {
        if (reason) *reason = "\"" + folder + "\": " + why;
        return false;
    };
    if (folder.empty() || folder.front() != '/') return fail("not an absolute folder");
    if (root.empty() || root.front() != '/') return fail("no database root");
    if (LastComponentOf(folder) != id) return fail("the folder is not named \"" + id + "\"");
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("not a folder (or a link)");
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    // A root that resolves to "/" is refused, since every folder would lie inside it.
    if (ec || realRoot == realRoot.root_path()) return fail("the database root \"" + root + "\" cannot be used");
    // Up from the folder to the root, no component may be a link.
    fs::path p = fs::path(folder).lexically_normal();
    // A normalized path that ends in a slash has an empty last component; without this step the
    // first parent would be the same folder again.
    if (!p.has_filename()) p = p.parent_path();
    for (;;) {
        if (::lstat(p.c_str(), &st) != 0) return fail("cannot be read");
        if (S_ISLNK(st.st_mode)) return fail("reached through a link");
        const fs::path parent = p.parent_path();
        if (parent == p || parent.empty()) return fail("not inside the database root \"" + root + "\"");
        fs::path rootAsGiven = fs::path(root).lexically_normal();
        if (!rootAsGiven.has_filename()) rootAsGiven = rootAsGiven.parent_path();
        // Compared as text before the parent is examined, so the configured root may itself be a
        // link. The later equivalence test recognizes the root under another spelling.
        if (parent == rootAsGiven) break;
        if (::lstat(parent.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return fail("reached through a link");
        if (fs::equivalent(parent, realRoot, ec) && !ec) break;
        p = parent;
    }
    // The path as written may still lead elsewhere: "link/../ID" reads as
    // "ID" above, while the kernel goes through the link and then up.
    const fs::path real = fs::canonical(folder, ec);
    if (ec) return fail("cannot be resolved");
    if (!platform::IsStrictlyInside(real, realRoot) || real.filename() != id)
        return fail("leads to \"" + real.string() + "\", not to a series folder inside the database root \"" +
                    realRoot.string() + "\"");
    if (resolved) *resolved = real.string();
    return true;
}

std::string NowText(const char* format) { return platform::FormatDateTime(format, platform::Now()); }

}  // namespace localdb
