#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/OpticalDrives.h"
#include "records/FakeClock.h"
#include "records/runtime/TabExistsCD.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder holding the mount points, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "existscd-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string Path;
};

std::string Escape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ') out += "\\040";
    else if (c == '\\') out += "\\134";
    else out += c;
  }
  return out;
}

// A mount table that the test changes between polls, given to the watcher as
// mountinfo text so that the real parser reads it. Each mount keeps its id
// while it stays; a device mounted again (Remount, or taken out and put back
// between two polls) gets a new one, as the kernel gives.
struct FakeMounts {
  std::map<std::string, std::string> Mounted;  // device -> mount point
  // The mount of the device at its point is another one from now on.
  void Remount(const std::string& device) { Ids.erase(device); }
  std::vector<platform::MountEntry> Read() {
    std::string text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    for (auto it = Ids.begin(); it != Ids.end();)
      it = Mounted.count(it->first) && Mounted.at(it->first) == it->second.first ? std::next(it) : Ids.erase(it);
    int minor = 0;
    for (const auto& [device, point] : Mounted) {
      auto [it, added] = Ids.try_emplace(device, point, NextId);
      if (added) ++NextId;
      const std::string numbers = std::to_string(it->second.second) + " 22 11:" + std::to_string(minor++);
      text += numbers + " / " + Escape(point) +
              " ro,nosuid,relatime shared:7 - iso9660 " + device + " ro,uid=1000\n";
    }
    return platform::ParseMountInfo(text);
  }
  std::map<std::string, std::pair<std::string, int>> Ids;  // device -> (mount point, mount id)
  int NextId = 30;
};

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

using Events = std::vector<std::pair<bool, std::string>>;

struct Watch {
  explicit Watch(std::vector<std::string> drives) {
    Watcher = std::make_unique<TabExistsCD>(Clock.NewTimer(&Timer), std::move(drives),
                                            [this] { return Mounts.Read(); });
    Watcher->OnMediaChanged = [this](bool present, const std::string& root) { Seen.emplace_back(present, root); };
  }
  Events Poll() {
    Seen.clear();
    Clock.Advance(5000);
    return Seen;
  }
  FakeClock Clock;
  FakeClock::Timer* Timer = nullptr;
  FakeMounts Mounts;
  std::unique_ptr<TabExistsCD> Watcher;
  Events Seen;
};

TEST(TabExistsCD, ReportsMediaWithImageRecordFile) {
  TempFolder temp;
  const std::string dev0 = temp.Path + "/dev/sr0", dev1 = temp.Path + "/dev/sr1", dev2 = temp.Path + "/dev/sr2";
  const std::string cd = temp.Path + "/media/user/PATIENT CD 1";  // a blank in the mount point
  const std::string plain = temp.Path + "/media/user/MUSIC";
  fs::create_directories(cd);
  fs::create_directories(plain);
  Touch(cd + "/StatInfo.dat");
  Touch(plain + "/track01.cda");

  Watch w({dev0, dev1, dev2});
  EXPECT_EQ(w.Timer->Interval(), 5000);
  EXPECT_FALSE(w.Timer->IsSingleShot());
  w.Mounts.Mounted = {{dev0, cd}, {dev1, plain}};

  // Created stopped: nothing is polled before Start.
  w.Clock.Advance(20000);
  EXPECT_TRUE(w.Seen.empty());

  w.Watcher->Start();
  EXPECT_EQ(w.Poll(), (Events{{true, cd + "/"}}));
  EXPECT_EQ(w.Poll(), Events{});  // no change, no report

  // Removed: reported gone with the root it had.
  w.Mounts.Mounted.erase(dev0);
  EXPECT_EQ(w.Poll(), (Events{{false, cd + "/"}}));
  EXPECT_EQ(w.Poll(), Events{});

  // The medium without the file gains one in another case of letters.
  Touch(plain + "/STATINFO.DAT");
  EXPECT_EQ(w.Poll(), (Events{{true, plain + "/"}}));

  // Inserted again, mounted elsewhere: both changes of the drive.
  const std::string other = temp.Path + "/mnt/cdrom";
  fs::create_directories(other);
  Touch(other + "/StatInfo.dat");
  w.Mounts.Mounted[dev0] = cd;
  EXPECT_EQ(w.Poll(), (Events{{true, cd + "/"}}));
  w.Mounts.Mounted[dev0] = other;
  EXPECT_EQ(w.Poll(), (Events{{false, cd + "/"}, {true, other + "/"}}));

  // Still mounted but the file is gone (a damaged or different medium).
  fs::remove(other + "/StatInfo.dat");
  EXPECT_EQ(w.Poll(), (Events{{false, other + "/"}}));

  // Stopped, it no longer polls.
  w.Watcher->Stop();
  w.Mounts.Mounted.clear();
  EXPECT_EQ(w.Poll(), Events{});
  w.Watcher->Start();
  EXPECT_EQ(w.Poll(), (Events{{false, plain + "/"}}));
}

