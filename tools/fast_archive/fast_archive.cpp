// fast_archive: a remote archive for the benchmarks, cheap enough that a
// measurement of the workstation's side never waits for it. It serves the
// file requests of the archive protocol from one folder and is written from
// the protocol's message tables alone, with none of the workstation's code:
//
//   213 (read file)        -> 214: the return block, the file's bytes
//   215 (read file range)  -> 216: the return block, the range's bytes, the
//                                  request's first flag
//
// Every other message is read and dropped. A path is taken relative to the
// folder; one that leaves it is refused (reported, no reply); a file that
// cannot be read gets an empty reply.
//
// usage: fast_archive --root=DIR [--host=A] [--port=P] [--connection-per-reply]
//
// It prints {"event": "ready", "port": P} when listening. Commands, one a line
// on standard input: a line holding "cpu" prints {"event": "cpu", "user_us":
// U, "system_us": S}, its own processor time so far; a line holding "quit",
// or the end of input, ends it.
//
// Each accepted connection has a thread that reads its requests in turn. The
// bytes of a reply go from the file to the socket in the kernel (sendfile),
// behind the header written here. A reply goes to the address and port of the request's return
// block on a connection this process opens and keeps for the next replies to
// that listener (a new one when the other side has closed it, or while
// another reply is using it); with --connection-per-reply every reply has a
// connection of its own, as the Python fake of the protocol tests does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kMaxRequest = 1u << 20;  // requests are a few hundred bytes
const unsigned char kMagic[4] = {'Q', 'V', 'N', 0};

std::string gRoot;  // resolved, without a trailing "/"
bool gPerReply = false;

void Report(const std::string& text) { std::fprintf(stderr, "fast_archive: %s\n", text.c_str()); }

