// fileset statinfo FILE.dat: prints every record of an image-record file, the
// line before record i being "FILE.dat#i", reading the file record by record
// as the program does (the frames of its records bounded as one file set's).
// A record taken without its frames is printed with a frame count of -1, and
// standard error says which record and why. Exits 1 when the file does not
// open, or ends in bytes that make no whole record (said with how many).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FilesetCommand.h"
#include "RecordPrinter.h"
#include "records/images/TabStatInfoReader.h"

namespace {

// Reads `size` bytes at `offset` into `out` (fewer at the file's end); false
// on a failed read.
bool ReadAt(int fd, std::uint64_t offset, std::uint64_t size, std::vector<unsigned char>& out)
{
    out.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

int Run(int argc, char** argv)
{
    if (argc != 2) return 2;
    const char* path = argv[1];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "%s: %s\n", path, fd < 0 ? std::strerror(errno) : "not a regular file");
        if (fd >= 0) ::close(fd);
        return 1;
    }
    TabStatInfoReader reader;
    std::vector<unsigned char> piece;
    int index = 0;
    bool readFailed = false;
    while (!reader.Done()) {
        const TabStatInfoReader::Piece next = reader.Next();
        if (!ReadAt(fd, next.offset, next.size, piece)) {
            readFailed = true;
            break;
        }
        reader.Take(piece.data(), piece.size());
        for (const auto& record : reader.TakeRecords()) {
            std::printf("%s#%d\n", path, index++);
            PrintRecord(stdout, *record);
        }
    }
    const int error = errno;
    ::close(fd);
    std::fflush(stdout);
    if (!reader.Notes().empty()) std::fprintf(stderr, "%s: %s\n", path, reader.Notes().c_str());
    if (readFailed) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(error));
        return 1;
    }
    if (const auto stopped = reader.StoppedAt()) {
        const auto size = static_cast<unsigned long long>(st.st_size);
        const auto at = static_cast<unsigned long long>(*stopped);
        if (reader.OutOfMemory())
            std::fprintf(stderr, "%s: not enough memory for the record at byte %llu\n", path, at);
        else
            std::fprintf(stderr, "%s: %llu bytes after the last whole record, from byte %llu\n", path, size - at, at);
        return 1;
    }
    return 0;
}

const FilesetCommand command("statinfo", "statinfo FILE.dat", Run);

}  // namespace
