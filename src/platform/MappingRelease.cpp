#include "platform/MappingRelease.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/MappedFile.h"

namespace platform {

namespace {

// The innermost watch of this thread.
thread_local MappingRelease* t_current = nullptr;
thread_local const unsigned char* t_begin = nullptr;
thread_local const unsigned char* t_end = nullptr;

// Copies below this size are left alone: a system call would cost more than
// the few pages are worth.
constexpr std::size_t kReleaseMinimum = std::size_t{256} << 10;
// Copied between two releases.
constexpr std::size_t kSlice = std::size_t{8} << 20;

std::uintptr_t PageSize() {
  static const std::uintptr_t size = [] {
    const long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::uintptr_t>(n) : std::uintptr_t{4096};
  }();
  return size;
}

// Drops the whole pages inside [from, to) from the process.
void Release(const unsigned char* from, const unsigned char* to) {
  const std::uintptr_t page = PageSize();
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

void MappingRelease::Watch(const MappedFile& file) {
  if (FActive || !file.IsMapped() || !file.Data()) return;
  FBegin = file.Data();
  FEnd = file.Data() + file.Size();
  FOuter = t_current;
  t_current = this;
  t_begin = FBegin;
  t_end = FEnd;
  FActive = true;
}

MappingRelease::~MappingRelease() {
  if (!FActive) return;
  t_current = FOuter;
  t_begin = FOuter ? FOuter->FBegin : nullptr;
  t_end = FOuter ? FOuter->FEnd : nullptr;
}

void CopyFromMapping(void* destination, const void* source, std::size_t count) {
  const auto* from = static_cast<const unsigned char*>(source);
  auto* to = static_cast<unsigned char*>(destination);
  if (count < kReleaseMinimum || !t_current || from < t_begin || from > t_end ||
      count > static_cast<std::size_t>(t_end - from)) {
    if (count) std::memcpy(to, from, count);
    return;
  }
  while (count) {
    const std::size_t n = count < kSlice ? count : kSlice;
    std::memcpy(to, from, n);
    // The first and last pages may hold bytes of the neighbouring elements:
    // only pages wholly inside the copied range go.
    Release(from, from + n);
    from += n;
    to += n;
    count -= n;
  }
}

}  // namespace platform
