/*
 * Lists, copies, moves and deletes files and folder trees, reporting failure through return
 * values. A folder move first tries a single rename; on certain errors it lists the source,
 * rebases the paths onto the destination and passes each file through MoveFile. A file move is a
 * copy followed by the deletion of the source, and the copy first tries to hold the whole file in
 * memory. Deleting a folder is confined to FDeleteRoots: the place is checked first, then removed
 * beneath the root's open descriptor. FLastError is set only by the same-file check, which clears
 * it each time it runs.
 */
#include "records/runtime/TiaFileManager.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"
#include "platform/FolderEntries.h"
#include "platform/OpticalDrives.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDelimiter = '/';
constexpr std::size_t kChunk = std::size_t{8} << 20;  // bytes per read or write call

// A lone "/" is kept, so the file system root does not turn into an empty path: "/a//" gives "/a",
// "/" stays "/".
std::string WithoutDelimiter(std::string path)
{
    while (path.size() > 1 && path.back() == kDelimiter) path.pop_back();
    return path;
}

// The folder part of a path, without its closing delimiter; empty when the
// path has none.
std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of(kDelimiter);
    if (slash == std::string::npos) return {};
    // For "/x" the folder is the root itself; an empty result would mean the current folder to
    // EnsureFolderOf.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The folder must end with the delimiter, because names are joined to it directly. Files are
// appended to the list and their sizes added to total; a folder that cannot be opened adds
// nothing, and folders themselves never appear, so empty ones leave no trace.
void ListInto(TiaFileManager::TStringList& list, const std::string& folder, std::uint64_t& total)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        std::error_code typeError;
        // Links are listed as what they are, never followed into.
        fs::file_status status = entry.symlink_status(typeError);
        if (typeError) continue;
        if (fs::is_directory(status)) {
            ListInto(list, folder + name + kDelimiter, total);
        } else {
            list.push_back(folder + name);
            std::error_code sizeError;
            if (fs::is_regular_file(status)) {
                std::uintmax_t size = entry.file_size(sizeError);
                // A file whose size cannot be read stays in the list but does not count towards
                // the total.
                if (!sizeError) total += size;
            }
        }
    }
}

// Removes a folder tree bottom-up as far as it holds no files; links are
// not followed.
bool RemoveEmptyFolders(const fs::path& folder)
{
    std::error_code ec;
    bool empty = true;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        fs::file_status status = it->symlink_status(typeError);
        if (!typeError && fs::is_directory(status)) {
            // The loop goes on after a subfolder that has to stay, so that the empty branches
            // beside it are still removed.
            if (!RemoveEmptyFolders(it->path())) empty = false;
        } else {
            empty = false;
        }
    }
    // A listing that broke off proves nothing about the rest of the folder, so it counts as not
    // empty.
    if (ec || !empty) return false;
    return ::rmdir(folder.c_str()) == 0;
}

}  // namespace

// Both hooks start out as the real operations. A replacement for FRename has to return 0 on
// success and leave the reason in errno otherwise, since ShellMoveFolder picks its result from
// there.
TiaFileManager::TiaFileManager()
    : FRename([](const char* from, const char* to) { return ::rename(from, to); }),
      FDeleteSource([](const std::string& path) { DeleteFile(path); })
{
}

// Empty text stays empty: adding the delimiter would turn the current folder into the root "/".
std::string TiaFileManager::WithBackslash(const std::string& text)
{
    if (text.empty() || text.back() == kDelimiter) return text;
    return text + kDelimiter;
}

std::uint64_t TiaFileManager::ListFilesRecursive(TStringList& list, const std::string& folder)
{
    std::uint64_t total = 0;
    ListInto(list, WithBackslash(folder), total);
    return total;
}

// The list should be empty on entry, because MakeRelative shortens all its entries, including
// those that were there before the call.
std::uint64_t TiaFileManager::ListFiles(TStringList& list, const std::string& folder)
{
    std::uint64_t total = ListFilesRecursive(list, folder);
    MakeRelative(list, folder);
    return total;
}

