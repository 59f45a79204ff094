// Reads through the folder source of every file of a one-folder file set of
// 2,400 and 4,800 small images (2 x 2 samples), whose records ("StatInfo.dat", DICOMDIR) name
// the files in upper case, once with the files under those names and once
// with the same files named in lower case (as an ISO 9660 disc mounted with
// map=normal shows them). Each file's first frame is asked for as a range,
// one request in flight, as the viewer's loads ask. Both folders are aged an
// hour before each pass, as a disc's folders are, and so are read again
// (listed) inside every pass. Targets: lower case within 1.2x matching case,
// and matching case no slower than 1.2x its time before the folder listings
// were kept (bench/RESULTS.md gives that time).
// The file sets are generated once per run with tests/records/fileset_make.py
// and our `fileset build`.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/images/TabDICOMFileWriteRead.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TsgClientManager.h"

namespace {

namespace fs = std::filesystem;

int Run(const std::string& command) { return std::system(command.c_str()); }

struct Frame {
    std::string file;
    std::uint64_t offset, size;
};

// A file set of `count` images in one folder under matching and lower-case
// names.
struct FileSet {
    std::string matching, lower;  // the folders, with a trailing "/"
    std::vector<Frame> frames;    // each file's first frame, as its record names it
    std::string error;
};

// This run's folder, removed at the end.
struct Workspace {
    fs::path folder = fs::temp_directory_path() / ("local_names_bench_" + std::to_string(::getpid()));
    ~Workspace()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const fs::path& Work()
{
    static const Workspace workspace;
    return workspace.folder;
}

FileSet Make(int count)
{
    FileSet set;
    const fs::path work = Work() / std::to_string(count);
    set.matching = (work / "matching").string() + "/";
    set.lower = (work / "lower").string() + "/";
    fs::create_directories(work);
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        char entry[160];
        std::snprintf(entry, sizeof entry, "%s{\"path\": \"IM%06d\", \"instance_number\": \"%d\"}", i ? ", " : "",
                      i + 1, i + 1);
        json += entry;
    }
    std::ofstream(work / "files.json") << json << "]";
    if (Run("/usr/bin/python3 " + std::string(ORVENIX_SOURCE_DIR) + "/tests/records/fileset_make.py '" +
            set.matching + "' < '" + (work / "files.json").string() + "'") != 0 ||
        Run(std::string(ORVENIX_BINARY_DIR) + "/tools/fileset build '" + set.matching + "' >/dev/null") != 0) {
        set.error = "the file set was not made";
        return set;
    }
    // The same files under lower-case names (links), the records as they are.
    fs::create_directories(set.lower);
    for (const auto& entry : fs::directory_iterator(set.matching)) {
        const std::string name = entry.path().filename().string();
        if (name == "DICOMDIR" || name == "StatInfo.dat") {
            fs::copy_file(entry.path(), set.lower + name);
            continue;
        }
        std::string folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
        fs::create_hard_link(entry.path(), set.lower + folded);
    }
    std::ifstream in(set.matching + "StatInfo.dat", std::ios::binary);
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    TabDICOMFileWriteRead reader;
    for (const auto& record : reader.ReadAll(stat.data(), stat.size()))
        if (record->FFrameCount > 0)
            set.frames.push_back({std::string(record->FFileName.View()), record->FFrameOffsets[0],
                                  record->FFrameSizes[0]});
    if (set.frames.size() != static_cast<std::size_t>(count))
        set.error = "the file set has " + std::to_string(set.frames.size()) + " records";
    return set;
}

FileSet& Generated(int count)
{
    static std::map<int, FileSet> sets;
    auto it = sets.find(count);
    if (it == sets.end()) it = sets.emplace(count, Make(count)).first;
    return it->second;
}

struct Waiter : TsgRequester {
    int replies = 0;
    std::uint64_t bytes = 0;
    void OnFileRangeResult(std::uint32_t, TsgClientBasis::Buffer buffer, std::uint8_t) override
    {
        ++replies;
        bytes += buffer ? buffer->FSize : 0;
    }
};

// Sleeps until an event comes; the overload with a time limit ignores
// WaitForMoreEvents and would spin.
void WaitFor(Waiter& waiter, int count)
{
    while (waiter.replies < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_ReadEveryFile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool lower = state.range(1) != 0;
    FileSet& set = Generated(count);
    if (!set.error.empty()) return state.SkipWithError(set.error.c_str());
    const std::string root = lower ? set.lower : set.matching;
    TsgClientManager manager;
    const std::uint32_t client = manager.AddLocalClient(root, "OrveNix");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::last_write_time(root, fs::file_time_type::clock::now() - std::chrono::hours(1));
        state.ResumeTiming();
        Waiter waiter;
        int n = 0;
        for (const Frame& frame : set.frames) {
            auto route = std::make_unique<TanBufferObject>();
            TsgClientBasis::AppendClientId(*route, client);
            manager.ReadFileRange(TabRequestIds::Next(), root + frame.file, std::move(route), frame.offset,
                                  frame.size, '1', '2', waiter);
            WaitFor(waiter, ++n);
        }
        manager.CloseRequests(waiter);
        if (waiter.bytes == 0) return state.SkipWithError("nothing was read");
        bytes += waiter.bytes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["files"] = count;
}
BENCHMARK(BM_ReadEveryFile)
    ->ArgNames({"images", "lower"})
    ->Args({2400, 0})
    ->Args({2400, 1})
    ->Args({4800, 0})
    ->Args({4800, 1})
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
