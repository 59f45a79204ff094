// Writes a file so that it is replaced all at once or not at all: the bytes go
// to a temporary file in the target's folder, which is flushed to disk and then
// renamed over the target. Until Commit succeeds the target is untouched; an
// abandoned write removes its temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string target);
  // Abandons the write unless it was committed.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file with room for exactly `size` bytes (the disk
  // space is reserved, so filling it cannot fail) and maps it writable. The
  // bytes are zero until written. False, with a reason, on failure.
  bool Begin(std::uint64_t size);
  // Creates the temporary file and writes `size` bytes of `data` to it, in
  // place of Begin and filling the mapping (no page of the file is mapped).
  // False, with a reason, on failure.
  bool Write(const void* data, std::uint64_t size);
  // The `size` writable bytes of Begin (null for size 0 or before Begin).
  unsigned char* Data() const { return FData; }

  // Flushes the bytes to disk and renames the temporary file over the target.
  // False, with a reason, on failure; the target is then as it was before.
  bool Commit();
  // Removes the temporary file; the target is as it was before.
  void Abandon();

  // Removes the temporary files of writes of `target` that were never
  // finished: their process no longer runs (it was killed during the write),
  // or they were last changed more than a day ago. Only names of the form
  // this writer gives are taken. The names removed.
  static std::vector<std::string> RemoveAbandoned(const std::string& target);

  const std::string& Target() const { return FTarget; }
  const std::string& ErrorText() const { return FErrorText; }

 private:
  bool Fail(const char* what, int error);
  void Unmap();

  std::string FTarget;
  std::string FTemp;
  int FFd = -1;
  unsigned char* FData = nullptr;
  std::uint64_t FSize = 0;
  std::string FErrorText;
};

}  // namespace platform
