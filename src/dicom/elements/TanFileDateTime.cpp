#include "dicom/elements/TanFileDateTime.h"

#include <cstdio>
#include <string>

#include "platform/FileSystem.h"

namespace QVN_utility {

TanFileDateTime::TanFileDateTime(const char* path) {
  if (!path || !*path) return;
  const std::string name(path);
  // Only a regular file counts (as on Windows, opening a
  // directory for reading fails; on Linux fopen would accept it).
  if (!platform::FileSize(name)) return;
  std::FILE* f = std::fopen(path, "r");
  if (!f) return;
  const auto modified = platform::FileModificationTime(name);
  std::fclose(f);
  if (!modified) return;
  FTime = platform::ToDosDateTime(*modified);
  FValid = true;
}

bool TanFileDateTime::IsEarlierThan(const TanFileDateTime& other) const {
  // The fields stand from the most significant (years, top bits) to the least
  // (two-second count, bottom bits), so comparing the whole numbers unsigned
  // compares the fields in year, month, day, hour, minute, second order.
  return FTime < other.FTime;
}

}  // namespace QVN_utility
