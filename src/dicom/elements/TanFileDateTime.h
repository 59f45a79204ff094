// A file's last-write date and time, and their order.
#pragma once

#include <cstdint>

namespace QVN_utility {

class TanFileDateTime {
 public:
  // Reads the last-write time of a readable regular file; a path that is null,
  // empty, missing, unreadable or not a regular file gives the zero time and
  // IsValid() false.
  explicit TanFileDateTime(const char* path);
  ~TanFileDateTime() = default;

  // True when this time is strictly earlier than the other: years, months,
  // days, hours, minutes and two-second counts compared in that order. Valid
  // flags are not consulted, so an unread (zero) time is earlier than any file's.
  bool IsEarlierThan(const TanFileDateTime& other) const;

  bool IsValid() const { return FValid; }
  // The time in the DOS (FAT) encoding, local time: bits 0-4 two-second count,
  // 5-10 minutes, 11-15 hours, 16-20 day, 21-24 month, 25-31 years since 1980.
  std::uint32_t DosTime() const { return FTime; }

 private:
  std::uint32_t FTime = 0;
  bool FValid = false;
};

}  // namespace QVN_utility
