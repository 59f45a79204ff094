#include "platform/FolderListings.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace platform {

namespace {

unsigned char Folded(char c)
{
    const unsigned char x = static_cast<unsigned char>(c);
    return x >= 'A' && x <= 'Z' ? static_cast<unsigned char>(x - 'A' + 'a') : x;
}

// <0, 0 or >0 as `a` sorts before, with or after `b`, both folded to lower
// case (ASCII).
int CompareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Folded(a[i]), y = Folded(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The folder as the key of its listing: absolute, without "." components
// or a trailing separator.
std::string KeyOf(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::path key = folder.is_absolute() ? folder : std::filesystem::absolute(folder, ec);
    if (ec) key = folder;
    key = key.lexically_normal();
    std::string text = key.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::int64_t NowNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The names of the folder's entries ("." and ".." left out), and whether
// they are all of them (false when reading the folder failed on the way);
// nothing when the folder does not open.
std::optional<std::pair<std::vector<std::string>, bool>> ReadNames(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    return std::make_pair(std::move(names), complete);
}

// The first of `names` (sorted as a listing's) that matches `name`.
std::optional<std::string> FindIn(const std::vector<std::string>& names, std::string_view name)
{
    const auto at = std::lower_bound(names.begin(), names.end(), name, [](const std::string& entry, std::string_view key) {
        return CompareFolded(entry, key) < 0;
    });
    if (at == names.end() || CompareFolded(*at, name) != 0) return std::nullopt;
    return *at;
}

}  // namespace

std::optional<std::string> FolderListings::FindIgnoringCase(const std::filesystem::path& folder, std::string_view name)
{
    const std::string key = KeyOf(folder);
    // Taken before the folder's times: a change after this instant gives the
    // folder a modification time of at least this instant less one tick.
    const std::int64_t began = NowNanoseconds();
    struct stat info{};
    if (::stat(key.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::lock_guard<std::mutex> lock(FLock);
        DropLocked(key);
        return std::nullopt;
    }
    const Stamp stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (auto it = FKept.begin(); it != FKept.end(); ++it) {
            if (it->folder != key) continue;
            if (it->stamp == stamp) {
                FKept.splice(FKept.begin(), FKept, it);
                return FindIn(FKept.front().names, name);
            }
            FKeptNames -= it->names.size();
            FKept.erase(it);
            break;
        }
        ++FListingsMade;
    }

    // Listed without holding the lock: other folders' lookups go on meanwhile.
    auto read = ReadNames(key);
    if (!read) return std::nullopt;
    auto& [names, complete] = *read;
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = CompareFolded(a, b);
        return folded != 0 ? folded < 0 : a < b;
    });
    // A listing cut short still answers from the names it holds, but is not kept.
    std::optional<std::string> found = FindIn(names, name);

    const std::int64_t modified = stamp.seconds * 1000000000 + stamp.nanoseconds;
    const std::int64_t settled = std::chrono::duration_cast<std::chrono::nanoseconds>(kSettled).count();
    if (!complete || began - modified < settled || names.size() > kKeptNames) return found;
    std::lock_guard<std::mutex> lock(FLock);
    // Another thread may have kept a listing of the same folder meanwhile.
    DropLocked(key);
    FKeptNames += names.size();
    FKept.push_front(Listing{key, stamp, std::move(names)});
    while (FKept.size() > kKeptFolders || FKeptNames > kKeptNames) {
        FKeptNames -= FKept.back().names.size();
        FKept.pop_back();
    }
    return found;
}

void FolderListings::DropLocked(const std::string& folder)
{
    for (auto it = FKept.begin(); it != FKept.end(); ++it)
        if (it->folder == folder) {
            FKeptNames -= it->names.size();
            FKept.erase(it);
            return;
        }
}

std::uint64_t FolderListings::ListingsMade() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FListingsMade;
}

FolderListings& FolderListings::Shared()
{
    static FolderListings listings;
    return listings;
}

}  // namespace platform
