#include "records/runtime/TabExistsCD.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "platform/FileDescriptor.h"
#include "platform/Sha256.h"

namespace {

const char kImageRecordFile[] = "StatInfo.dat";
const char kDirectoryFile[] = "DICOMDIR";
bool EqualNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::vector<std::string> MachineDrives() {
    std::vector<std::string> drives;
    for (const platform::OpticalDrive& drive : platform::ListOpticalDrives()) drives.push_back(drive.Device);
    return drives;
}

}  // namespace

bool TabExistsCD::FileStatus::operator==(const FileStatus& other) const {
    if (found != other.found) return false;
    return !found || (path == other.path && stamp == other.stamp);
}

namespace {

// The status of the regular file at `path` (a FileStatus of the watcher);
// false when there is none.
template <class Status>
bool StatusOf(const std::string& path, Status& status) {
    const std::optional<platform::FileStamp> stamp = platform::StampOfRegularFile(path);
    if (!stamp) return false;
    status.found = true;
    status.path = path;
    status.stamp = *stamp;
    return true;
}

// Feeds `size` bytes from `offset` of the open file to the digest.
bool AddRange(platform::Sha256& digest, int fd, std::uint64_t offset, std::uint64_t size) {
    unsigned char chunk[1 << 16];
    while (size > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, size));
        const ssize_t n = ::pread(fd, chunk, want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        digest.Update(chunk, static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

// Feeds the file to the digest: whether it is there, its size, and its bytes,
// all of them when they fit in `bound`, else the first and the last half of
// the bound. False when it is not the file of that status or does not read.
template <class Status>
bool AddFile(platform::Sha256& digest, const Status& file, std::uint64_t bound) {
    unsigned char head[9] = {static_cast<unsigned char>(file.found ? 1 : 0)};
    for (int i = 0; i < 8; ++i) head[1 + i] = static_cast<unsigned char>((file.stamp.size >> (8 * i)) & 0xFF);
    digest.Update(head, sizeof head);
    if (!file.found) return true;
    const platform::FileDescriptor fd(platform::Retried(
        [&] { return ::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    if (!fd.IsOpen()) return false;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != file.stamp.size ||
        static_cast<std::uint64_t>(info.st_ino) != file.stamp.inode)
        return false;
    if (file.stamp.size <= bound) return AddRange(digest, fd.Get(), 0, file.stamp.size);
    const std::uint64_t half = bound / 2;
    return AddRange(digest, fd.Get(), 0, half) && AddRange(digest, fd.Get(), file.stamp.size - half, half);
}

}  // namespace

TabExistsCD::Contents TabExistsCD::Look(const std::string& root) {
    Contents contents;
    StatusOf(root + kImageRecordFile, contents.records);
    StatusOf(root + kDirectoryFile, contents.directory);
    if (contents.records.found && contents.directory.found) return contents;
    // Media written on systems that change the case of file names: the first
    // name in sorted order that matches.
    std::string records, directory;
    std::error_code ec;
    std::filesystem::directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (auto [wanted, best, file] : {std::make_tuple(kImageRecordFile, &records, &contents.records),
                                          std::make_tuple(kDirectoryFile, &directory, &contents.directory)})
            if (!file->found && EqualNoCase(name, wanted) && (best->empty() || name < *best)) {
                FileStatus status;
                if (StatusOf(root + name, status)) *best = name;
            }
    }
    if (!contents.records.found && !records.empty()) StatusOf(root + records, contents.records);
    if (!contents.directory.found && !directory.empty()) StatusOf(root + directory, contents.directory);
    return contents;
}

bool TabExistsCD::Identify(Contents& contents) {
    contents.identity.clear();
    contents.settled = false;
    platform::Sha256 digest;
    if (!AddFile(digest, contents.records, kDigestBytes) || !AddFile(digest, contents.directory, kDigestBytes))
        return false;
    const platform::Sha256::Digest bytes = digest.Final();
    // The files stood still while they were read.
    for (const FileStatus* file : {&contents.records, &contents.directory}) {
        FileStatus after;
        if (file->found && !(StatusOf(file->path, after) && after == *file)) return false;
    }
    contents.identity.assign(bytes.begin(), bytes.end());
    contents.settled = true;
    for (const FileStatus* file : {&contents.records, &contents.directory})
        if (file->found && file->stamp.Recent()) contents.settled = false;
    return true;
}

TabExistsCD::TabExistsCD(std::unique_ptr<platform::PlatformTimer> timer)
    : TabExistsCD(std::move(timer), MachineDrives(), [] { return platform::ReadMountTable(); }) {}

TabExistsCD::TabExistsCD(std::unique_ptr<platform::PlatformTimer> timer, std::vector<std::string> drives,
                         MountTableSource mountTable)
    : FDrives(std::move(drives)), FTimer(std::move(timer)), FMountTable(std::move(mountTable)) {
    FTimer->Stop();
    FTimer->SetInterval(kIntervalMs);
    FTimer->SetSingleShot(false);
    FTimer->SetHandler([this] { OnTimer(); });
    InitFlags();
}

TabExistsCD::~TabExistsCD() {
    FTimer->Stop();
    FTimer->SetHandler(nullptr);
    OnMediaChanged = nullptr;
}

void TabExistsCD::InitFlags() {
    FPresent.assign(FDrives.size(), 0);
    FRoots.assign(FDrives.size(), std::string());
    FMountIds.assign(FDrives.size(), 0);
    FContents.assign(FDrives.size(), Contents());
}

void TabExistsCD::Start() { FTimer->Start(); }

void TabExistsCD::Stop() { FTimer->Stop(); }

std::string TabExistsCD::MountRoot(const std::string& device, const std::vector<platform::MountEntry>& table,
                                   unsigned long& mountId) {
    const platform::MountEntry* mount = platform::MountOf(device, table);
    mountId = mount ? mount->MountId : 0;
    if (!mount || mount->MountPoint.empty()) return {};
    std::string root = mount->MountPoint;
    if (root.back() != '/') root += '/';
    return root;
}

void TabExistsCD::OnTimer() {
    std::vector<platform::MountEntry> table = FMountTable ? FMountTable() : std::vector<platform::MountEntry>();
    for (std::size_t i = 0; i < FDrives.size(); ++i) {
        unsigned long mountId = 0;
        const std::string root = MountRoot(FDrives[i], table, mountId);
        Contents now = root.empty() ? Contents() : Look(root);
        const bool present = now.records.found;
        Contents& kept = FContents[i];
        bool another = FPresent[i] != 0 && (!present || root != FRoots[i] || mountId != FMountIds[i]);
        // The same mount: the same disc unless what it holds has changed.
        // Files of another status that cannot be read are not known to be
        // the disc's that was there; while they were not known, the first
        // digest taken is the disc's.
        const bool changed = !(now.records == kept.records && now.directory == kept.directory);
        if (FPresent[i] != 0 && !another && (changed || !kept.settled)) {
            if (Identify(now)) {
                if (!kept.identity.empty() && now.identity != kept.identity) another = true;
                else kept = now;
            } else if (changed && !kept.identity.empty()) {
                another = true;
            }
        }
        // A medium that went away, is now mounted elsewhere, or was swapped
        // for another at the same place is reported gone first.
        if (another) {
            std::string oldRoot = std::move(FRoots[i]);
            FPresent[i] = 0;
            FRoots[i].clear();
            FMountIds[i] = 0;
            kept = Contents();
            if (OnMediaChanged) OnMediaChanged(false, oldRoot);
        }
        if (present && FPresent[i] == 0) {
            if (now.identity.empty()) Identify(now);
            FPresent[i] = 1;
            FRoots[i] = root;
            FMountIds[i] = mountId;
            kept = std::move(now);
            if (OnMediaChanged) OnMediaChanged(true, root);
        }
    }
}
