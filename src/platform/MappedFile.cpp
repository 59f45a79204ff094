#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace platform {

namespace {

constexpr std::uint64_t kReadLimit = 64 * 1024;

std::string SystemText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Reads exactly `size` bytes from the start of the file; false on a short read.
bool ReadAll(int fd, unsigned char* out, std::uint64_t size, int& error) {
  std::uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, static_cast<std::size_t>(size - done), static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = EIO;  // the file became shorter while it was read
      return false;
    }
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

void MappedFile::Close() {
  if (FData) {
    if (FMapped) ::munmap(const_cast<unsigned char*>(FData), static_cast<std::size_t>(FSize));
    else if (FOwned) delete[] FData;
  }
  FData = nullptr;
  FSize = 0;
  FFileSize = 0;
  FMapped = false;
  FOwned = false;
}

bool MappedFile::OpenInto(const std::string& path, unsigned char* buffer, std::uint64_t capacity) {
  if (!buffer) capacity = 0;
  return Load(path, capacity, buffer);
}

bool MappedFile::OpenDescriptor(int fd, std::uint64_t limit) {
  Close();
  FErrorText.clear();
  return LoadFrom(fd, limit, nullptr);
}

bool MappedFile::Load(const std::string& path, std::uint64_t limit, unsigned char* buffer) {
  Close();
  FErrorText.clear();
  int fd;
  // Without O_NONBLOCK the open of a named pipe waits for a writer; the
  // file type is checked right after.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FErrorText = SystemText("open", errno);
    return false;
  }
  const bool loaded = LoadFrom(fd, limit, buffer);
  ::close(fd);  // a mapping stays valid without the descriptor
  return loaded;
}

bool MappedFile::LoadFrom(int fd, std::uint64_t limit, unsigned char* buffer) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    FErrorText = SystemText("fstat", errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    FErrorText = "not a regular file";
    return false;
  }
  FFileSize = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t size = FFileSize < limit ? FFileSize : limit;
  if (size > std::numeric_limits<std::size_t>::max()) {
    FErrorText = "file too large for the address space";
    FFileSize = 0;
    return false;
  }
  if (size == 0) return true;
  // A few pages are read faster than they are mapped and unmapped.
  void* view = buffer || size <= kReadLimit
                   ? MAP_FAILED
                   : ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (view != MAP_FAILED) {
    FData = static_cast<const unsigned char*>(view);
    FMapped = true;
  } else {
    // Small parts, and files that cannot be mapped, are read.
    unsigned char* copy = buffer ? buffer : new (std::nothrow) unsigned char[static_cast<std::size_t>(size)];
    int error = ENOMEM;
    if (!copy || !ReadAll(fd, copy, size, error)) {
      if (!buffer) delete[] copy;
      FErrorText = SystemText("read", error);
      FFileSize = 0;
      return false;
    }
    FData = copy;
    FOwned = !buffer;
  }
  FSize = size;
  return true;
}

}  // namespace platform
