#pragma once
// What medium the root of a folder or CD source holds, known by its image-
// record file "StatInfo.dat" (the exact name, else the name in any case): the
// SHA-256 of the file's bytes followed by its size (8 bytes, little-endian).
// The same disc mounted again, or a folder filled again with the same file
// set, is the same medium; another disc or another file set at the same
// place is another. A root without a readable record file holds no medium:
// the empty identity.
//
// The digest is kept with the status of the file it was taken from (device,
// inode, size, times of modification and change, and the mount it lies on):
// Current() reads the file again only when that status has changed, so that a
// check costs one status query of the file (a name lookup in the folder's
// listing when the file goes by another case of its name).

#include <cstddef>
#include <cstdint>
#include <string>

class TsgMediumIdentity {
public:
    static constexpr std::size_t kSize = 40;
    static constexpr const char* kRecordFile = "StatInfo.dat";

    // `root`: the folder, with a trailing "/".
    explicit TsgMediumIdentity(std::string root = std::string());

    void SetRoot(const std::string& root);
    const std::string& Root() const { return FRoot; }

    // The identity of what the root holds now (kSize bytes), or "" when it
    // holds no record file that can be read.
    std::string Current();

    // How often a record file was read and hashed.
    std::uint64_t Hashes() const { return FHashes; }

private:
    struct Status {
        std::uint64_t device = 0, inode = 0, size = 0, mount = 0;
        std::int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Status&) const = default;
    };
    // The record file's path and status; false when there is none.
    bool Look(std::string& path, Status& status) const;
    static bool StatusOf(const std::string& path, Status& status);
    // The identity of the file's bytes; "" when they cannot all be read.
    std::string Hash(const std::string& path, const Status& status);

    std::string FRoot;
    bool FKept = false;
    Status FKeptStatus;
    std::string FKeptIdentity;
    std::uint64_t FHashes = 0;
};