bool ReadFull(int fd, unsigned char* out, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, out, n, 0);
        if (got <= 0) return false;
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteFull(int fd, const unsigned char* data, std::size_t n, int flags)
{
    while (n > 0) {
        const ssize_t put = ::send(fd, data, n, MSG_NOSIGNAL | flags);
        if (put <= 0) return false;
        data += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

std::uint32_t Little32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void PutLittle32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The fields of a request body, each read within the body's end.
struct Fields {
    const unsigned char* at;
    const unsigned char* end;
    bool ok = true;

    const unsigned char* Take(std::size_t n)
    {
        if (!ok || n > static_cast<std::size_t>(end - at)) {
            ok = false;
            return nullptr;
        }
        const unsigned char* p = at;
        at += n;
        return p;
    }
    std::uint32_t Long()
    {
        const unsigned char* p = Take(4);
        return p ? Little32(p) : 0;
    }
    std::uint8_t Byte()
    {
        const unsigned char* p = Take(1);
        return p ? *p : 0;
    }
    std::pair<const unsigned char*, std::uint32_t> Buffer()
    {
        const std::uint32_t n = Long();
        return {Take(n), n};
    }
    std::string Short()
    {
        const std::uint8_t n = Byte();
        const unsigned char* p = Take(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
};

// The file under the root that a request names, in `file` ("" when it cannot
// be resolved: an empty reply); false when the path leaves the root.
bool Resolve(std::string path, std::string& file)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    const std::size_t start = path.find_first_not_of('/');
    const std::string joined = gRoot + "/" + (start == std::string::npos ? std::string() : path.substr(start));
    char resolved[PATH_MAX];
    file.clear();
    if (::realpath(joined.c_str(), resolved) == nullptr) return true;
    file = resolved;
    return file == gRoot || file.compare(0, gRoot.size() + 1, gRoot + "/") == 0;
}

// A reply: the header, the return block and the bytes' length, built here;
// the bytes, sent from the file by the kernel; the flag of a range reply.
struct Reply {
    std::vector<unsigned char> head;
    int file = -1;
    std::uint64_t offset = 0, count = 0;
    int flag = -1;

    ~Reply()
    {
        if (file >= 0) ::close(file);
    }
    bool WriteTo(int fd) const
    {
        if (!WriteFull(fd, head.data(), head.size(), MSG_MORE)) return false;
        off_t at = static_cast<off_t>(offset);
        for (std::uint64_t left = count; left > 0;) {
            const ssize_t n = ::sendfile(fd, file, &at, left);
            if (n <= 0) return false;  // the file shrank: the message cannot be completed
            left -= static_cast<std::uint64_t>(n);
        }
        const unsigned char tail = static_cast<unsigned char>(flag);
        return flag < 0 || WriteFull(fd, &tail, 1, 0);
    }
};

// Reply connections kept per listener (address and port, network order).
std::mutex gPoolLock;
std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<int>> gPool;

int Connect(std::uint32_t address, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = port;
    const int one = 1, buffer = 4 << 20;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Room for a whole frame, so that a reply is handed to the kernel in one go.
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A kept connection to the listener that the other side has not closed, or
// -1. The listener never writes on connections it accepted, so anything
// readable means it closed the connection.
int TakeKept(const std::pair<std::uint32_t, std::uint16_t>& key)
{
    for (;;) {
        int fd = -1;
        {
            std::lock_guard<std::mutex> guard(gPoolLock);
            auto& kept = gPool[key];
            if (kept.empty()) return -1;
            fd = kept.back();
            kept.pop_back();
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0) return fd;
        ::close(fd);
    }
}

// Sends the whole message to the listener of the return block.
void SendReply(const unsigned char* block, const Reply& reply)
{
    const std::uint16_t port = static_cast<std::uint16_t>(htons(static_cast<std::uint16_t>(block[4] | block[5] << 8)));
    std::uint32_t address;
    std::memcpy(&address, block + 6, 4);  // a.b.c.d in that byte order, as in_addr holds it
    const auto key = std::make_pair(address, port);
    int fd = gPerReply ? -1 : TakeKept(key);
    if (fd >= 0 && !reply.WriteTo(fd)) {
        ::close(fd);  // closed under us: once more on a new connection
        fd = -1;
    } else if (fd >= 0) {
        std::lock_guard<std::mutex> guard(gPoolLock);
        gPool[key].push_back(fd);
        return;
    }
    fd = Connect(address, port);
    if (fd < 0 || !reply.WriteTo(fd)) {
        Report("a reply could not be sent to " + std::to_string(block[6]) + "." + std::to_string(block[7]) + "." +
               std::to_string(block[8]) + "." + std::to_string(block[9]) + ":" + std::to_string(ntohs(port)));
        if (fd >= 0) ::close(fd);
        return;
    }
    if (gPerReply) {
        // The listener takes the message before this side goes away.
        ::shutdown(fd, SHUT_WR);
        unsigned char drain[256];
        while (::recv(fd, drain, sizeof drain, 0) > 0) {
        }
        ::close(fd);
        return;
    }
    std::lock_guard<std::mutex> guard(gPoolLock);
    gPool[key].push_back(fd);
}

// The file and the part of it that a reply carries: [offset, offset + count)
// within the file's end (all of it when `whole`), nothing of a file that
// cannot be read.
void Open(const std::string& file, std::uint64_t offset, std::uint64_t count, bool whole, Reply& reply)
{
    if (file.empty()) return;
    reply.file = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (reply.file < 0 || ::fstat(reply.file, &info) != 0 || !S_ISREG(info.st_mode)) return;
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (whole) count = size;
    if (offset >= size || size - offset > 0xFFFFFFF0u) count = 0;
    else if (count > size - offset) count = size - offset;
    reply.offset = offset;
    reply.count = count;
}

// Answers one request.
void Answer(std::uint8_t type, const std::vector<unsigned char>& body)
{
    if (type != 213 && type != 215) return;
    Fields f{body.data(), body.data() + body.size()};
    f.Buffer();  // the route: this archive forwards nothing
    const auto [block, blockSize] = f.Buffer();
    const std::string path = f.Short();
    const std::uint32_t offset = type == 215 ? f.Long() : 0;
    const std::uint32_t count = type == 215 ? f.Long() : 0;
    const std::uint8_t flag = type == 215 ? f.Byte() : 0;
    if (type == 215) f.Byte();
    if (!f.ok || f.at != f.end || blockSize < 10) {
        Report("a request of type " + std::to_string(type) + " with malformed fields; dropped");
        return;
    }
    std::string file;
    if (!Resolve(path, file)) {
        Report("refused a path that leaves the root: " + path);
        return;
    }
    Reply reply;
    Open(file, offset, count, type == 213, reply);
    if (type == 215) reply.flag = flag;
    std::vector<unsigned char>& h = reply.head;
    h.resize(12 + 4 + blockSize + 4);
    const std::uint32_t length =
        static_cast<std::uint32_t>(h.size() - 12 + reply.count + (type == 215 ? 1 : 0));
    std::memcpy(h.data(), kMagic, 4);
    h[4] = static_cast<unsigned char>(type + 1);
    h[5] = h[6] = h[7] = 0;
    for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    PutLittle32(h.data() + 12, blockSize);
    std::memcpy(h.data() + 16, block, blockSize);
    PutLittle32(h.data() + 16 + blockSize, static_cast<std::uint32_t>(reply.count));
    SendReply(block, reply);
}

void Serve(int fd)
{
    std::vector<unsigned char> body;
    unsigned char header[12];
    while (ReadFull(fd, header, sizeof header)) {
        if (std::memcmp(header, kMagic, 4) != 0) {
            Report("a header without the magic; connection closed");
            break;
        }
        const std::uint32_t length = std::uint32_t{header[8]} << 24 | std::uint32_t{header[9]} << 16 |
                                     std::uint32_t{header[10]} << 8 | header[11];
        if (length > kMaxRequest) {
            Report("a request announcing " + std::to_string(length) + " bytes; connection closed");
            break;
        }
        body.resize(length);
        if (!ReadFull(fd, body.data(), length)) break;
        Answer(header[4], body);
    }
    ::close(fd);
}

std::string Option(int argc, char** argv, const std::string& name, const std::string& otherwise)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name.c_str(), name.size()) == 0) return argv[i] + name.size();
    return otherwise;
}

}  // namespace