// A disc swapped for another between two polls, mounted at the same place:
// the old one is reported gone and the new one present in that one poll.
// A medium mounted again at another place is reported the same way; one that
// stays mounted is not reported again.
TEST(TabExistsCD, ADiscSwappedWithinOnePollIsReportedGoneThenPresent) {
  TempFolder temp;
  const std::string dev0 = temp.Path + "/dev/sr0", dev1 = temp.Path + "/dev/sr1";
  const std::string fixed = temp.Path + "/media/cdrom0", other = temp.Path + "/media/cdrom1";
  fs::create_directories(fixed);
  fs::create_directories(other);
  Touch(fixed + "/StatInfo.dat");
  Touch(other + "/StatInfo.dat");
  Watch w({dev0, dev1});
  w.Mounts.Mounted = {{dev0, fixed}, {dev1, other}};
  w.Watcher->Start();
  EXPECT_EQ(w.Poll(), (Events{{true, fixed + "/"}, {true, other + "/"}}));
  EXPECT_EQ(w.Poll(), Events{});

  struct Case {
    const char* what;
    int swaps;  // polls that each see a swap
  } cases[] = {{"one swap", 1}, {"two swaps in a row", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.swaps; ++i) {
      w.Mounts.Remount(dev0);
      EXPECT_EQ(w.Poll(), (Events{{false, fixed + "/"}, {true, fixed + "/"}}));
    }
    EXPECT_EQ(w.Poll(), Events{}) << "the new mount is the one seen now";
  }
  // The other drive's mount stayed: it was never reported again.
  w.Mounts.Remount(dev1);
  EXPECT_EQ(w.Poll(), (Events{{false, other + "/"}, {true, other + "/"}}));
}

// Writes `bytes` as a new file at `path` (another inode), as a disc put in
// the drive brings its own files.
void WriteNew(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".new";
  std::ofstream(fresh, std::ios::binary) << bytes;
  fs::rename(fresh, path);
}

