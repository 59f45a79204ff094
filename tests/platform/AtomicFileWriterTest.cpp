#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/AtomicFileWriter.h"

namespace fs = std::filesystem;
using platform::AtomicFileWriter;

namespace {

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "atomic-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }
  // Names of the entries in the folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Fill(AtomicFileWriter& w, const std::string& text) {
  if (!w.Begin(text.size())) return false;
  if (!text.empty()) std::memcpy(w.Data(), text.data(), text.size());
  return true;
}

}  // namespace

TEST(AtomicFileWriter, CommitCreatesOrReplacesTheTargetAndLeavesNoTemporaryFile) {
  Folder dir;
  const std::string target = dir.File("out.dcm");
  // Filled through the mapping or written.
  for (const bool written : {false, true})
    for (const std::string& text : {std::string("first version"), std::string("second"), std::string()}) {
      AtomicFileWriter w(target);
      ASSERT_TRUE(written ? w.Write(text.data(), text.size()) : Fill(w, text)) << w.ErrorText();
      ASSERT_TRUE(w.Commit()) << w.ErrorText();
      EXPECT_EQ(Read(target), text) << written;
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.dcm"}) << written;
    }
}

TEST(AtomicFileWriter, TheTargetIsUntouchedUntilCommitAndAfterAnAbandonedWrite) {
  Folder dir;
  const std::string target = dir.File("keep.dcm");
  WriteText(target, "old content");
  {
    AtomicFileWriter w(target);
    ASSERT_TRUE(Fill(w, "new content that is longer"));
    EXPECT_EQ(Read(target), "old content");
    EXPECT_EQ(dir.Entries().size(), 2u);  // the temporary file sits beside the target
  }  // destroyed without Commit
  EXPECT_EQ(Read(target), "old content");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.dcm"});

  AtomicFileWriter w(target);
  ASSERT_TRUE(Fill(w, "x"));
  w.Abandon();
  EXPECT_FALSE(w.Commit());
  EXPECT_EQ(Read(target), "old content");
}

TEST(AtomicFileWriter, AReplacedFileKeepsItsPermissions) {
  Folder dir;
  const std::string target = dir.File("mode.dcm");
  WriteText(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  AtomicFileWriter w(target);
  ASSERT_TRUE(Fill(w, "new"));
  ASSERT_TRUE(w.Commit());
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFileWriter, FailuresGiveAReasonAndLeaveNothingBehind) {
  Folder dir;
  {
    AtomicFileWriter w(dir.File("no-such-folder/out.dcm"));
    EXPECT_FALSE(w.Begin(10));
    EXPECT_FALSE(w.ErrorText().empty());
  }
  {
    AtomicFileWriter w(dir.File("no-such-folder/out.dcm"));
    EXPECT_FALSE(w.Write("bytes", 5));
    EXPECT_FALSE(w.ErrorText().empty());
    EXPECT_FALSE(w.Commit());
  }
  {
    AtomicFileWriter w("");
    EXPECT_FALSE(w.Begin(10));
    EXPECT_FALSE(w.ErrorText().empty());
  }
  {
    // A folder in the target's place: the rename fails at commit.
    fs::create_directory(dir.File("taken"));
    WriteText(dir.File("taken/inner"), "x");
    AtomicFileWriter w(dir.File("taken"));
    ASSERT_TRUE(Fill(w, "bytes"));
    EXPECT_FALSE(w.Commit());
    EXPECT_FALSE(w.ErrorText().empty());
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken"});
  EXPECT_TRUE(fs::is_directory(dir.File("taken")));
}

namespace {

// Lowers the soft file-size limit (ulimit -f) for its life.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  bool Ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

}  // namespace

TEST(AtomicFileWriter, AWriteOverTheFileSizeLimitFailsWithItsReasonAndKeepsTheOldFile) {
  Folder dir;
  const std::string target = dir.File("limited.dcm");
  WriteText(target, "old contents");
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Ok());
    AtomicFileWriter w(target);
    // Without the signal ignored, SIGXFSZ would end the test program here.
    EXPECT_FALSE(w.Begin(1 << 20));
    EXPECT_NE(w.ErrorText().find(std::strerror(EFBIG)), std::string::npos) << w.ErrorText();
    EXPECT_FALSE(w.Commit());
  }
  EXPECT_EQ(Read(target), "old contents");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"limited.dcm"});
}