int main(int argc, char** argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--connection-per-reply") == 0) gPerReply = true;
    char resolved[PATH_MAX];
    const std::string root = Option(argc, argv, "--root=", "");
    if (root.empty() || ::realpath(root.c_str(), resolved) == nullptr) {
        std::fprintf(stderr, "usage: fast_archive --root=DIR [--host=A] [--port=P] [--connection-per-reply]\n");
        return 2;
    }
    gRoot = resolved;
    if (gRoot == "/") gRoot.clear();
    const std::string host = Option(argc, argv, "--host=", "127.0.0.1");
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(std::atoi(Option(argc, argv, "--port=", "0").c_str())));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t size = sizeof at;
    if (::inet_pton(AF_INET, host.c_str(), &at.sin_addr) != 1 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        Report("cannot listen on " + host + ": " + std::strerror(errno));
        return 1;
    }
    std::printf("{\"event\": \"ready\", \"port\": %d}\n", ntohs(at.sin_port));
    std::fflush(stdout);
    std::thread([listener] {
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) std::thread(Serve, fd).detach();
            else if (errno != EINTR && errno != ECONNABORTED) break;
        }
    }).detach();
    std::string line;
    while (std::getline(std::cin, line) && line.find("quit") == std::string::npos) {
        if (line.find("cpu") == std::string::npos) continue;
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("{\"event\": \"cpu\", \"user_us\": %lld, \"system_us\": %lld}\n",
                    static_cast<long long>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec,
                    static_cast<long long>(usage.ru_stime.tv_sec) * 1000000 + usage.ru_stime.tv_usec);
        std::fflush(stdout);
    }
    std::fflush(stdout);
    ::_exit(0);
}
