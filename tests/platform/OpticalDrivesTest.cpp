/*
 * Checks how optical drives are found and how their mount points are looked up. ParseMountInfo
 * turns text in the format of /proc/self/mountinfo into entries, and MountOf and MountPointOf
 * search those entries by device path. ListOpticalDevices takes the folders to scan as arguments,
 * so a test can build its own. Only one test reads the real machine, and it expects nothing that
 * depends on the hardware.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/OpticalDrives.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

TEST(OpticalDrives, ParseMountInfo) {
  // The optional fields before the lone dash vary in number: one, two and none in the first three
  // lines. The file system and source must therefore be found from the dash, not by a fixed
  // position. An escape takes exactly three octal digits, so "\0401" is a space followed by the
  // digit 1.
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
      "35 22 11:0 / /media/user/PATIENT\\040CD\\0401 ro,nosuid shared:7 master:2 - iso9660 /dev/sr0 ro\n"
      "36 22 11:1 / /mnt/tab\\011and\\134back ro - udf /dev/sr1 ro\n"
      "37 22 0:50 / /proc rw - proc proc rw\n"
      "garbage line\n"
      "38 22 11:2 / /mnt/nodash ro shared:1 iso9660 /dev/sr2 ro\n"
      "39 22 x:2 / /mnt/badnumbers ro - iso9660 /dev/sr2 ro\n"
      "40 22 11:3 / /mnt/last\\04 ro - iso9660 /dev/sr3 ro";  // no final line feed, short escape
  std::vector<MountEntry> table = ParseMountInfo(text);
  // Eight lines go in and three are dropped: the garbage, the one without a dash and the one whose
  // device number is not numeric. The entries keep their order, so index 4 is the line with mount
  // id 40.
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[0].MountPoint, "/");
  EXPECT_EQ(table[0].Source, "/dev/sda1");
  EXPECT_EQ(table[1].MountPoint, "/media/user/PATIENT CD 1");
  EXPECT_EQ(table[1].MountId, 35u);
  EXPECT_EQ(table[4].MountId, 40u);
  EXPECT_EQ(table[1].Major, 11u);
  EXPECT_EQ(table[1].Minor, 0u);
  EXPECT_EQ(table[1].FileSystem, "iso9660");
  EXPECT_EQ(table[1].Source, "/dev/sr0");
  EXPECT_EQ(table[2].MountPoint, "/mnt/tab\tand\\back");
  EXPECT_EQ(table[3].Source, "proc");
  // An escape with too few digits is kept as it stands.
  EXPECT_EQ(table[4].MountPoint, "/mnt/last\\04");

  EXPECT_EQ(MountPointOf("/dev/sr0", table), "/media/user/PATIENT CD 1");
  EXPECT_EQ(MountPointOf("/dev/sr1", table), "/mnt/tab\tand\\back");
  // A device that is not mounted gives an empty text, and MountOf gives null for it.
  EXPECT_EQ(MountPointOf("/dev/sr9", table), "");
  EXPECT_TRUE(ParseMountInfo("").empty());

  // Mounted twice: the later mount is the one seen.
  auto twice = ParseMountInfo(
      "35 22 11:0 / /media/a ro - iso9660 /dev/sr0 ro\n"
      "36 22 11:0 / /media/b ro - iso9660 /dev/sr0 ro\n");
  EXPECT_EQ(MountPointOf("/dev/sr0", twice), "/media/b");
  ASSERT_NE(MountOf("/dev/sr0", twice), nullptr);
  EXPECT_EQ(MountOf("/dev/sr0", twice)->MountId, 36u);
  EXPECT_EQ(MountOf("/dev/sr9", twice), nullptr);
  // A line whose mount id is no number is skipped.
  EXPECT_TRUE(ParseMountInfo("x5 22 11:0 / /media/a ro - iso9660 /dev/sr0 ro\n").empty());
}

TEST(OpticalDrives, ReadsTheLiveMountTable) {
  std::vector<MountEntry> table = ReadMountTable();
  bool root = false;
  for (const MountEntry& e : table) root = root || e.MountPoint == "/";
  EXPECT_TRUE(root);
  EXPECT_TRUE(ReadMountTable("/nonexistent/mountinfo").empty());
  // Whatever the machine has, every drive found is an sr device.
  for (const OpticalDrive& drive : ListOpticalDrives()) EXPECT_EQ(drive.Device.rfind("/dev/sr", 0), 0u);
}

TEST(OpticalDrives, ListsSrDevicesInNumberOrder) {
  std::string pattern = (fs::temp_directory_path() / "optical-XXXXXX").string();
  const std::string temp = mkdtemp(pattern.data());
  fs::create_directories(temp + "/sys/block");
  fs::create_directories(temp + "/dev");
  // Sorted as text, sr10 would come before sr2. The names srx and sr have no number and must be
  // left out.
  for (const char* name : {"sr10", "sr2", "sda", "loop0", "sr0", "srx", "sr"}) {
    fs::create_directory(temp + "/sys/block/" + name);
  }
  for (const char* name : {"sr0", "sr1", "sr-1", "sda1", "tty"}) std::ofstream(temp + "/dev/" + name);
  // The result joins both folders: sr0 is in both but listed once, sr1 is only in dev, and sr2 and
  // sr10 are only in sys/block yet are given as paths under dev.
  EXPECT_EQ(ListOpticalDevices(temp + "/sys/block", temp + "/dev"),
            (std::vector<std::string>{temp + "/dev/sr0", temp + "/dev/sr1", temp + "/dev/sr2", temp + "/dev/sr10"}));
  EXPECT_TRUE(ListOpticalDevices(temp + "/none", temp + "/none").empty());
  fs::remove_all(temp);
}

}  // namespace
