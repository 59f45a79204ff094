// The sources, side by side with their peers in one run:
//  - every frame of a generated 300-slice 512 x 512 16-bit series read through
//    the folder source, one request in flight, next to pread of the same
//    ranges; at reply delay 0 (the default) and, reported beside, 50 ms;
//  - a filtered query of a generated 10,000-image file set through the folder
//    source, next to pydicom's FileSet over the same DICOMDIR;
//  - the same series, 300 frames, read in alternated rounds from the folder
//    source and from the fast archive (tools/fast_archive, a separate process
//    on 127.0.0.1, independent of our code) through the remote-archive client
//    and its gate, once with the archive's kept reply connection and once
//    with a connection per reply; each read's wall time, this process's CPU
//    time (every thread) and the archive's, medians of the rounds; beside
//    them the same requests from a plain socket client, the network's floor.
//    Target:
//    the archive's read within 2 times the folder's (counter x_folder).
// The data are generated once per run in the system's temporary folder with
// make_ct_series.py, tests/records/fileset_make.py and our `fileset build`.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "records/images/TabDICOMFileWriteRead.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TsgClientManager.h"
#include "sources/clients/TsgLocalGate.h"

namespace {

namespace fs = std::filesystem;

std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    ::pclose(pipe);
    return out;
}

struct Frame {
    std::string file;
    std::uint64_t offset, size;
};

// The generated data of this run.
struct Data {
    fs::path work;
    std::string series;  // folder of the 300-slice series, a file set
    std::string big;     // folder of the 10,000-image set
    std::vector<Frame> frames;
    std::string error;

