// The memory the received bodies cost the process, beside what they hold:
// the remote-archive client's listener (default network settings: each
// archive's room 512 MiB, the strangers' 128 MiB, messages of 64 MiB at
// most) under a churn of cut replies of 30 MB, then with its rooms full.
//
// The peers are separate processes (their memory is theirs):
// tests/sources/fake_archive.py in its hoard mode answers each range read
// with one reply that announces --length bytes, sends --prefix of them at
// once and then 1 KiB every 5 s (above the floor pace, so only its request
// being given up cuts it); tests/sources/hostile_peer.py sends strangers'
// bodies the same way.
//
// The churn: rounds of three range reads sent at once, one to each of three
// archives (each at a loopback address of its own) whose 30,000,000-byte
// replies stop after 12, 20 and 29 MB; once those bytes have arrived the
// reads are given up, as the load queue's watchdog gives a read up, and the
// replies are cut. The full rooms: eight range reads sent at once to the
// archive at 127.0.0.1, each answered by a reply of 64 MiB of which all
// but 64 KiB arrives at once (the archive's room of 512 MiB full), while two
// connections of the hostile peer each send a stranger's body of 64 MiB
// the same way (the strangers' room of 128 MiB full).
//
// Each scenario runs in a process of its own (the program runs itself once
// per scenario): the churn then the full rooms, and the full rooms alone.
// The base is the resident set after the client is set up, the peak reset
// there (/proc/self/clear_refs). Printed for each span from the base: the
// rise of the peak resident set (VmHWM) over the base, the most the bodies
// being received held at once (TanPDUServer::BodyBytesPeak, the room they
// took, which is what they may grow to), the freed blocks kept for reuse,
// and the C library allocator's own figures at the span's end (mallinfo2).
//
// Run: `bench/run-all --only rooms_memory --output FILE` (builds it in
// build/release), or build/release/bench/rooms_memory_bench itself; a
// Release build, not one under AddressSanitizer, whose allocator is another.
// With an argument it runs one scenario: --churn=N (N replies at once in
// the churn) or --no-churn.
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeArchive.h"
#include "platform/RecycledBlocks.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TsgClientManager.h"
#include "sources/clients/TsgQVNClient.h"
#include "sources/network/TanPDUServer.h"
#include "sources/protocol/NetworkLog.h"
#include "sources/protocol/TsgIPAddressList.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kMiB = 1u << 20;
constexpr std::uint32_t kChurnLength = 30000000;
constexpr std::uint32_t kChurnCuts[] = {12000000, 20000000, 29000000};
constexpr int kChurnRounds = 12;
constexpr std::uint32_t kLargest = 64 * kMiB;
constexpr std::uint32_t kHeld = kLargest - 64 * 1024;  // what arrives of each full room's body at once

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

double MiB(long kib) { return double(kib) / 1024.0; }
double MiB(std::uint64_t bytes) { return double(bytes) / double(kMiB); }

struct Waiter : TsgRequester {
    int replies = 0;
    void OnFileRangeResult(std::uint32_t, TsgClientBasis::Buffer, std::uint8_t) override { ++replies; }
};

// The resident set settles: it grew by less than 1 MiB over 500 ms, or the
// time passed.
void Settle(int timeoutMs)
{
    long last = StatusKiB("VmRSS");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        WaitOnMain([] { return false; }, 500);
        const long now = StatusKiB("VmRSS");
        if (now - last < 1024) return;
        last = now;
    }
}

struct Scenario {
    bool churn = true;
    int atOnce = 3;  // the churn's replies at once, each from an archive of its own
    std::string root;
    std::vector<std::string> servers{"127.0.0.1"};
    std::mutex logLock;
    std::vector<std::string> log;
    Waiter replies;
    TsgClientManager manager;
    std::uint32_t client = 0;
    std::uint16_t listening = 0;
    std::vector<std::uint32_t> open;  // the reads not given up

