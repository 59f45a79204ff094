/*
 * Checks a log file that several writers append to, each holding a lock on it while it is open.
 * Open is given a moment until which it may wait, and answers Opened, Busy or CannotOpen. The
 * tests let two LockedAppendFile objects compete for one path, then compare the whole file content
 * to see whose writes arrived. The fixture gives each test its own temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/LockedAppendFile.h"

namespace fs = std::filesystem;
using platform::LockedAppendFile;
using namespace std::chrono_literals;

namespace {

// Binary mode keeps the carriage returns, so line ends are compared exactly. A file that cannot be
// opened reads as an empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class LockedAppendFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lockedappend-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string and not a literal.
    Folder = mkdtemp(pattern.data());
    Path = Folder + "/shared.log";
  }
  void TearDown() override { fs::remove_all(Folder); }
  std::string Folder, Path;
};

TEST_F(LockedAppendFileTest, AppendsCreatesAndWaitsForTheLock) {
  LockedAppendFile first;
  // The deadline has already come, yet a free lock is still taken.
  ASSERT_EQ(first.Open(Path, LockedAppendFile::Clock::now(), 1ms), LockedAppendFile::OpenResult::Opened);
  EXPECT_EQ(first.Size(), 0);
  EXPECT_TRUE(first.Write("one\r\n"));
  EXPECT_EQ(first.Size(), 5);

  // A second open description conflicts, also within one process.
  LockedAppendFile second;
  // The first object still holds the lock, so the wait of 50 ms runs out. The refused write must
  // leave no trace, which the content check further down confirms.
  EXPECT_EQ(second.Open(Path, LockedAppendFile::Clock::now() + 50ms, 10ms), LockedAppendFile::OpenResult::Busy);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_FALSE(second.Write("lost"));
  first.Close();
  ASSERT_EQ(second.Open(Path, LockedAppendFile::Clock::now(), 10ms), LockedAppendFile::OpenResult::Opened);
  EXPECT_TRUE(second.Write("two\r\n"));
  second.Close();
  EXPECT_EQ(ReadFile(Path), "one\r\ntwo\r\n");

  // A missing folder is told apart from a held lock: the answer is CannotOpen, not Busy.
  EXPECT_EQ(second.Open(Folder + "/missing/x.log", LockedAppendFile::Clock::now(), 1ms),
            LockedAppendFile::OpenResult::CannotOpen);
  EXPECT_TRUE(platform::AppendToFile(Path, "three\r\n"));
  EXPECT_FALSE(platform::AppendToFile(Folder + "/missing/x.log", "x"));
  EXPECT_EQ(ReadFile(Path), "one\r\ntwo\r\nthree\r\n");
}

// The holder renames the file away before letting go: a writer that was
// waiting on it writes into the file the path names now.
TEST_F(LockedAppendFileTest, WaiterFollowsThePathAfterARename) {
  LockedAppendFile holder;
  ASSERT_EQ(holder.Open(Path, LockedAppendFile::Clock::now(), 1ms), LockedAppendFile::OpenResult::Opened);
  LockedAppendFile::OpenResult waited{};
  std::string written;
  std::thread waiter([&] {
    LockedAppendFile file;
    // The long deadline keeps a slow machine from turning this into Busy.
    waited = file.Open(Path, LockedAppendFile::Clock::now() + 20s, 5ms);
    if (waited == LockedAppendFile::OpenResult::Opened) file.Write("after\r\n");
  });
  std::this_thread::sleep_for(100ms);  // lets the waiter reach the lock (either way the result is the same)
  // Renaming changes the name only. The holder's open file and its lock stay with the old content,
  // so its next write lands in the ".old" file.
  ASSERT_EQ(std::rename(Path.c_str(), (Path + ".old").c_str()), 0);
  EXPECT_TRUE(holder.Write("before\r\n"));
  holder.Close();
  waiter.join();
  EXPECT_EQ(waited, LockedAppendFile::OpenResult::Opened);
  EXPECT_EQ(ReadFile(Path + ".old"), "before\r\n");
  // If the waiter had already opened the renamed file, it must notice that the path no longer
  // leads there and open the path again, which creates a new file.
  EXPECT_EQ(ReadFile(Path), "after\r\n");
}

}  // namespace
