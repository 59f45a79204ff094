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
// mountinfo text so that the real parser reads it.
struct FakeMounts {
  std::map<std::string, std::string> Mounted;  // device -> mount point
  std::vector<platform::MountEntry> Read() const {
    std::string text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    int id = 30;
    for (const auto& [device, point] : Mounted) {
      const std::string numbers = std::to_string(id) + " 22 11:" + std::to_string(id - 30);
      ++id;
      text += numbers + " / " + Escape(point) +
              " ro,nosuid,relatime shared:7 - iso9660 " + device + " ro,uid=1000\n";
    }
    return platform::ParseMountInfo(text);
  }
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
