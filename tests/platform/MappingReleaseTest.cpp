// Tests of copies out of a watched file mapping: the bytes arrive whole, and
// the source pages the copy covered leave the process.
#include "platform/MappingRelease.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/MappedFile.h"

namespace fs = std::filesystem;
using platform::CopyFromMapping;
using platform::MappedFile;
using platform::MappingRelease;

namespace {

std::vector<unsigned char> Pattern(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 12));
  return bytes;
}

class File {
 public:
  explicit File(const std::vector<unsigned char>& bytes) {
    std::string pattern = (fs::temp_directory_path() / "release-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    path_ = folder_ + "/data";
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~File() { fs::remove_all(folder_); }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_, path_;
};

// Resident KiB of the mapping that starts at `start` (from /proc/self/smaps).
long ResidentKiB(const void* start) {
  std::ifstream smaps("/proc/self/smaps");
  char head[32];
  std::snprintf(head, sizeof head, "%lx-", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(start)));
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(head, 0) == 0) inside = true;
    else if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
  }
  return -1;
}

}  // namespace

TEST(MappingRelease, LargeCopiesArriveWholeAndDropTheirSourcePages) {
  const std::size_t size = std::size_t{24} << 20;
  const auto bytes = Pattern(size);
  File file(bytes);
  MappedFile mapped;
  ASSERT_TRUE(mapped.Open(file.Path()));
  ASSERT_TRUE(mapped.IsMapped());
  // Every page resident first.
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; i += 4096) sum += mapped.Data()[i];
  EXPECT_GT(sum, 0u);
  ASSERT_GE(ResidentKiB(mapped.Data()), static_cast<long>(size / 1024));

  std::vector<unsigned char> out(size - 1000);
  {
    MappingRelease release;
    release.Watch(mapped);
    // An odd start and length: the pages at the ends hold bytes outside the copy.
    CopyFromMapping(out.data(), mapped.Data() + 500, out.size());
  }
  EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 500));
  EXPECT_LT(ResidentKiB(mapped.Data()), 64);
  // Bytes outside the copy and dropped pages read again from the file.
  EXPECT_TRUE(std::equal(mapped.Data(), mapped.Data() + size, bytes.begin()));
}

TEST(MappingRelease, CopiesOutsideAWatchAreLeftAlone) {
  const std::size_t size = std::size_t{4} << 20;
  const auto bytes = Pattern(size);
  File file(bytes);
  MappedFile mapped;
  ASSERT_TRUE(mapped.Open(file.Path()));
  std::vector<unsigned char> out(size);
  struct Case {
    const char* what;
    bool watch;
    const unsigned char* source;
  };
  // A copy from memory that is not the watched mapping (the caller's own
  // buffer) must not be dropped: its bytes would be lost.
  std::vector<unsigned char> heap(bytes);
  const Case cases[] = {
      {"no watch", false, mapped.Data()},
      {"watched, but another buffer", true, heap.data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t i = 0; i < size; i += 4096) (void)*(volatile const unsigned char*)(mapped.Data() + i);
    MappingRelease release;
    if (c.watch) release.Watch(mapped);
    CopyFromMapping(out.data(), c.source, size);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(heap.begin(), heap.end(), bytes.begin()));
    if (!c.watch) {
      EXPECT_GE(ResidentKiB(mapped.Data()), static_cast<long>(size / 1024));
    }
  }
}
