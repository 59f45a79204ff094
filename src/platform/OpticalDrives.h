// Optical drives (CD/DVD) and where their media are mounted.
//
// The drives are the block devices named sr<N>: those listed in /sys/block
// and those present in /dev. Where a medium is mounted comes from the mount
// table of /proc/self/mountinfo. Both sources can be replaced for tests: the
// parsing functions take the folder or the table text explicitly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of a mountinfo table.
struct MountEntry {
  unsigned long MountId = 0;  // the mount's own id: a new one at each mount
  unsigned Major = 0;       // device numbers of the mounted file system
  unsigned Minor = 0;
  std::string MountPoint;   // unescaped ("\040" back to a blank)
  std::string FileSystem;   // file-system type, such as "iso9660"
  std::string Source;       // mount source, such as "/dev/sr0"
};

// Parses mountinfo text (the format of /proc/<pid>/mountinfo). Lines that do
// not have the expected fields are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Reads and parses a mountinfo file; an unreadable file gives an empty table.
std::vector<MountEntry> ReadMountTable(const std::string& path = "/proc/self/mountinfo");

// Device paths of the optical drives ("/dev/sr0", "/dev/sr1", ...), in the
// order of their numbers, each once: every sr<N> entry of `sysBlock` and every
// sr<N> device of `devFolder`, both given as folders.
std::vector<std::string> ListOpticalDevices(const std::string& sysBlock = "/sys/block",
                                            const std::string& devFolder = "/dev");

// Where the device is mounted in the table, or the empty text when it is not.
// An entry matches when its source is the device path or when its device
// numbers are those of the device node. When several entries match, the last
// one (the most recent mount) wins.
std::string MountPointOf(const std::string& device, const std::vector<MountEntry>& table);
// The entry MountPointOf takes the mount point from; null when none matches.
const MountEntry* MountOf(const std::string& device, const std::vector<MountEntry>& table);

struct OpticalDrive {
  std::string Device;      // "/dev/sr0"
  std::string MountPoint;  // empty when no medium is mounted
};

// The optical drives of the machine with their current mount points.
std::vector<OpticalDrive> ListOpticalDrives();

}  // namespace platform