    std::unique_ptr<TanBufferObject> RouteTo(const std::string& host)
    {
        auto route = std::make_unique<TanBufferObject>();
        unsigned char hop[4] = {};
        TsgIPAddressList::ParseAddress(host, hop);
        route->Append(4, hop);
        TsgClientBasis::AppendClientId(*route, client);
        return route;
    }
    std::uint32_t Read(const std::string& host)
    {
        const std::uint32_t id = TabRequestIds::Next();
        manager.ReadFileRange(id, "frames.bin", RouteTo(host), 4099, 4096, '1', '2', replies);
        open.push_back(id);
        return id;
    }
    void GiveUp(std::uint32_t id)
    {
        manager.ForgetRead(id);
        open.erase(std::remove(open.begin(), open.end(), id), open.end());
    }
    std::vector<std::string> Lines(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(logLock);
        std::vector<std::string> found;
        for (const std::string& l : log)
            if (l.find(part) != std::string::npos) found.push_back(l);
        return found;
    }
    // The figures of the span from the base to now. `kept`: the bytes of
    // the freed blocks kept for reuse (mapped blocks of the allocator at the
    // churn's end, when no body was being received). With `rest`, the rise
    // less the bodies and the kept blocks, when the peak is theirs side by
    // side (not over the churn, whose kept blocks were its bodies, and whose
    // bodies' room is more than what arrived of them).
    void Figures(const char* span, long baseKiB, std::uint64_t kept, bool rest)
    {
        const long rise = StatusKiB("VmHWM") - baseKiB;
        const std::uint64_t bodies = TanPDUServer::BodyBytesPeak();
        const struct mallinfo2 info = mallinfo2();
        std::printf("%s:\n", span);
        std::printf("  peak resident set above the base (VmHWM - base): %.1f MiB\n", MiB(rise));
        std::printf("  the most the bodies being received held at once (BodyBytesPeak): %.1f MiB\n", MiB(bodies));
        std::printf("  freed blocks kept for reuse (RecycledBlocks): %zu, %.1f MiB\n", platform::RecycledBlockCount(),
                    MiB(kept));
        if (rest)
            std::printf("  the rest (the peak's rise less the bodies and the kept blocks): %.1f MiB\n",
                        MiB(rise) - MiB(bodies) - MiB(kept));
        std::printf("  the allocator at the span's end (mallinfo2, all arenas): heaps %.1f MiB, of them free %.1f MiB; "
                    "mapped blocks %.1f MiB in %zu; resident set %.1f MiB above the base\n",
                    MiB(std::uint64_t(info.arena)), MiB(std::uint64_t(info.fordblks)),
                    MiB(std::uint64_t(info.hblkhd)), info.hblks, MiB(StatusKiB("VmRSS") - baseKiB));
        std::fflush(stdout);
    }

