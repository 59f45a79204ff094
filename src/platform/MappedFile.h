// Read-only access to the bytes of a file: the whole file or its first N bytes,
// mapped into memory (or read, where the file cannot be mapped). Sizes are 64-bit.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class MappedFile {
 public:
  static constexpr std::uint64_t kWholeFile = ~std::uint64_t{0};

  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens a regular file and makes at most `limit` bytes from its start
  // available at Data(). An empty file opens with no bytes (Data() null).
  // False, with a reason in ErrorText(), when the file cannot be opened or read.
  // Opening again releases what the object held before.
  bool Open(const std::string& path, std::uint64_t limit = kWholeFile) { return Load(path, limit, nullptr); }

  // The same for a file already open as `fd` (kept open: the caller's), for
  // a file opened by a road of the caller's own (beneath a folder, say).
  bool OpenDescriptor(int fd, std::uint64_t limit = kWholeFile);

  // Reads at most `capacity` bytes from the start of a regular file into the
  // caller's buffer, which Data() then points to (the buffer must outlive the
  // use of Data()). Saves the allocation of Open for a small first part.
  bool OpenInto(const std::string& path, unsigned char* buffer, std::uint64_t capacity);

  // Releases the bytes; Data() is null afterwards.
  void Close();

  const unsigned char* Data() const { return FData; }
  // Bytes available at Data(): the smaller of the file size and the limit.
  std::uint64_t Size() const { return FSize; }
  // Size of the whole file when it was opened.
  std::uint64_t FileSize() const { return FFileSize; }
  const std::string& ErrorText() const { return FErrorText; }
  // True when Data() is a mapping of the file (not a copy or the caller's buffer).
  bool IsMapped() const { return FMapped; }

 private:
  bool Load(const std::string& path, std::uint64_t limit, unsigned char* buffer);
  bool LoadFrom(int fd, std::uint64_t limit, unsigned char* buffer);

  const unsigned char* FData = nullptr;
  std::uint64_t FSize = 0;
  std::uint64_t FFileSize = 0;
  bool FMapped = false;  // FData is a mapping
  bool FOwned = false;   // FData is a heap copy (neither: null or the caller's buffer)
  std::string FErrorText;
};

}  // namespace platform
