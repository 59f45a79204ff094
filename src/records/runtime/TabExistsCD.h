#pragma once
// Watches the optical drives every 5000 ms for a mounted medium that holds
// "StatInfo.dat" and reports each change per drive through OnMediaChanged
// (present, root), the root being the mount point followed by "/".
//
// A medium is its mount: a drive whose mount point stays the same but whose
// mount is another one (a disc taken out and another put in between two
// polls) reports the old medium gone and then the new one present, as two
// polls would.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/OpticalDrives.h"
#include "platform/PlatformTimer.h"

class TabExistsCD {
public:
    static constexpr int kIntervalMs = 5000;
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
    void InitFlags();
    // The root ("/mount/point/") of a file-set medium in the drive, or
    // empty; `mountId` is its mount's id.
    std::string FileSetRoot(const std::string& device, const std::vector<platform::MountEntry>& table,
                            unsigned long& mountId) const;

    std::vector<std::string> FDrives;
    std::vector<std::uint8_t> FPresent;
    std::vector<std::string> FRoots;   // root reported for each present drive
    std::vector<unsigned long> FMountIds;  // and the id of its mount
    std::unique_ptr<platform::PlatformTimer> FTimer;
    MountTableSource FMountTable;
};