// A disc swapped for another within one poll whose mount keeps its id (the
// kernel gives a new mount the id just freed): the drive is told apart by
// what the disc holds, its image-record file and its DICOMDIR. Another disc
// is reported gone, then present, in that one poll; the same disc, or the
// same bytes brought again, is not reported.
TEST(TabExistsCD, ADiscSwappedUnderTheSameMountIdIsToldApartByWhatItHolds) {
  TempFolder temp;
  const std::string dev0 = temp.Path + "/dev/sr0", dev1 = temp.Path + "/dev/sr1";
  const std::string point = temp.Path + "/media/cdrom0", other = temp.Path + "/media/cdrom1";
  fs::create_directories(point);
  fs::create_directories(other);
  WriteNew(point + "/StatInfo.dat", "records of disc A");
  WriteNew(point + "/DICOMDIR", "directory of disc A");
  Touch(other + "/StatInfo.dat");
  Watch w({dev0, dev1});
  w.Mounts.Mounted = {{dev0, point}, {dev1, other}};
  w.Watcher->Start();
  EXPECT_EQ(w.Poll(), (Events{{true, point + "/"}, {true, other + "/"}}));
  const int mountId = w.Mounts.Ids.at(dev0).second;

  const Events swapped{{false, point + "/"}, {true, point + "/"}};
  struct Case {
    const char* what;
    const char* records;    // the record file's bytes; null: the disc left as it is; "": 8 GiB, sparse
    const char* directory;  // the DICOMDIR's bytes; null: none
    const char* recordName;
    const char* directoryName;
    bool another;  // another disc
  } cases[] = {
      {"the same disc, nothing changed", nullptr, nullptr, "", "", false},
      {"another record file", "records of disc B", "directory of disc A", "StatInfo.dat", "DICOMDIR", true},
      {"the same bytes in new files", "records of disc B", "directory of disc A", "StatInfo.dat", "DICOMDIR", false},
      {"the same record file, another DICOMDIR", "records of disc B", "directory of disc B", "StatInfo.dat",
       "DICOMDIR", true},
      {"the same bytes, the names in another case", "records of disc B", "directory of disc B", "statinfo.dat",
       "dicomdir", false},
      {"another disc, the names in another case", "records of disc D", "directory of disc D", "STATINFO.DAT",
       "dicomdir", true},
      {"a disc without a DICOMDIR", "records of disc C", nullptr, "StatInfo.dat", "", true},
      {"a record file of 8 GiB, sparse", "", "directory of disc A", "StatInfo.dat", "DICOMDIR", true},
      {"the same disc, a poll later", nullptr, nullptr, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.records) {
      for (const auto& e : fs::directory_iterator(point)) fs::remove(e.path());
      const std::string records = point + "/" + c.recordName;
      WriteNew(records, c.records);
      if (!*c.records) fs::resize_file(records, std::uintmax_t{8} << 30);
      if (c.directory) WriteNew(point + "/" + c.directoryName, c.directory);
    }
    EXPECT_EQ(w.Poll(), c.another ? swapped : Events{});
    EXPECT_EQ(w.Mounts.Ids.at(dev0).second, mountId) << "the mount is the same one throughout";
    EXPECT_EQ(w.Poll(), Events{}) << "the disc now in the drive is reported once";
  }
}

TEST(TabExistsCD, FolderNamedStatInfoIsNoMediumAndRootMountWorks) {
  TempFolder temp;
  const std::string dev0 = temp.Path + "/dev/sr0";
  const std::string point = temp.Path + "/odd";
  fs::create_directories(point + "/StatInfo.dat");  // a folder, not the file
  Watch w({dev0});
  w.Mounts.Mounted = {{dev0, point}};
  w.Watcher->Start();
  EXPECT_EQ(w.Poll(), Events{});
  // A mount point given with its own trailing "/" keeps a single one.
  fs::remove(point + "/StatInfo.dat");
  Touch(point + "/StatInfo.dat");
  w.Mounts.Mounted = {{dev0, point + "/"}};
  EXPECT_EQ(w.Poll(), (Events{{true, point + "/"}}));
}

TEST(TabExistsCD, NoDrivesAndNoHandler) {
  Watch none({});
  none.Watcher->Start();
  EXPECT_EQ(none.Poll(), Events{});

  TempFolder temp;
  const std::string dev0 = temp.Path + "/dev/sr0";
  Touch(temp.Path + "/StatInfo.dat");
  Watch quiet({dev0});
  quiet.Watcher->OnMediaChanged = nullptr;
  quiet.Mounts.Mounted = {{dev0, temp.Path}};
  quiet.Watcher->Start();
  quiet.Poll();  // no handler: the change is kept but not reported
  quiet.Watcher->OnMediaChanged = [&](bool present, const std::string& root) {
    quiet.Seen.emplace_back(present, root);
  };
  quiet.Mounts.Mounted.clear();
  EXPECT_EQ(quiet.Poll(), (Events{{false, temp.Path + "/"}}));
}

}  // namespace
