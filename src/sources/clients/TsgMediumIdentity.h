#pragma once
// What medium the root of a folder or CD source holds, known by its image-
// record file "StatInfo.dat" and its "DICOMDIR" (each by the exact name, else
// the name in any case): the SHA-256 of the record file's bytes followed by
// the DICOMDIR's (none when the root holds no DICOMDIR), then the record
// file's size (8 bytes, little-endian). The record file alone may be the same
// byte for byte on two discs of one layout; the DICOMDIR names the patient
// and the instances. The same disc mounted again, or a folder filled again
// with the same file set, is the same medium; another disc or another file
// set at the same place is another. A root without a readable record file
// holds no medium: the empty identity.
//
// The digest is kept with the status of the files it was taken from (device,
// inode, size, times of modification and change, and the mount they lie on):
// Current() reads the files again only when a status has changed, so that a
// check costs a status query of each file (a name lookup in the folder's
// listing when a file goes by another case of its name).

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class Sha256;
}

class TsgMediumIdentity {
public:
    static constexpr std::size_t kSize = 40;
    static constexpr const char* kRecordFile = "StatInfo.dat";
    static constexpr const char* kDirectoryFile = "DICOMDIR";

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
    // A file of the root as it stands: its path and status (none: not there).
    struct Seen {
        bool found = false;
        std::string path;
        Status status;
        bool operator==(const Seen& other) const
        {
            return found == other.found && (!found || status == other.status);
        }
    };
    // The file `name` of the root; false when it cannot be looked at (not
    // there is `found` false and true returned).
    bool Look(const char* name, Seen& seen) const;
    static bool StatusOf(const std::string& path, Status& status);
    // Adds the file's bytes to the digest; false when they cannot all be read.
    static bool Add(platform::Sha256& digest, const Seen& seen);
    // The identity of the files' bytes; "" when they cannot all be read.
    std::string Hash(const Seen& records, const Seen& directory);

    std::string FRoot;
    bool FKept = false;
    Seen FKeptRecords, FKeptDirectory;
    std::string FKeptIdentity;
    std::uint64_t FHashes = 0;
};
