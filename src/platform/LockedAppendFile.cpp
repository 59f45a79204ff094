#include "platform/LockedAppendFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace platform {

namespace {

int OpenForAppend(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

LockedAppendFile::~LockedAppendFile() { Close(); }

LockedAppendFile::OpenResult LockedAppendFile::Open(const std::string& path,
                                                    Clock::time_point deadline,
                                                    std::chrono::milliseconds pause) {
  Close();
  if (pause < std::chrono::milliseconds(1)) pause = std::chrono::milliseconds(1);
  for (;;) {
    int fd = OpenForAppend(path);
    if (fd < 0) return OpenResult::CannotOpen;
    std::chrono::milliseconds wait(1);
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        return OpenResult::CannotOpen;
      }
      auto now = Clock::now();
      if (now >= deadline) {
        ::close(fd);
        return OpenResult::Busy;
      }
      // Short waits first, growing to `pause` but no longer than 10 ms: a
      // lock held for one record is usually free again within a millisecond.
      std::this_thread::sleep_for(std::min<Clock::duration>(wait, deadline - now));
      wait = std::min({wait * 2, pause, std::chrono::milliseconds(10)});
    }
    // The lock is ours; make sure it is on the file the path names now.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      FFd = fd;
      return OpenResult::Opened;
    }
    ::close(fd);
    if (Clock::now() >= deadline) return OpenResult::Busy;
  }
}

std::int64_t LockedAppendFile::Size() const {
  struct stat st {};
  if (FFd < 0 || ::fstat(FFd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool LockedAppendFile::Write(std::string_view bytes) {
  return FFd >= 0 && WriteAll(FFd, bytes);
}

void LockedAppendFile::Close() {
  if (FFd >= 0) {
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
  }
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
  int fd = OpenForAppend(path);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace platform