void TiaFileManager::MakeRelative(TStringList& list, const std::string& folder)
{
    // The cut goes by length alone, without comparing the text, so the entries must really begin
    // with this folder. With "/a/b" the cut is 5 characters, and "/a/b/c.txt" becomes "c.txt".
    std::size_t cut = WithBackslash(folder).size();
    for (std::string& entry : list) entry.erase(0, std::min(cut, entry.size()));
}

void TiaFileManager::PrefixAll(TStringList& list, const std::string& folder)
{
    std::string prefix = WithBackslash(folder);
    for (std::string& entry : list) entry.insert(0, prefix);
}

void TiaFileManager::CopyList(const TStringList& source, TStringList& destination)
{
    destination.insert(destination.end(), source.begin(), source.end());
}

bool TiaFileManager::EnsureFolderOf(const std::string& path)
{
    std::string folder = FolderOf(path);
    if (folder.empty()) return true;  // the current folder
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    // The presence of the folder decides, not the result of the creation, so a folder that another
    // program made in the meantime counts as success.
    return fs::is_directory(folder, ec);
}

// Guards a move above all: moving a file onto its own path would rewrite it and then delete it as
// the source. stat follows links, so a link to the source is recognised as the same file. If
// either path cannot be examined they count as distinct, which is the normal case for a new
// destination.
bool TiaFileManager::DistinctFiles(const std::string& source, const std::string& destination)
{
    FLastError.clear();
    struct stat from {}, to {};
    if (::stat(source.c_str(), &from) != 0 || ::stat(destination.c_str(), &to) != 0) return true;
    if (from.st_dev != to.st_dev || from.st_ino != to.st_ino) return true;
    FLastError = "\"" + source + "\" and \"" + destination + "\" are the same file.";
    return false;
}

bool TiaFileManager::CopyFile(const std::string& source, const std::string& destination)
{
    if (!DistinctFiles(source, destination)) return false;
    if (!EnsureFolderOf(destination)) return false;
    if (!CopyFileCore(source, destination)) return false;
    // "Archive only": an ordinary writable file.
    return ::chmod(destination.c_str(), 0644) == 0;
}

bool TiaFileManager::MoveFile(const std::string& source, const std::string& destination)
{
    if (!DistinctFiles(source, destination)) return false;
    if (!EnsureFolderOf(destination)) return false;
    return MoveFileCore(source, destination);
}

void TiaFileManager::DeleteFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    // chmod follows links, so it is limited to regular files; for a link only the link itself is
    // removed and its target keeps its mode.
    if (S_ISREG(st.st_mode)) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    ::unlink(path.c_str());
}

