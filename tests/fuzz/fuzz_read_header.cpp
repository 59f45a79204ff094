// Reads the input as the header of a Part 10 file: meta group and data set up
// to the Pixel Data, within the header window, twice. From memory, where the
// heap held at once stays within a fixed multiple of the input's size; and
// from a file, through the two-step read of a file header (its first 16 KiB,
// then the whole window when the header goes on past them). Both reads must
// give the same message and the same elements. The first preamble byte
// chooses whether elements out of tag order are skipped.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzMemory.h"
#include "dicom/files/TanDicomFileObject.h"

namespace {

// One file per process, rewritten for each input.
const std::string& InputFile() {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/fuzz_read_header-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) __builtin_trap();
    ::close(fd);
    return pattern;
  }();
  return path;
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(InputFile().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == size;
}

std::vector<unsigned char> Encoded(const QVN_dicom::TanDDESet& set) {
  std::vector<unsigned char> out(set.ByteLength());
  if (!out.empty()) set.WriteElements(out.data());
  return out;
}

struct Cleanup {
  ~Cleanup() { ::unlink(InputFile().c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Cleanup cleanup;
  const bool skip = size > 0 && (data[0] & 1) != 0;
  const std::string& path = InputFile();

  QVN_dicom::TanDicomFileObject memory;
  std::string fromMemory;
  const std::size_t peak = fuzzmemory::Peak([&] { fromMemory = memory.ReadBytes(data, size, path, true, skip); });
  if (peak > fuzzmemory::ReadBound(size)) __builtin_trap();

  if (!WriteInput(data, size)) return 0;  // the file system refused: nothing to compare
  QVN_dicom::TanDicomFileObject file;
  const std::string fromFile = file.ReadHeader(path, skip);
  if (fromFile != fromMemory) __builtin_trap();
  if (file.FType != memory.FType) __builtin_trap();
  if (Encoded(file.FMeta) != Encoded(memory.FMeta) || Encoded(file.FData) != Encoded(memory.FData)) __builtin_trap();
  return 0;
}
