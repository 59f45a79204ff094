/*
 * Fills a temporary file beside the target and renames it into place. Begin reserves and maps the
 * file for the caller to fill, while Write creates it through Begin(0) and writes through the
 * descriptor; Commit follows either. The descriptor, temporary name, mapping and size form one
 * state that Abandon clears, and Fail records a reason and then abandons. RemoveAbandoned works
 * apart from this state and recognises leftovers by the form of their names.
 */
#include "platform/AtomicFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace platform {

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for the temporary file that no other writer in this or another
// process picks at the same moment.
std::string TempName(const std::string& target) {
  // The process id separates processes, the counter the writers within one. For "/data/a.dcm" a
  // name can be "/data/.a.dcm.123.0.1f.tmp"; the shared folder keeps the rename within one file
  // system. TempNameProcess parses this form, so the two must change together.
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx.tmp", static_cast<long>(::getpid()), counter++, ticks & 0xFFFFFFFFull);
  std::string folder = FolderOf(target);
  if (folder != "/") folder += '/';
  return folder + "." + BaseOf(target) + suffix;
}

// A file growing past the size limit (ulimit -f) raises SIGXFSZ, which by
// default ends the process. Ignored, the growth fails with EFBIG instead and is
// reported like any other failed write. A handler the program installed itself
// is left in place.
void IgnoreFileSizeSignal() {
  static const bool done = [] {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
    return true;
  }();
  (void)done;
}

// The process id of a temporary name of `target` ("." base "." pid "."
// counter "." hex ".tmp"); -1 for any other name.
long TempNameProcess(const std::string& base, const std::string& name) {
  const std::string prefix = "." + base + ".";
  const std::string suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return -1;
  // For base "a.dcm" and name ".a.dcm.123.0.1f.tmp" this is "123.0.1f", which gives process 123.
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Three parts: decimal, decimal, hexadecimal.
  std::size_t at = 0;
  long pid = -1;
  for (int part = 0; part < 3; ++part) {
    const std::size_t begin = at;
    while (at < middle.size() && (part == 2 ? std::isxdigit(static_cast<unsigned char>(middle[at])) != 0
                                            : std::isdigit(static_cast<unsigned char>(middle[at])) != 0))
      ++at;
    // At most 18 digits, so that std::stol cannot overflow a 64-bit long.
    if (at == begin || at - begin > 18) return -1;
    if (part == 0) pid = std::stol(middle.substr(begin, at - begin));
    if (part < 2) {
      if (at >= middle.size() || middle[at] != '.') return -1;
      ++at;
    }
  }
  return at == middle.size() ? pid : -1;
}

// Makes the rename itself last through a power loss, as the name belongs to the folder's data and
// not to the file's.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: some file systems refuse to sync a folder
  ::close(fd);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : FTarget(std::move(target)) {}

std::vector<std::string> AtomicFileWriter::RemoveAbandoned(const std::string& target) {
  std::vector<std::string> removed;
  if (target.empty()) return removed;
  const std::string folder = FolderOf(target);
  const std::string base = BaseOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return removed;
  const std::string prefix = folder == "/" ? folder : folder + "/";
  const time_t now = ::time(nullptr);
  constexpr time_t kDay = 24 * 60 * 60;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const long pid = TempNameProcess(base, name);
    // Zero would make kill address the caller's own process group, and a file of this process may
    // belong to a writer still at work.
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    const std::string path = prefix + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Signal 0 only tests for the process. An error other than ESRCH, such as EPERM, means it
    // exists; its file then goes only once it is a day old, which also covers a reused process id.
    const bool ended = pid > std::numeric_limits<pid_t>::max() ||
                       (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if (!ended && now - st.st_mtime < kDay) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  ::closedir(dir);
  return removed;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

// The error comes in by value and its text is made before Abandon, whose calls can change errno.
// FErrorText outlives Abandon, so a later Commit still reports the reason.
bool AtomicFileWriter::Fail(const char* what, int error) {
  FErrorText = std::string(what) + ": " + std::strerror(error);
  Abandon();
  return false;
}

void AtomicFileWriter::Unmap() {
  // munmap needs the mapped length, so FSize may be reset only after this.
  if (FData) ::munmap(FData, static_cast<std::size_t>(FSize));
  FData = nullptr;
}

void AtomicFileWriter::Abandon() {
  Unmap();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
  FTemp.clear();
  FSize = 0;
}

bool AtomicFileWriter::Begin(std::uint64_t size) {
  Abandon();
  FErrorText.clear();
  if (FTarget.empty()) {
    FErrorText = "no file name";
    return false;
  }
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      size > std::numeric_limits<std::size_t>::max()) {
    FErrorText = "file too large";
    return false;
  }
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    FTemp = TempName(FTarget);
    // O_EXCL refuses a name that exists, so another writer's file is not opened; a taken name or
    // an interrupted call leads to a fresh name, up to 100 attempts.
    FFd = ::open(FTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0 && errno != EEXIST && errno != EINTR) {
      const int error = errno;
      // Emptied first, because Abandon would otherwise unlink a file that this writer did not
      // create.
      FTemp.clear();
      return Fail("create", error);
    }
  }
  if (FFd < 0) {
    FTemp.clear();
    return Fail("create", EEXIST);
  }
  // A replaced file keeps its permissions.
  struct stat st {};
  if (::stat(FTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(FFd, st.st_mode & 07777);
  // mmap refuses a length of zero, so an empty file has no mapping and Data stays null; Write
  // relies on this too.
  if (size == 0) return true;
  IgnoreFileSizeSignal();
  // Reserving the blocks first means a full disk is reported here, not as a
  // fault while the mapping is written.
  const int reserved = ::posix_fallocate(FFd, 0, static_cast<off_t>(size));
  if (reserved != 0) return Fail("reserve space", reserved);
  void* view = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, FFd, 0);
  if (view == MAP_FAILED) return Fail("map", errno);
  FData = static_cast<unsigned char*>(view);
  FSize = size;
  return true;
}

bool AtomicFileWriter::Write(const void* data, std::uint64_t size) {
  if (!Begin(0)) return false;
  IgnoreFileSizeSignal();
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t done = 0;
  while (done < size) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, std::uint64_t{1} << 30));
    const ssize_t n = ::write(FFd, bytes + done, part);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("write", errno);
    // No progress counts as an I/O error, as the loop could otherwise run forever. A short write
    // just continues with the rest.
    if (n == 0) return Fail("write", EIO);
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (FFd < 0) {
    if (FErrorText.empty()) FErrorText = "nothing to commit";
    return false;
  }
  // The contents must reach the disk before the rename, or a crash could leave the target's name
  // on incomplete data.
  if (FData && ::msync(FData, static_cast<std::size_t>(FSize), MS_SYNC) != 0) return Fail("flush", errno);
  Unmap();
  if (::fsync(FFd) != 0) return Fail("sync", errno);
  const int fd = FFd;
  // Given up before close, so that Fail does not close the same number again, which another thread
  // may have been given by then.
  FFd = -1;
  if (::close(fd) != 0) return Fail("close", errno);
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) return Fail("rename", errno);
  FTemp.clear();
  FSize = 0;
  SyncFolder(FolderOf(FTarget));
  return true;
}

}  // namespace platform