bool TiaFileManager::CopyFileCore(const std::string& source, const std::string& destination)
{
    std::vector<std::uint8_t> bytes;
    // When either half fails, for example because the file does not fit into memory, copy_file
    // below makes a second attempt that overwrites whatever the first one left at the destination.
    if (ReadWholeFile(source, bytes) && WriteWholeFile(std::move(bytes), destination)) return true;
    std::error_code ec;
    return fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool TiaFileManager::MoveFileCore(const std::string& source, const std::string& destination)
{
    if (!CopyFileCore(source, destination)) return false;
    FDeleteSource(source);
    struct stat st;
    // FDeleteSource returns no result, so the disappearance of the source is what shows that the
    // deletion worked.
    if (::lstat(source.c_str(), &st) == 0) {
        // The source could not be deleted: the move failed, and the copy goes
        // again so that the file is not left in two places.
        DeleteFile(destination);
        return false;
    }
    return true;
}

bool TiaFileManager::ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Only regular files pass, because the buffer is sized from st_size before reading.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
    std::vector<std::uint8_t> block;
    if (ok) {
        try {
            block.assign(static_cast<std::size_t>(st.st_size), 0);
        } catch (...) {
            // A failed allocation becomes an ordinary failure, so the descriptor is still closed
            // below and CopyFileCore can try its other way.
            ok = false;
        }
    }
    std::size_t done = 0;
    while (ok && done < block.size()) {
        std::size_t want = std::min(kChunk, block.size() - done);
        ssize_t got = ::pread(fd, block.data() + done, want, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {  // an error, or the file ended before its size
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(got);
        // Not called after the last chunk: a file of 20 MiB is read as 8, 8 and 4 MiB with two
        // calls between them.
        if (OnPump && done < block.size()) OnPump();
    }
    ::close(fd);
    if (!ok || done != block.size()) return false;
    // The caller's vector is replaced only after a complete read; on failure it keeps its old
    // content.
    bytes = std::move(block);
    return true;
}

// Takes over the buffer, so the caller's vector should not be used afterwards. O_TRUNC empties an
// existing file at once, and a failure leaves the part written so far at the path.
bool TiaFileManager::WriteWholeFile(std::vector<std::uint8_t>&& bytes, const std::string& path)
{
    std::vector<std::uint8_t> block = std::move(bytes);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < block.size()) {
        std::size_t want = std::min(kChunk, block.size() - done);
        ssize_t put = ::pwrite(fd, block.data() + done, want, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(put);
        if (OnPump && done < block.size()) OnPump();
    }
    // Some file systems report a delayed write error only at close, so its result counts too.
    if (::close(fd) != 0) ok = false;
    return ok && done == block.size();
}

std::optional<TiaFileManager::Place> TiaFileManager::DeletablePlace(const std::string& folder) const
{
    if (folder.empty() || folder.front() != kDelimiter) return std::nullopt;  // empty or relative
    std::error_code ec;
    // The closing delimiter has to go first, since with it lstat would follow a link to a folder.
    // Normalising resolves "." and ".." in the text: "/data/x/../y" becomes "/data/y".
    fs::path target = fs::path(WithoutDelimiter(folder)).lexically_normal();
    if (target == target.root_path()) return std::nullopt;
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;  // links are not followed
    fs::path real = fs::canonical(target, ec);
    if (ec) return std::nullopt;
    for (const std::string& rootText : FDeleteRoots) {
        if (rootText.empty() || rootText.front() != kDelimiter) continue;
        // The root is resolved just as the folder was, so that the two compare by their real
        // components. A root that does not exist or resolves to "/" is passed over.
        fs::path root = fs::canonical(fs::path(rootText), ec);
        if (ec || root == root.root_path()) continue;
        // Strictly inside the root, component by component.
        auto r = root.begin();
        auto t = real.begin();
        for (; r != root.end() && t != real.end() && *r == *t; ++r, ++t) {}
        // The root must be used up while the folder still has components left. With root "/data",
        // "/data/a" qualifies, "/data" itself ends together with the root, and "/database" already
        // differs at the second component.
        if (r == root.end() && t != real.end()) return Place{root, real};
    }
    return std::nullopt;
}

bool TiaFileManager::DeleteFolder(const std::string& folder)
{
    const std::optional<Place> place = DeletablePlace(folder);
    if (!place) return false;
    if (FBeforeRemove) FBeforeRemove(folder);
    // Removed beneath the root's descriptor by the path that was checked,
    // every link on it resolved: a folder on the way put in its place since
    // (a link among them) fails the walk instead of leading out of the root.
    // Inside the folder no link is followed; links are removed themselves.
    const fs::path relative = place->real.lexically_relative(place->root);
    const platform::FileDescriptor root = platform::OpenFolder(place->root.string());
    if (!root.IsOpen() || relative.empty()) return false;
    platform::FileDescriptor parent;
    // With root "/data" and folder "/data/a/b", "a" is opened as the parent and "b" is removed
    // from it. A folder directly in the root has no parent part and is removed through the root's
    // own descriptor.
    if (relative.has_parent_path()) {
        parent = platform::OpenBeneath(root.Get(), relative.parent_path().string(), O_RDONLY | O_DIRECTORY,
                                       platform::LinksBeneath::None);
        if (!parent.IsOpen()) return false;
    }
    return platform::RemoveTreeAt(parent.IsOpen() ? parent.Get() : root.Get(), relative.filename().string());
}

// Returns 0 on success and otherwise an errno value, which MoveFolder uses to choose its next
// step. EIO stands in where errno is zero, so a failure never looks like success.
int TiaFileManager::ShellMoveFolder(const std::string& source, const std::string& destination)
{
    std::string from = WithoutDelimiter(source);
    // Without the closing delimiter, FolderOf gives the parent of the destination: "/d/x/" would
    // give "/d/x", while "/d/x" gives "/d".
    std::string to = WithoutDelimiter(destination);
    if (!EnsureFolderOf(to)) return errno ? errno : EIO;
    // Clears what EnsureFolderOf may have left behind, so that a value from an earlier call is not
    // taken for the reason of the rename.
    errno = 0;
    if (FRename(from.c_str(), to.c_str()) == 0) return 0;
    return errno ? errno : EIO;
}

bool TiaFileManager::MoveFolder(const std::string& source, const std::string& destination)
{
    int result = ShellMoveFolder(source, destination);
    if (result == 0) return true;
    // Across file systems, or into a folder that already holds files: file by file.
    if (result == EXDEV || result == ENOTEMPTY || result == EEXIST) return MoveFolderByFiles(source, destination);
    return false;
}

// Stops at the first file that fails; those already moved stay at the destination. OnDone is
// called on both ways out, so a caller can rely on it to end its progress display.
bool TiaFileManager::MoveFolderByFiles(const std::string& source, const std::string& destination)
{
    TStringList sources;
    ListFilesRecursive(sources, source);
    if (OnTotal) OnTotal(static_cast<int>(sources.size()));
    // Both lists keep the same order, so index i names one file in each. For source "/a" and
    // destination "/b", "/a/s/f" is cut to "s/f" and becomes "/b/s/f".
    TStringList destinations;
    CopyList(sources, destinations);
    MakeRelative(destinations, source);
    PrefixAll(destinations, destination);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!MoveFile(sources[i], destinations[i])) {
            if (OnDone) OnDone();
            return false;
        }
        if (OnFileMoved) OnFileMoved(static_cast<int>(i + 1), destinations[i]);
    }
    if (OnDone) OnDone();
    // The emptied source goes. Only folders left empty are removed, so a file
    // that arrived meanwhile is never lost.
    RemoveEmptyFolders(WithoutDelimiter(source));
    return true;
}

std::int32_t TiaFileManager::DiskFreeInUnits(const std::string& path, std::uint64_t unit)
{
    return UnitsOf(FreeBytes(path), unit);
}

std::optional<std::uint64_t> TiaFileManager::FreeBytes(const std::string& path)
{
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; widening both
    // before multiplying keeps large disks from overflowing.
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

std::int32_t TiaFileManager::UnitsOf(std::optional<std::uint64_t> bytes, std::uint64_t unit)
{
    if (unit == 0 || !bytes) return -1;
    const std::uint64_t units = *bytes / unit;
    // Rounds down and caps at the largest 32-bit value: 3 TiB in units of 1024 bytes would be
    // 3221225472, so 2147483647 is returned.
    return units > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(units);
}

// Appends mount points with a closing delimiter; entries already in the list stay.
void TiaFileManager::ListCDDrives(TStringList& list)
{
    // Drives without a mounted medium have no root to offer.
    for (const platform::OpticalDrive& drive : platform::ListOpticalDrives())
        if (!drive.MountPoint.empty()) list.push_back(WithBackslash(drive.MountPoint));
}
