// The sources, side by side with their peers in one run:
//  - every frame of a generated 300-slice 512 x 512 16-bit series read through
//    the folder source, one request in flight, next to pread of the same
//    ranges; at reply delay 0 (the default) and, reported beside, 50 ms;
//  - a filtered query of a generated 10,000-image file set through the folder
//    source, next to pydicom's FileSet over the same DICOMDIR;
//  - the same series' frames read from the fake archive (a separate Python
//    process on 127.0.0.1) through the remote-archive client.
// The data are generated once per run in the system's temporary folder with
// make_ct_series.py, tests/records/fileset_make.py and our `fileset build`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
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

// Reads every frame, one request in flight, through the client of `clientId`
// with the route prefix given (an archive's address) and paths under `root`.
void ReadSeries(benchmark::State& state, TsgClientManager& manager, std::uint32_t clientId,
                const std::vector<unsigned char>& hops, const std::string& root)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        Waiter waiter;
        int n = 0;
        for (const Frame& frame : data.frames) {
            auto route = std::make_unique<TanBufferObject>();
            if (!hops.empty()) route->Append(static_cast<std::uint32_t>(hops.size()), hops.data());
            TsgClientBasis::AppendClientId(*route, clientId);
            manager.ReadFileRange(TabRequestIds::Next(), root + frame.file, std::move(route), frame.offset, frame.size,
                                  '1', '2', waiter);
            WaitFor(waiter, ++n);
        }
        manager.CloseRequests(waiter);
        bytes += waiter.bytes;
    }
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

// The fake archive serving the series' folder, as a separate process whose
// report lines go to a file.
struct Fake {
    pid_t pid = -1;
    int port = 0;
    fs::path catalog = fs::temp_directory_path() / ("sources_bench_catalog_" + std::to_string(::getpid()) + ".json");
    fs::path report = fs::temp_directory_path() / ("sources_bench_fake_" + std::to_string(::getpid()) + ".log");
    int commands = -1;  // its standard input: it runs until that closes
    explicit Fake(const std::string& root)
    {
        std::ofstream(catalog) << "{\"root\": \"" << root << "\"}";
        int input[2];
        if (::pipe(input) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(input[0], 0);
            ::close(input[1]);
            const std::string catalogArg = "--catalog=" + catalog.string();
            ::execl("/usr/bin/python3", "python3", ORVENIX_FAKE_ARCHIVE, catalogArg.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(input[0]);
        commands = input[1];
        // Its first line: {"event": "ready", "port": P}.
        for (int tries = 0; tries < 400 && port == 0; ++tries) {
            ::usleep(50000);
            std::ifstream in(report);
            std::string line;
            if (std::getline(in, line) && line.find("\"port\": ") != std::string::npos)
                port = std::atoi(line.c_str() + line.find("\"port\": ") + 8);
        }
    }
    ~Fake()
    {
        if (commands >= 0) ::close(commands);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove(catalog, ec);
        fs::remove(report, ec);
    }
};

void BM_ArchiveSeries(benchmark::State& state)
{
    Fake fake(Generated().series);
    if (fake.port == 0) return state.SkipWithError("the fake archive did not start");
    TsgClientManager manager;
    std::vector<std::string> servers = {"127.0.0.1"};
    const std::int64_t client =
        manager.AddRemoteClientWithLogon(static_cast<std::uint16_t>(fake.port), "127.0.0.1", &servers, "", "");
    if (client < 0) return state.SkipWithError(manager.LastError().c_str());
    ReadSeries(state, manager, static_cast<std::uint32_t>(client), {127, 0, 0, 1}, "");
}
BENCHMARK(BM_ArchiveSeries)->Iterations(2)->Unit(benchmark::kMillisecond);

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