    int Run()
    {
        fs::path folder = fs::temp_directory_path() / ("rooms_memory_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        struct Remove {
            fs::path path;
            ~Remove()
            {
                std::error_code ec;
                fs::remove_all(path, ec);
            }
        } removeFolder{folder};
        root = folder.string();
        {
            std::ofstream file(folder / "frames.bin", std::ios::binary);
            std::vector<char> bytes(kMiB, '\x5a');
            file.write(bytes.data(), bytes.size());
        }
        netlog::SetSink(
            [this](std::string_view line) {
                std::lock_guard<std::mutex> guard(logLock);
                log.emplace_back(line);
            },
            false);
        const std::string catalog = "{\"root\": \"" + root + "\"}";
        const auto hoard = [](std::uint32_t length, std::uint32_t prefix, std::vector<std::string> more) {
            more.insert(more.end(), {"--length=" + std::to_string(length), "--prefix=" + std::to_string(prefix),
                                     "--piece=1024", "--every-ms=5000"});
            return more;
        };
        // The archive at 127.0.0.1 and the churn's, on its port.
        auto archive = std::make_unique<FakeArchive>("hoard", catalog, hoard(kLargest, kHeld, {}));
        const std::string port = "--port=" + std::to_string(archive->Port());
        const int tag = 2 + ::getpid() % 250;
        std::vector<std::unique_ptr<FakeArchive>> churners;
        std::vector<std::string> churnHosts;
        if (churn)
            for (int i = 0; i < atOnce; ++i) {
                churnHosts.push_back("127.0." + std::to_string(20 + i) + "." + std::to_string(tag));
                churners.push_back(std::make_unique<FakeArchive>(
                    "hoard", catalog,
                    hoard(kChurnLength, kChurnCuts[i % std::size(kChurnCuts)], {"--host=" + churnHosts.back(), port})));
                servers.push_back(churnHosts.back());
            }
        auto remote = std::make_unique<TsgQVNClient>(TanNetworkSettings{});
        const std::string error = remote->Initialization(archive->Port(), "127.0.0.1", &servers, "doctor", "pw");
        if (!error.empty()) {
            std::fprintf(stderr, "the client did not start: %s\n", error.c_str());
            return 1;
        }
        listening = remote->ListeningPort();
        client = manager.AddClient(std::move(remote));
        WaitOnMain([] { return false; }, 500);

        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long base = StatusKiB("VmRSS");
        TanPDUServer::BodyBytesPeak(true);
        std::printf("scenario: %s; base resident set %.1f MiB\n",
                    churn ? "a churn of cut 30 MB replies, then the rooms full" : "the rooms full, no churn before",
                    MiB(base));
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t kept = 0;

        if (churn) {
            for (int round = 0; round < kChurnRounds; ++round) {
                std::vector<std::uint32_t> ids;
                for (const std::string& host : churnHosts) ids.push_back(Read(host));
                for (auto& c : churners)
                    if (c->WaitFor("hoarding", 20000).isEmpty()) {
                        std::fprintf(stderr, "a churn reply did not come\n");
                        return 1;
                    }
                Settle(5000);  // its bytes have arrived
                for (std::uint32_t id : ids) GiveUp(id);
                for (auto& c : churners)
                    if (c->WaitFor("hoard_cut", 20000).isEmpty()) {
                        std::fprintf(stderr, "a churn reply was not cut\n");
                        return 1;
                    }
            }
            WaitOnMain([] { return TanPDUServer::BodyBytesHeld() == 0; }, 10000);
            const auto cuts = Lines("its request is no longer awaited");
            std::printf("the churn: %zu replies of %u bytes cut (%d rounds of %d at once), in %.1f s\n",
                        cuts.size(), kChurnLength, kChurnRounds, atOnce,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            for (std::size_t i = 0; i < cuts.size() && i < 3; ++i) std::printf("  log: %s\n", cuts[i].c_str());
            // No body is being received: the mapped blocks are the kept ones.
            kept = platform::RecycledBlockCount() > 0 ? std::uint64_t(mallinfo2().hblkhd) : 0;
            Figures("span from the base to the churn's end", base, kept, false);
        }

        // The rooms full: the archive's eight of the largest replies, the
        // strangers' two bodies of 64 MiB.
        const auto roomsStart = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) Read("127.0.0.1");
        FakeArchive peer(FakeArchive::Program{std::vector<std::string>{
            "/usr/bin/python3", HOSTILE_PEER, "--mode=slow", "--port=" + std::to_string(listening),
            "--sources=127.0.0.5,127.0.0.6", "--per-source=1", "--length=" + std::to_string(kLargest),
            "--prefix=" + std::to_string(kHeld), "--chunk=1024", "--every-ms=2000", "--seconds=120"}});
        for (int i = 0; i < 8; ++i)
            if (archive->WaitFor("hoarding", 60000).isEmpty()) {
                std::fprintf(stderr, "reply %d of the full rooms did not come\n", i);
                return 1;
            }
        const std::uint64_t full = 8ull * kLargest + 2ull * kLargest;
        if (!WaitOnMain([&] { return TanPDUServer::BodyBytesHeld() == full; }, 30000)) {
            std::fprintf(stderr, "the rooms did not fill: %llu bytes taken\n",
                         static_cast<unsigned long long>(TanPDUServer::BodyBytesHeld()));
            return 1;
        }
        Settle(20000);
        std::printf("the rooms full: %.1f MiB of room taken (the archive's 8 replies and the strangers' 2 bodies of "
                    "64 MiB, all but 64 KiB of each arrived), in %.1f s\n",
                    MiB(TanPDUServer::BodyBytesHeld()),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - roomsStart).count());
        Figures(churn ? "span from the base to the full rooms (the churn included)"
                      : "span from the base to the full rooms",
                base, kept, true);

        for (std::uint32_t id : std::vector<std::uint32_t>(open)) GiveUp(id);
        manager.RemoveClient(client);
        WaitOnMain([&] { return manager.RemovedClients() == 0; }, 30000);
        netlog::SetSink({});
        return 0;
    }
};

int RunScenario(const char* self, const char* which)
{
    std::fflush(stdout);
    pid_t pid = 0;
    char* args[] = {const_cast<char*>(self), const_cast<char*>(which), nullptr};
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) return 1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::printf("\n");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        // Each scenario in a fresh process: the full rooms after a churn of
        // three and of eight replies at once, then alone.
        int failed = 0;
        for (const char* which : {"--churn=3", "--churn=8", "--no-churn"})
            if (const int rc = RunScenario(argv[0], which); rc != 0) failed = rc;
        return failed;
    }
    // A peer that has ended before it is told to quit is no failure.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    Scenario scenario;
    scenario.churn = std::strcmp(argv[1], "--no-churn") != 0;
    if (std::strncmp(argv[1], "--churn=", 8) == 0) scenario.atOnce = std::max(1, std::atoi(argv[1] + 8));
    return scenario.Run();
}
