// Appending to a file that several writers (threads or programs) share, one
// record at a time: the file is opened with O_APPEND and held under an
// exclusive flock while the record is written. Waiting for the lock is
// bounded by a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class LockedAppendFile {
 public:
  using Clock = std::chrono::steady_clock;

  enum class OpenResult {
    Opened,       // open and locked
    CannotOpen,   // the file cannot be opened or created
    Busy,         // another writer held the lock until the deadline
  };

  LockedAppendFile() = default;
  ~LockedAppendFile();
  LockedAppendFile(const LockedAppendFile&) = delete;
  LockedAppendFile& operator=(const LockedAppendFile&) = delete;

  // Opens (creating when missing, mode 0644) and locks the file. While the
  // lock is held elsewhere it tries again, after waits growing from 1 ms to
  // `pause` (at most 10 ms), until `deadline`.
  // When the path has been replaced by another file while waiting (a writer
  // renamed it away), the new file is opened instead.
  OpenResult Open(const std::string& path, Clock::time_point deadline,
                  std::chrono::milliseconds pause);

  bool IsOpen() const { return FFd >= 0; }
  // Current size in bytes, or -1.
  std::int64_t Size() const;
  // Appends all bytes at the end of the file; false on any failure.
  bool Write(std::string_view bytes);
  // Unlocks and closes.
  void Close();

 private:
  int FFd = -1;
};

// Appends the bytes to the file with one O_APPEND write, creating the file
// (mode 0644) when missing; false when it cannot be opened or written.
bool AppendToFile(const std::string& path, std::string_view bytes);

}  // namespace platform
