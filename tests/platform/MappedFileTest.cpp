/*
 * Checks read-only access to a file's bytes through a mapping, for whole files, limited openings,
 * empty files and failures. The tests write known bytes into a temporary folder, open them with
 * MappedFile and compare what Data and Size expose with what was written. One object can be opened
 * repeatedly, and each opening replaces what the previous one held. Size is the number of bytes
 * mapped, while FileSize is the length of the file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/MappedFile.h"

namespace fs = std::filesystem;
using platform::MappedFile;

namespace {

// Owns a fresh temporary folder and removes it with its content, so it has to be declared before
// whatever uses its files.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "mapped-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The values run 3, 10, 17 and so on, wrapping at 256, so neighbouring bytes differ and a small
// shift would show.
std::vector<unsigned char> Pattern(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  return bytes;
}

// The stream is a temporary that closes at the end of the statement, so the content is written out
// before the caller opens the file.
void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Copies the bytes, so the result stays valid after the mapping is closed. With no bytes it gives
// an empty vector.
std::vector<unsigned char> Bytes(const MappedFile& f) { return {f.Data(), f.Data() + f.Size()}; }

}  // namespace

TEST(MappedFile, MapsTheWholeFileOrItsFirstBytes) {
  Folder dir;
  const auto content = Pattern(300000);
  Write(dir.File("a"), content);
  struct Case {
    std::uint64_t limit;
    // The smaller of limit and file length: 102400 of 300000 bytes gives 102400, while a limit of
    // 1 GiB gives 300000.
    std::uint64_t expected;
  } cases[] = {{MappedFile::kWholeFile, 300000}, {102400, 102400}, {300000, 300000}, {1u << 30, 300000}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    MappedFile f;
    ASSERT_TRUE(f.Open(dir.File("a"), c.limit)) << f.ErrorText();
    EXPECT_EQ(f.Size(), c.expected);
    EXPECT_EQ(f.FileSize(), 300000u);
    EXPECT_EQ(Bytes(f), std::vector<unsigned char>(content.begin(), content.begin() + c.expected));
  }
}

TEST(MappedFile, EmptyFileOpensWithNoBytes) {
  Folder dir;
  Write(dir.File("empty"), {});
  MappedFile f;
  ASSERT_TRUE(f.Open(dir.File("empty")));
  EXPECT_EQ(f.Size(), 0u);
  // mmap refuses a length of zero, so an empty file succeeds with a null pointer. Callers must go
  // by the result of Open, not by Data.
  EXPECT_EQ(f.Data(), nullptr);
}

TEST(MappedFile, FailuresGiveAReasonAndNoBytes) {
  Folder dir;
  // Linux lets a folder be opened for reading, so that case has to be refused at a later step than
  // the missing file.
  for (const std::string& path : {dir.File("missing"), dir.Path(), std::string()}) {
    SCOPED_TRACE(path);
    MappedFile f;
    EXPECT_FALSE(f.Open(path));
    EXPECT_FALSE(f.ErrorText().empty());
    EXPECT_EQ(f.Data(), nullptr);
    EXPECT_EQ(f.Size(), 0u);
  }
}

TEST(MappedFile, BytesOutliveTheFileAndAreReleasedByReopening) {
  Folder dir;
  const auto first = Pattern(5000);
  Write(dir.File("a"), first);
  Write(dir.File("b"), {1, 2, 3});
  MappedFile f;
  ASSERT_TRUE(f.Open(dir.File("a")));
  // Removes only the name; the mapped content stays readable until the mapping itself is released.
  fs::remove(dir.File("a"));
  EXPECT_EQ(Bytes(f), first);
  ASSERT_TRUE(f.Open(dir.File("b")));
  EXPECT_EQ(Bytes(f), (std::vector<unsigned char>{1, 2, 3}));
  EXPECT_FALSE(f.Open(dir.File("a")));  // a failed open leaves nothing behind
  EXPECT_EQ(f.Data(), nullptr);
  f.Close();
  // Closing again, here after a failed open too, must do no harm.
  f.Close();
}

TEST(MappedFile, SizesBeyondFourGibibytesAreExact) {
  Folder dir;
  const std::string path = dir.File("sparse");
  // Cut to 32 bits this length would be 1073741841, that is 1 GiB + 17, so a narrowed size would
  // be caught.
  const std::uint64_t size = (5ull << 30) + 17;  // 5 GiB + 17, no blocks allocated
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // The outcome is kept in a variable so that the descriptor is closed before the assertion can
  // leave the test.
  const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::pwrite(fd, "DICM", 4, 128) == 4;
  ::close(fd);
  ASSERT_TRUE(sized) << "the temporary folder cannot hold a sparse 5 GiB file";
  MappedFile f;
  ASSERT_TRUE(f.Open(path, 102400)) << f.ErrorText();
  EXPECT_EQ(f.FileSize(), size);
  EXPECT_EQ(f.Size(), 102400u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Data()) + 128, 4), "DICM");
}
