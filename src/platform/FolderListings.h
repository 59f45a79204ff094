// Case-insensitive lookups of names in folders, answered from listings kept
// between calls, so that looking up every file of a folder whose names differ
// in case from the names asked for lists the folder once, not once per file.
//
// A listing is kept with the folder's device, inode and modification time as
// they were just before it was read, and is used only while the folder still
// has them: a name added, removed or renamed changes the folder's
// modification time, and the folder is listed again. A listing of a folder
// changed less than kSettled before the listing began is not kept, since a
// change within the same tick of the file system's clock could leave the
// modification time as it was; such a folder is listed at every lookup until
// it has been left alone that long. A lookup that finds nothing in a kept,
// unchanged listing lists nothing.
//
// At most kKeptFolders listings, holding at most kKeptNames names in all, are
// kept; the least recently used go first, and a folder with more names than
// that is listed at every lookup. Safe to call from several threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FolderListings {
public:
    static constexpr std::size_t kKeptFolders = 8;
    static constexpr std::size_t kKeptNames = 250000;
    static constexpr std::chrono::seconds kSettled{2};

    FolderListings() = default;
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    // The name of the entry of `folder` that matches `name` ignoring ASCII
    // case, the first in sorted (byte) order when several do; nothing when
    // none does or the folder cannot be listed.
    std::optional<std::string> FindIgnoringCase(const std::filesystem::path& folder, std::string_view name);

    // How many times a folder was listed so far.
    std::uint64_t ListingsMade() const;

    // The program's one set of listings.
    static FolderListings& Shared();

private:
    struct Stamp {
        std::uint64_t device = 0, inode = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Listing {
        std::string folder;
        Stamp stamp;
        // Sorted by the names folded to lower case, then by the names as they stand.
        std::vector<std::string> names;
    };

    // Drops the kept listing of the folder, if any (FLock held).
    void DropLocked(const std::string& folder);

    mutable std::mutex FLock;
    std::list<Listing> FKept;  // the most recently used first
    std::size_t FKeptNames = 0;
    std::uint64_t FListingsMade = 0;
};

}  // namespace platform