    Data()
    {
        work = fs::temp_directory_path() / ("sources_bench_" + std::to_string(::getpid()));
        fs::create_directories(work);
        series = (work / "series").string() + "/";
        big = (work / "big").string() + "/";
        const std::string bench = ORVENIX_BENCH_DIR, binary = ORVENIX_BINARY_DIR;
        Run("/usr/bin/python3 " + bench + "/make_ct_series.py '" + series + "' 300");
        Run(binary + "/tools/fileset build '" + series + "' >/dev/null");
        std::string json = "[";
        for (int i = 0; i < 10000; ++i) {
            const int patient = i / 100, series = (i / 50) % 2;
            char entry[400];
            std::snprintf(entry, sizeof entry,
                          "%s{\"path\": \"P%03d/S%d/I%02d\", \"patient_name\": \"PAT^%03d\", \"patient_id\": \"P%03d\","
                          " \"study_uid\": \"1.2.9.%d\", \"study_date\": \"%04d0101\", \"series_uid\": \"1.2.9.%d.%d\","
                          " \"series_number\": \"%d\", \"instance_number\": \"%d\", \"sop_uid\": \"1.2.9.%d.%d.%d\"}",
                          i ? ", " : "", patient, series, i % 50, patient, patient, patient, 2000 + patient % 20,
                          patient, series, series + 1, i % 50 + 1, patient, series, i % 50);
            json += entry;
        }
        json += "]";
        std::ofstream(work / "big.json") << json;
        Run("/usr/bin/python3 " + std::string(ORVENIX_SOURCE_DIR) + "/tests/records/fileset_make.py '" + big +
            "' < '" + (work / "big.json").string() + "'");
        Run(binary + "/tools/fileset build '" + big + "' >/dev/null");
        const std::string stat = [&] {
            std::ifstream in(series + "StatInfo.dat", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        TabDICOMFileWriteRead reader;
        for (const auto& record : reader.ReadAll(stat.data(), stat.size()))
            for (std::int32_t f = 0; f < record->FFrameCount; ++f)
                frames.push_back({std::string(record->FFileName.View()), record->FFrameOffsets[f],
                                  record->FFrameSizes[f]});
        if (frames.size() != 300) error = "the generated series has " + std::to_string(frames.size()) + " frames";
    }
    ~Data()
    {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
};

Data& Generated()
{
    static Data data;
    return data;
}

struct Waiter : TsgRequester {
    int replies = 0;
    std::uint64_t bytes = 0;
    void OnFileRangeResult(std::uint32_t, TsgClientBasis::Buffer buffer, std::uint8_t) override
    {
        ++replies;
        bytes += buffer ? buffer->FSize : 0;
    }
    void OnQueryResult(std::uint32_t, TsgClientBasis::PatientList) override { ++replies; }
};

// Sleeps until an event comes (replies and local-gate timers both post one);
// the overload with a time limit ignores WaitForMoreEvents and would spin.
void WaitFor(Waiter& waiter, int count)
{
    while (waiter.replies < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Reads every frame once, one request in flight, through the client of
// `clientId` with the route prefix given (an archive's address) and paths
// under `root`; the bytes received.
std::uint64_t ReadFrames(TsgClientManager& manager, std::uint32_t clientId, const std::vector<unsigned char>& hops,
                         const std::string& root)
{
    Waiter waiter;
    int n = 0;
    for (const Frame& frame : Generated().frames) {
        auto route = std::make_unique<TanBufferObject>();
        if (!hops.empty()) route->Append(static_cast<std::uint32_t>(hops.size()), hops.data());
        TsgClientBasis::AppendClientId(*route, clientId);
        manager.ReadFileRange(TabRequestIds::Next(), root + frame.file, std::move(route), frame.offset, frame.size,
                              '1', '2', waiter);
        WaitFor(waiter, ++n);
    }
    manager.CloseRequests(waiter);
    return waiter.bytes;
}

void ReadSeries(benchmark::State& state, TsgClientManager& manager, std::uint32_t clientId,
                const std::vector<unsigned char>& hops, const std::string& root)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    std::uint64_t bytes = 0;
    for (auto _ : state) bytes += ReadFrames(manager, clientId, hops, root);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_FolderSourceSeries(benchmark::State& state)
{
    TsgBasisLocalGate::SetReplyDelay(static_cast<int>(state.range(0)));
    TsgClientManager manager;
    const std::uint32_t client = manager.AddLocalClient(Generated().series, "OrveNix");
    ReadSeries(state, manager, client, {}, Generated().series);
    TsgBasisLocalGate::SetReplyDelay(0);
}
BENCHMARK(BM_FolderSourceSeries)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderSourceSeries)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peer: pread of the same ranges into one buffer.
void BM_PreadSeries(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    std::vector<unsigned char> buffer(512 * 512 * 2);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        for (const Frame& frame : data.frames) {
            const int fd = ::open((data.series + frame.file).c_str(), O_RDONLY | O_CLOEXEC);
            if (buffer.size() < frame.size) buffer.resize(frame.size);
            bytes += static_cast<std::uint64_t>(std::max<ssize_t>(
                ::pread(fd, buffer.data(), frame.size, static_cast<off_t>(frame.offset)), 0));
            ::close(fd);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PreadSeries)->Unit(benchmark::kMillisecond);

TabFiltersContainer QueryFilter()
{
    TabFiltersContainer filter;
    for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
    *filter.GetField(TabFiltersContainer::kPatientName) = TabStringFieldString("PAT^01*");
    filter.GetField(TabFiltersContainer::kStudyDateFrom)->SetText("01/01/2005");
    filter.GetField(TabFiltersContainer::kStudyDateTo)->SetText("31/12/2015");
    return filter;
}

void BM_FolderSourceFilteredQuery(benchmark::State& state)
{
    TsgClientManager manager;
    const std::uint32_t client = manager.AddLocalClient(Generated().big, "OrveNix");
    const TabFiltersContainer filter = QueryFilter();
    for (auto _ : state) {
        Waiter waiter;
        manager.Query(TabRequestIds::Next(), filter, client, waiter);
        WaitFor(waiter, 1);
        manager.CloseRequests(waiter);
    }
}
BENCHMARK(BM_FolderSourceFilteredQuery)->Unit(benchmark::kMillisecond);

// The peer: pydicom's FileSet over the same DICOMDIR, timed inside Python.
void BM_PydicomFileSetFilteredQuery(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string out = Run("/usr/bin/python3 " + std::string(ORVENIX_BENCH_DIR) +
                                    "/sources_pydicom_query.py '" + Generated().big + "DICOMDIR' 'PAT^01' 20050101 20151231 3");
        double seconds = 0;
        int kept = 0;
        if (std::sscanf(out.c_str(), "%lf %d", &seconds, &kept) != 2) return state.SkipWithError(out.c_str());
        state.SetIterationTime(seconds);
        state.counters["kept"] = kept;
    }
}
BENCHMARK(BM_PydicomFileSetFilteredQuery)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The fast archive (tools/fast_archive) serving the series' folder, a
// separate process: commands on one pipe, its lines on another.
struct Archive {
    pid_t pid = -1;
    int port = 0;
    FILE* to = nullptr;
    FILE* from = nullptr;
    Archive(const std::string& root, bool connectionPerReply)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const std::string rootArg = "--root=" + root;
            ::execl(ORVENIX_FAST_ARCHIVE, "fast_archive", rootArg.c_str(),
                    connectionPerReply ? "--connection-per-reply" : nullptr, nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to = ::fdopen(in[1], "w");
        from = ::fdopen(out[0], "r");
        char line[256];
        if (from && std::fgets(line, sizeof line, from)) std::sscanf(line, "{\"event\": \"ready\", \"port\": %d}", &port);
    }
    ~Archive()
    {
        if (to) std::fclose(to);  // the end of its input ends it
        if (from) std::fclose(from);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
    // Its processor time so far (user and system, every thread).
    double CpuSeconds()
    {
        char line[256];
        long long user = 0, system = 0;
        std::fputs("{\"cmd\": \"cpu\"}\n", to);
        std::fflush(to);
        if (std::fgets(line, sizeof line, from))
            std::sscanf(line, "{\"event\": \"cpu\", \"user_us\": %lld, \"system_us\": %lld}", &user, &system);
        return static_cast<double>(user + system) * 1e-6;
    }
};

// The peer of the client and gate: the same range requests written to the
// archive on one plain socket, each reply taken on one connection the
// archive opened to a plain listening socket, in reads of up to 1 MiB.
struct PlainSocketClient {
    int out = -1, listener = -1, in = -1;
    std::uint16_t ownPort = 0;
    std::vector<unsigned char> body = std::vector<unsigned char>(1 << 20);
    explicit PlainSocketClient(int archivePort)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        ownPort = ntohs(at.sin_port);
        at.sin_port = htons(static_cast<std::uint16_t>(archivePort));
        out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(out, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) ownPort = 0;
    }
    ~PlainSocketClient()
    {
        for (int fd : {out, listener, in})
            if (fd >= 0) ::close(fd);
    }
    bool Receive(unsigned char* into, std::size_t n)
    {
        for (ssize_t got; n > 0; into += got, n -= static_cast<std::size_t>(got))
            if ((got = ::recv(in, into, n, 0)) <= 0) return false;
        return true;
    }
    // The bytes of every frame, one request in flight.
    std::uint64_t ReadFrames()
    {
        std::uint64_t bytes = 0;
        std::uint32_t id = 0;
        for (const Frame& frame : Generated().frames) {
            std::vector<unsigned char> m(12);
            const auto put32 = [&m](std::uint32_t v) {
                for (int i = 0; i < 4; ++i) m.push_back(static_cast<unsigned char>(v >> (8 * i)));
            };
            put32(0);  // no route left
            put32(10);
            put32(++id);
            m.insert(m.end(), {static_cast<unsigned char>(ownPort), static_cast<unsigned char>(ownPort >> 8), 127, 0, 0, 1});
            m.push_back(static_cast<unsigned char>(frame.file.size()));
            m.insert(m.end(), frame.file.begin(), frame.file.end());
            put32(static_cast<std::uint32_t>(frame.offset));
            put32(static_cast<std::uint32_t>(frame.size));
            m.insert(m.end(), {'1', '2'});
            const std::uint32_t length = static_cast<std::uint32_t>(m.size() - 12);
            const unsigned char head[12] = {'Q', 'V', 'N', 0, 215, 0, 0, 0, static_cast<unsigned char>(length >> 24),
                                            static_cast<unsigned char>(length >> 16),
                                            static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
            std::memcpy(m.data(), head, 12);
            if (::send(out, m.data(), m.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(m.size())) return 0;
            if (in < 0) in = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            unsigned char reply[12];
            if (!Receive(reply, 12)) return 0;
            const std::uint32_t n = std::uint32_t{reply[8]} << 24 | std::uint32_t{reply[9]} << 16 |
                                    std::uint32_t{reply[10]} << 8 | reply[11];
            if (n > body.size() || n < 4 + 10 + 4 + 1 || !Receive(body.data(), n)) return 0;
            bytes += n - (4 + 10 + 4 + 1);
        }
        return bytes;
    }
};

double ProcessCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The series read in alternated rounds: from the folder, from the fast
// archive with its kept reply connection, from the fast archive with a
// connection per reply, and from the fast archive through a plain socket
// client (the network's own cost, the floor of the client and gate); the order turns each round, after one round not
// counted. Per read: the wall time, this process's CPU time (every thread)
// and the archive's.
enum Road { kFolder, kArchive, kArchivePerReply, kPlainSocket, kRoads };
constexpr int kRounds = 9;
struct Rounds {
    std::vector<double> wall[kRoads], cpu[kRoads], archiveCpu[kRoads];
    std::uint64_t bytes = 0;
    std::string error;
    Rounds()
    {
        Data& data = Generated();
        if (!data.error.empty()) {
            error = data.error;
            return;
        }
        TsgClientManager manager;
        const std::uint32_t local = manager.AddLocalClient(data.series, "OrveNix");
        Archive kept(data.series, false), perReply(data.series, true);
        Archive* archives[kRoads] = {nullptr, &kept, &perReply, &kept};
        std::uint32_t clients[kRoads] = {local, 0, 0, 0};
        std::vector<std::string> servers = {"127.0.0.1"};
        for (int road : {kArchive, kArchivePerReply}) {
            if (archives[road]->port == 0) {
                error = "the fast archive did not start";
                return;
            }
            const std::int64_t client = manager.AddRemoteClientWithLogon(
                static_cast<std::uint16_t>(archives[road]->port), "127.0.0.1", &servers, "", "");
            if (client < 0) {
                error = manager.LastError();
                return;
            }
            clients[road] = static_cast<std::uint32_t>(client);
        }
        PlainSocketClient plain(kept.port);
        if (plain.ownPort == 0) {
            error = "the plain socket client did not connect";
            return;
        }
        for (int round = -1; round < kRounds; ++round)
            for (int step = 0; step < kRoads; ++step) {
                const int road = (step + std::max(round, 0)) % kRoads;
                Archive* archive = archives[road];
                const double archiveBefore = archive ? archive->CpuSeconds() : 0, cpuBefore = ProcessCpuSeconds();
                const auto start = std::chrono::steady_clock::now();
                const std::uint64_t read = road == kFolder        ? ReadFrames(manager, clients[road], {}, data.series)
                                           : road == kPlainSocket ? plain.ReadFrames()
                                                                  : ReadFrames(manager, clients[road], {127, 0, 0, 1}, "");
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const double cpu = ProcessCpuSeconds() - cpuBefore;
                const double archiveCpu = archive ? archive->CpuSeconds() - archiveBefore : 0;
                if (read != bytes && bytes != 0) error = "a road read other bytes than the first";
                bytes = read;
                if (round < 0) continue;
                wall[road].push_back(seconds);
                this->cpu[road].push_back(cpu);
                this->archiveCpu[road].push_back(archiveCpu);
            }
    }
};

// One road of the rounds: the median wall time as the row's time; counters
// of the medians of this process's CPU and the archive's (ms), and the
// ratio of the median wall time to the folder's.
void BM_Series300(benchmark::State& state, Road road)
{
    static Rounds rounds;
    if (!rounds.error.empty()) return state.SkipWithError(rounds.error.c_str());
    for (auto _ : state) state.SetIterationTime(Median(rounds.wall[road]));
    state.SetBytesProcessed(static_cast<std::int64_t>(rounds.bytes) * state.iterations());
    state.counters["cpu_ms"] = Median(rounds.cpu[road]) * 1e3;
    if (road != kFolder) {
        state.counters["archive_cpu_ms"] = Median(rounds.archiveCpu[road]) * 1e3;
        state.counters["x_folder"] = Median(rounds.wall[road]) / Median(rounds.wall[kFolder]);
    }
}
BENCHMARK_CAPTURE(BM_Series300, folder, kFolder)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Series300, archive, kArchive)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Series300, archive_connection_per_reply, kArchivePerReply)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Series300, archive_plain_socket, kPlainSocket)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
