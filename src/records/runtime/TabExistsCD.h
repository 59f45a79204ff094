#pragma once
// Watches the optical drives every 5000 ms for a mounted medium that holds
// "StatInfo.dat" and reports each change per drive through OnMediaChanged
// (present, root), the root being the mount point followed by "/".
//
// A drive whose disc was taken out and another put in between two polls
// reports the old medium gone and then the new one present, as two polls
// would. The discs are told apart by their mounts and by what they hold:
// the kernel may give the new disc's mount the id and the device number the
// old one had. Each poll looks at the status (device, inode, size, times of
// modification and change) of the disc's "StatInfo.dat" and "DICOMDIR"
// (each by the exact name, else the name in any case); when a status has
// changed, the two files' contents are known again by a digest of their
// sizes and at most kDigestBytes of each (the whole file, or its head and
// its tail), and another digest is another disc.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/OpticalDrives.h"
#include "platform/PlatformTimer.h"

class TabExistsCD {
public:
    static constexpr int kIntervalMs = 5000;
    // Bytes of each file that its digest reads at most.
    static constexpr std::uint64_t kDigestBytes = std::uint64_t{1} << 20;
    using MountTableSource = std::function<std::vector<platform::MountEntry>()>;

    // The drives of the machine, taken now, and its live mount table.
    explicit TabExistsCD(std::unique_ptr<platform::PlatformTimer> timer);
    // Given drive devices (such as "/dev/sr0") and mount table.
    TabExistsCD(std::unique_ptr<platform::PlatformTimer> timer, std::vector<std::string> drives,
                MountTableSource mountTable);
    ~TabExistsCD();
    TabExistsCD(const TabExistsCD&) = delete;
    TabExistsCD& operator=(const TabExistsCD&) = delete;

    void Start();
    void Stop();
    // One poll of every drive.
    void OnTimer();

    const std::vector<std::string>& Drives() const { return FDrives; }

    std::function<void(bool present, const std::string& root)> OnMediaChanged;

private:
    // A file of a disc as it stands (found false: none).
    struct FileStatus {
        bool found = false;
        std::string path;
        platform::FileStamp stamp;
        bool operator==(const FileStatus& other) const;
    };
    // What a disc holds: its record file and DICOMDIR, and their digest
    // (empty while it could not be taken). `settled`: the files had not
    // changed for a while when they were read, so that the same status
    // means the same bytes.
    struct Contents {
        FileStatus records, directory;
        std::string identity;
        bool settled = false;
    };
    // The record file and DICOMDIR under `root`.
    static Contents Look(const std::string& root);
    // Takes the digest of the files; false when they cannot be read or
    // changed meanwhile.
    static bool Identify(Contents& contents);

    void InitFlags();
    // The root ("/mount/point/") of the medium mounted from the drive, or
    // empty; `mountId` is its mount's id.
    static std::string MountRoot(const std::string& device, const std::vector<platform::MountEntry>& table,
                                 unsigned long& mountId);

    std::vector<std::string> FDrives;
    std::vector<std::uint8_t> FPresent;
    std::vector<std::string> FRoots;   // root reported for each present drive
    std::vector<unsigned long> FMountIds;  // and the id of its mount
    std::vector<Contents> FContents;       // and what its disc holds
    std::unique_ptr<platform::PlatformTimer> FTimer;
    MountTableSource FMountTable;
};
