/*
 * Computes an identity for the medium under a root: the SHA-256 of a record file and, if present,
 * a directory file, followed by the record file's size. Current looks at the status of both files
 * and returns the kept identity while neither differs; otherwise Hash reads them again through
 * Add. A new identity is kept only if the files held still during the reading and had not just
 * changed. An empty string means that none could be formed. SetRoot forgets the kept one, so that
 * it is not returned for another root.
 */
#include "sources/clients/TsgMediumIdentity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/FileIdPath.h"
#include "platform/Sha256.h"

namespace {

// Files are read in pieces of 65536 bytes, so memory use does not grow with their size.
constexpr std::size_t kChunk = 1 << 16;
// A file changed this recently may change again within the same tick of the
// file system's clock, leaving its status as it was: its digest is not kept.
constexpr std::int64_t kSettledNs = 2000000000;

std::int64_t Nanoseconds(const struct statx_timestamp& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

TsgMediumIdentity::TsgMediumIdentity(std::string root) : FRoot(std::move(root)) {}

void TsgMediumIdentity::SetRoot(const std::string& root)
{
    FRoot = root;
    FKept = false;
    FKeptIdentity.clear();
}

bool TsgMediumIdentity::StatusOf(const std::string& path, Status& status)
{
    struct statx info{};
    // With flags 0 a symbolic link is followed, so a link to a regular file counts as that file.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0) return false;
    if (!S_ISREG(info.stx_mode)) return false;
    // The major number fills the upper 32 bits: major 8, minor 1 gives 0x800000001.
    status.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    status.inode = info.stx_ino;
    status.size = info.stx_size;
    // Without the mount's id (an older kernel) the other fields stand alone.
    status.mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
    status.modified = Nanoseconds(info.stx_mtime);
    status.changed = Nanoseconds(info.stx_ctime);
    return true;
}

// False means that the place could not be examined; true with seen.found unset means that no such
// regular file is there. Current relies on the difference: a missing directory file still allows
// an identity, one that cannot be examined does not.
bool TsgMediumIdentity::Look(const char* name, Seen& seen) const
{
    seen = Seen();
    if (FRoot.empty()) return true;
    seen.path = FRoot + name;
    // StatusOf also fails without setting errno, for something that is no regular file. A value
    // left from an earlier call would be mistaken for its reason.
    errno = 0;
    if (StatusOf(seen.path, seen.status)) {
        seen.found = true;
        return true;
    }
    // Something there but no regular file (errno untouched): no such file.
    if (errno == 0) return true;
    // A root that cannot be looked into holds nothing that can be known.
    if (errno != ENOENT) return false;
    // A disc whose names are shown in another case.
    const auto found = platform::FileIdToPath(FRoot, name);
    if (!found) return true;
    seen.path = *found;
    seen.found = StatusOf(seen.path, seen.status);
    return true;
}

bool TsgMediumIdentity::Add(platform::Sha256& digest, const Seen& seen)
{
    // O_NONBLOCK keeps the open from hanging should a FIFO have taken the file's place since Look.
    const platform::FileDescriptor file(
        platform::Retried([&] { return ::open(seen.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    if (!file.IsOpen()) return false;
    struct stat info{};
    // Checked again on the open descriptor, because the path may name another file by now.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != seen.status.size)
        return false;
    std::vector<unsigned char> chunk(kChunk);
    std::uint64_t done = 0;
    while (done < seen.status.size) {
        // A file of 100000 bytes is read as 65536 and then 34464.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, seen.status.size - done));
        const ssize_t n = ::pread(file.Get(), chunk.data(), want, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the expected size means the file shrank; the digest of a part must not
        // pass for the whole.
        if (n <= 0) return false;
        digest.Update(chunk.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::string TsgMediumIdentity::Hash(const Seen& records, const Seen& directory)
{
    ++FHashes;
    platform::Sha256 digest;
    if (!Add(digest, records)) return std::string();
    if (directory.found && !Add(digest, directory)) return std::string();
    const platform::Sha256::Digest bytes = digest.Final();
    std::string identity(bytes.begin(), bytes.end());
    // The size goes in lowest byte first: 300 (0x12C) gives 2C 01 and six zero bytes, 40 bytes in
    // all with the digest. Both files run into one digest without a divider, so the size records
    // where the first one ends.
    for (int i = 0; i < 8; ++i) identity += static_cast<char>((records.status.size >> (8 * i)) & 0xFF);
    return identity;
}

std::string TsgMediumIdentity::Current()
{
    Seen records, directory;
    if (!Look(kRecordFile, records) || !records.found) return std::string();
    if (!Look(kDirectoryFile, directory)) return std::string();
    if (FKept && records == FKeptRecords && directory == FKeptDirectory) return FKeptIdentity;
    std::string identity = Hash(records, directory);
    // Kept only when the files stood still while they were read and had
    // settled.
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    const auto settled = [&](const Seen& seen) {
        if (!seen.found) return true;
        // The age is taken from the change time and the clock read after hashing. A file changed
        // 0.5 s before is not settled, one changed 3 s before is; a change time in the future also
        // counts as settled.
        const std::int64_t age = nowNs - seen.status.changed;
        Status after;
        return (age < 0 || age >= kSettledNs) && StatusOf(seen.path, after) && after == seen.status;
    };
    Seen directoryAfter;
    // The directory file is looked up once more because settled accepts an absent one unseen; one
    // that appeared during the hashing is noticed here.
    if (!identity.empty() && settled(records) && settled(directory) && Look(kDirectoryFile, directoryAfter) &&
        directoryAfter == directory) {
        FKept = true;
        FKeptRecords = records;
        FKeptDirectory = directory;
        FKeptIdentity = identity;
    } else {
        // The identity is still returned, but the next call has to hash again.
        FKept = false;
    }
    return identity;
}
