// Loading a series through the viewer core: a 300-slice 512 x 512 16-bit CT
// series (written by make_ct_series.py with pydicom) goes through the package
// manager, the main memory manager and the load queue over a source that
// answers each read on the next loop turn, from the first request to the last
// frame prepared. Beside it in the same run: a plain read() of the same
// files, and DCMTK loading each file and its pixel data. Also the memory
// manager's planning (Prepare) and range update (UpdatePrimary) over a series
// of 5,000 images. The series' frames must be held, so a second read()
// baseline reads each file into a buffer of its own, kept, and a third into
// mappings populated at once, as the viewer's frame blocks are.
//
// The 2,400-image case runs once more over the folder source itself (client
// manager, folder client and gate, replies on the Qt main loop), with the
// series' route as a query of that folder gives it, so that every frame read
// takes the road a viewed folder's reads take, checks included.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <functional>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSource.h"
#include "display/ShowPortFixture.h"
#include "display/view/TnaDisplayLog.h"
#include "platform/PopulatedMemory.h"
#include "records/FakeClock.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TsgClientManager.h"
#include "viewer/TabDicomPackageManager.h"
#include "viewer/TabQueueLoadFromFile.h"
#include "viewer/TnaMemoryManager.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#pragma GCC diagnostic pop

#include "CachedCtSeries.h"
#include "CallgrindSpan.h"

namespace {

constexpr int kSlices = benchsupport::kCachedSlices;

const std::string& SeriesFolder() { return benchsupport::CachedCtSeriesFolder(); }

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (int k = 0; k < kSlices; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "ct_%03d.dcm", k);
        names.push_back(name);
    }
    return names;
}

std::unique_ptr<TabPatientContainerNode> Series(TnaRecordList& records, const std::vector<std::string>& names,
                                                const std::string& folder = SeriesFolder())
{
    auto patient = std::make_unique<TabPatientContainerNode>();
    auto study = std::make_unique<TabStudyContainerNode>();
    auto series = std::make_unique<TabSeriesContainerNode>();
    series->FFolder = folder;
    series->SetField(4, "CT");
    TabSeriesContainerNode* s = study->AddSeries(std::move(series));
    patient->AddStudy(std::move(study));
    for (const std::string& name : names) {
        auto record = fixture::ReadRecord(s->FFolder, name, s);
        if (!record) continue;
        records.push_back(record.get());
        s->AddImage(TabImageRecord(std::move(record)));
    }
    return patient;
}

// The folder source as the program's source manager hands the load queue's
// reads to it: through the client manager, each reply on the main loop.
class FolderSource : public TabSourceDicomFileManagerBasis {
public:
    explicit FolderSource(TsgClientManager& manager) : FManager(manager), FReplies(*this) {}
    void ReadFileRange(std::uint32_t requestId, const std::string& path, const TanBufferObject* route,
                       std::int64_t offset, std::int64_t size, std::uint8_t flag1, std::uint8_t flag2) override
    {
        ++FOutstanding;
        FManager.ReadFileRange(requestId, path, route ? route->Clone(true) : nullptr, std::uint64_t(offset),
                               std::uint64_t(size), flag1, flag2, FReplies);
    }
    void ReadHeaderInfo(std::uint32_t requestId, const std::string& path, const TanBufferObject* route) override
    {
        ++FOutstanding;
        FManager.ReadHeaderInfo(requestId, path, route ? route->Clone(true) : nullptr, FReplies);
    }
    // One turn of the main loop while reads wait; 0 when none does.
    std::size_t Turn()
    {
        if (FOutstanding == 0) return 0;
        QCoreApplication::processEvents();
        return 1;
    }

private:
    struct Replies : TsgRequester {
        explicit Replies(FolderSource& owner) : FOwner(owner) {}
        void OnFileRangeResult(std::uint32_t id, TsgClientBasis::Buffer bytes, std::uint8_t flag) override
        {
            --FOwner.FOutstanding;
            if (FOwner.OnFileRangeResult) FOwner.OnFileRangeResult(id, std::move(bytes), flag);
        }
        void OnHeaderInfoResult(std::uint32_t id, TsgClientBasis::HeaderRows rows) override
        {
            --FOwner.FOutstanding;
            if (FOwner.OnHeaderInfoResult) FOwner.OnHeaderInfoResult(id, std::move(rows));
        }
        FolderSource& FOwner;
    };
    TsgClientManager& FManager;
    Replies FReplies;
    std::size_t FOutstanding = 0;
};

// A folder of the program's sources: its client, and the route its query
// gives the folder's series.
struct FolderOfSource {
    TsgClientManager manager;
    std::unique_ptr<TanBufferObject> route;
    std::string error;
};

// A record read from a record file has not had its file's layout checked
// (a tree whose records keep no such mark has nothing to clear).
template <typename Record>
void ForgetLayoutIfKept(Record& record)
{
    if constexpr (requires { record.FLayoutChecked; }) record.FLayoutChecked = false;
}

// Everything one load needs, made and destroyed outside the timed part.
struct LoadRun {
    TnaRecordList records;
    std::unique_ptr<TabPatientContainerNode> node;
    FakeClock clock;
    TestSource source;
    // Over the folder source instead of the test source, when given.
    std::unique_ptr<FolderSource> folderSource;
    TnaMainMemoryManager memory;
    std::unique_ptr<TabQueueLoadFromFile> queue;
    std::unique_ptr<TabDicomPackageManager> packages;
    TnaDicomPackageBasis* ready = nullptr;

    // `forget`: the records do not know their files' byte order, as records
    // read from a record file do not.
    explicit LoadRun(const std::vector<std::string>& names, bool forget = false,
                     const std::string& folder = SeriesFolder(), FolderOfSource* of = nullptr)
    {
        node = Series(records, names, folder);
        if (of != nullptr) {
            folderSource = std::make_unique<FolderSource>(of->manager);
            node->FStudies[0]->FSeriesList[0]->SetSourceAddress(of->route->Clone(true));
        }
        if (forget)
            for (TsgDICOMFileInfoWithPixelRepresentation* record : records) {
                record->FByteOrderKnown = false;
                record->FBigEndianPixels = false;
                record->FSwappedBytePairs = false;
                ForgetLayoutIfKept(*record);
            }
        memory.ComputeBudget(1000);
        TabSourceDicomFileManagerBasis* reads = folderSource ? static_cast<TabSourceDicomFileManagerBasis*>(folderSource.get())
                                                             : &source;
        queue = std::make_unique<TabQueueLoadFromFile>(reads, [this] { return clock.NewTimer(); },
                                                       [](auto&, auto&) {});
        packages = std::make_unique<TabDicomPackageManager>(&memory, [this] { return clock.NewTimer(); });
        packages->OnReadPixels = [this](const std::string& path, std::uint64_t offset, std::uint64_t count,
                                        TiaShowPortBasis* port, TnaPixelsBuffer* destination,
                                        TabSeriesContainerNode* series) {
            queue->RequestPixels(path, offset, count, port, destination, series);
        };
        packages->OnPackageReady = [this](TnaDicomPackageBasis* p) { ready = p; };
    }
    ~LoadRun()
    {
        packages.reset();
        queue.reset();
    }
    std::size_t Turn() { return folderSource ? folderSource->Turn() : source.Turn(); }
};

// What the viewer manager does before new records reach the viewer: a queue
// that keeps byte orders learnt from files forgets them (an earlier tree's
// queue has nothing to forget).
template <typename Queue>
void ForgetByteOrdersIfKept(Queue& queue)
{
    if constexpr (requires { queue.ForgetByteOrders(); }) queue.ForgetByteOrders();
}

// First request to last frame prepared, through the viewer core.
// `sourceFor`, when given, makes a new folder source before each load,
// outside the timed part (in place of `of`).
// `name` names the case's loads for callgrind (CallgrindSpan).
void LoadThroughTheViewer(benchmark::State& state, const std::vector<std::string>& names, bool forget,
                          const std::string& folder, FolderOfSource* of = nullptr,
                          const std::function<FolderOfSource*()>& sourceFor = {},
                          const std::string& name = "BM_ViewerLoad")
{
    SetDisplayLogHandler([](std::string_view) {});
    const std::int32_t count = std::int32_t(names.size());
    std::unique_ptr<LoadRun> run;
    // Loads of this case in the process so far (a folder source kept across
    // runs knows its files from the second on).
    static std::map<std::string, int> loadsOf;
    int& loads = loadsOf[name];
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        if (sourceFor) of = sourceFor();
        if (of != nullptr && !of->error.empty()) {
            state.SkipWithError(of->error.c_str());
            break;
        }
        run = std::make_unique<LoadRun>(names, forget, folder, of);
        const std::string span_name = name + " load " + std::to_string(++loads);
        state.ResumeTiming();
        benchsupport::CallgrindSpan span;

        ForgetByteOrdersIfKept(*run->queue);
        run->packages->LoadPackage(std::move(run->node), run->records, 1, false);
        run->clock.Advance(TnaDicomPackageBasis::kReadyPollMs);
        TnaDicomPackageBasis* ready = run->ready;
        run->memory.Prepare(ready);
        run->memory.Activate(ready);
        TnaNavigatorManagerBasis* nav = ready->GetNavigatorManager();
        const std::int32_t tiles = nav->GetMaxTiles() >= 16 ? 4 : 1;
        nav->SetMatrix(tiles, tiles);
        for (std::int32_t page = 0; page < ready->GetCount(); page += tiles * tiles) {
            nav->GoTo(page);
            run->memory.UpdatePrimary();
            for (std::int32_t i = nav->GetPageStart(); i <= nav->GetPageEnd(); ++i)
                ready->GetObject(i)->GetShowPort()->GetPixelsBuffer()->Load();
            while (run->Turn() > 0) {
            }
        }
        if (ready->GetCount() != count ||
            ready->GetObject(count - 1)->GetShowPort()->GetPixelsBuffer()->GetState() != 2)
            state.SkipWithError("last frame not prepared");
        span.Stop(span_name);
    }
    run.reset();
    state.counters["frames"] = count;
    SetDisplayLogHandler(nullptr);
}

void BM_ViewerLoad(benchmark::State& state) { LoadThroughTheViewer(state, Names(), state.range(0) != 0, SeriesFolder()); }
// Argument: the records do not know their byte order (1) or do (0).
BENCHMARK(BM_ViewerLoad)->ArgName("unknown_order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,400 native 64 x 64 images (make_small_series.py), little or big endian,
// made once per order and removed at the end of the process; with their file
// set built (DICOMDIR and "StatInfo.dat") when `fileSet`.
const std::string& SmallSeries(bool big, bool fileSet, std::string& error)
{
    static struct Folders {
        std::string path[2];
        bool built[2] = {false, false};
        ~Folders()
        {
            std::error_code ec;
            for (const std::string& p : path)
                if (!p.empty()) std::filesystem::remove_all(p, ec);
        }
    } folders;
    std::string& folder = folders.path[big];
    if (folder.empty()) {
        folder = (std::filesystem::temp_directory_path() /
                  ("viewer_load_bench_small_" + std::to_string(::getpid()) + (big ? "_big/" : "_little/")))
                     .string();
        const std::string command = "/usr/bin/python3 " + std::string(ORVENIX_BENCH_DIR) + "/make_small_series.py " +
                                    folder + " 2400" + (big ? " --big" : "");
        if (std::system(command.c_str()) != 0) error = "make_small_series.py failed";
    }
    if (fileSet && error.empty() && !folders.built[big]) {
        QVN_dicom::TanDicomFileSet set;
        if (!set.BuildFromFolder(folder) || !set.SaveDicomDir() || !set.SaveStatInfo())
            error = "the file set was not built: " + set.LastError();
        // Files written just now are not yet settled (the gate reads each
        // image's instance again at every read of it for two seconds): the
        // folders a user views are older.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        folders.built[big] = true;
    }
    return folder;
}

std::vector<std::string> SmallNames()
{
    std::vector<std::string> names;
    for (int k = 1; k <= 2400; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "IM%06d", k);
        names.push_back(name);
    }
    return names;
}

// Records that do not know their byte order, as records read from a record
// file do not: each file's order is learnt with its frame's read.
void BM_ViewerLoad2400Small(benchmark::State& state)
{
    std::string error;
    const std::string& folder = SmallSeries(state.range(0) != 0, false, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    LoadThroughTheViewer(state, SmallNames(), true, folder);
}
// Argument: big endian (1) or little endian (0).
BENCHMARK(BM_ViewerLoad2400Small)->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder source of its own on `folder`, queried once: the route its
// query gives the folder's series.
std::unique_ptr<FolderOfSource> QueriedFolder(const std::string& folder)
{
    auto of = std::make_unique<FolderOfSource>();
    struct Lists : TsgRequester {
        std::unique_ptr<TabPatientList> list;
        void OnQueryResult(std::uint32_t, TsgClientBasis::PatientList l) override { list = std::move(l); }
    } lists;
    TabFiltersContainer filters;
    for (std::int32_t i = 0; i < filters.GetCount(); ++i) filters.GetField(i)->SetText("");
    const std::uint32_t client = of->manager.AddLocalClient(folder, "OrveNix");
    of->manager.Query(TabRequestIds::Next(), filters, client, lists);
    while (!lists.list) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    of->manager.CloseRequests(lists);
    if (lists.list->FPatients.empty() || lists.list->FPatients[0]->FStudies.empty() ||
        lists.list->FPatients[0]->FStudies[0]->FSeriesList.empty())
        of->error = "the folder's query listed no series";
    else
        of->route = lists.list->FPatients[0]->FStudies[0]->FSeriesList[0]->FSourceAddress->Clone(true);
    return of;
}

// The same over the folder source, the series' route from a query of the
// folder's file set.
void BM_ViewerLoad2400SmallFromFolder(benchmark::State& state)
{
    const bool big = state.range(0) != 0;
    std::string error;
    const std::string& folder = SmallSeries(big, true, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    static std::unique_ptr<FolderOfSource> sources[2];
    std::unique_ptr<FolderOfSource>& of = sources[big];
    if (!of) of = QueriedFolder(folder);
    if (!of->error.empty()) return state.SkipWithError(of->error.c_str());
    LoadThroughTheViewer(state, SmallNames(), true, folder, of.get(), {},
                         "BM_ViewerLoad2400SmallFromFolder/big:" + std::to_string(int(big)));
    state.counters["route_bytes"] = double(of->route->FSize);
}
// Argument: big endian (1) or little endian (0).
BENCHMARK(BM_ViewerLoad2400SmallFromFolder)
    ->ArgName("big")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A first view of the folder: a new source (client and gate) queried before
// each load, so that every file is read by a gate that has not read it yet.
void BM_ViewerLoad2400SmallFromFolderFirstView(benchmark::State& state)
{
    const bool big = state.range(0) != 0;
    std::string error;
    const std::string& folder = SmallSeries(big, true, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    std::unique_ptr<FolderOfSource> of;
    std::unique_ptr<FolderOfSource> previous;
    LoadThroughTheViewer(state, SmallNames(), true, folder, nullptr, [&] {
        // The load that used the last source has been destroyed by now.
        previous = std::move(of);
        previous.reset();
        of = QueriedFolder(folder);
        return of.get();
    }, "BM_ViewerLoad2400SmallFromFolderFirstView/big:" + std::to_string(int(big)));
}
// Argument: big endian (1) or little endian (0).
BENCHMARK(BM_ViewerLoad2400SmallFromFolderFirstView)
    ->ArgName("big")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading the same files whole with read().
void BM_PlainRead(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& name : names) {
            int fd = ::open((SeriesFolder() + name).c_str(), O_RDONLY);
            if (fd < 0) continue;
            ssize_t n;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += std::size_t(n);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the same files whole with read(), each into a new buffer of its own
// kept until all are read (holding the series, as the viewer must).
void BM_PlainReadKept(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    for (auto _ : state) {
        std::vector<std::unique_ptr<char[]>> kept;
        std::size_t total = 0;
        for (const std::string& name : names) {
            int fd = ::open((SeriesFolder() + name).c_str(), O_RDONLY);
            if (fd < 0) continue;
            const off_t size = ::lseek(fd, 0, SEEK_END);
            kept.emplace_back(new char[std::size_t(size)]);
            ssize_t n, got = 0;
            while (got < size && (n = ::pread(fd, kept.back().get() + got, std::size_t(size - got), got)) > 0) got += n;
            total += std::size_t(got);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        kept.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainReadKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, each file read into a mapping of its own whose pages were
// populated in one call, as the viewer's frame blocks are: the floor of a
// load that holds the series on this machine.
void BM_PlainReadPopulated(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    for (auto _ : state) {
        std::vector<std::pair<void*, std::size_t>> kept;
        std::size_t total = 0;
        for (const std::string& name : names) {
            int fd = ::open((SeriesFolder() + name).c_str(), O_RDONLY);
            if (fd < 0) continue;
            const off_t size = ::lseek(fd, 0, SEEK_END);
            void* block = platform::MapPopulated(std::size_t(size));
            if (!block) {
                ::close(fd);
                continue;
            }
            kept.emplace_back(block, std::size_t(size));
            ssize_t n, got = 0;
            while (got < size && (n = ::pread(fd, static_cast<char*>(block) + got, std::size_t(size - got), got)) > 0)
                got += n;
            total += std::size_t(got);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        for (auto& [block, size] : kept) platform::UnmapPopulated(block, size);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainReadPopulated)->Unit(benchmark::kMillisecond)->UseRealTime();

// DCMTK: each file loaded with its pixel data.
void BM_DcmtkRead(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& name : names) {
            DcmFileFormat file;
            if (file.loadFile((SeriesFolder() + name).c_str()).bad()) continue;
            const Uint16* pixels = nullptr;
            unsigned long count = 0;
            if (file.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels, &count).good()) total += count;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DcmtkRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// A series of 5,000 images (copies of one slice's record) for the planner.
struct LargeSeries {
    FakeClock clock;
    TnaMainMemoryManager memory;
    std::unique_ptr<TabDicomPackageManager> packages;
    TnaDicomPackageBasis* package = nullptr;
    LargeSeries()
    {
        memory.ComputeBudget(1000);
        packages = std::make_unique<TabDicomPackageManager>(&memory, [this] { return clock.NewTimer(); });
        TnaRecordList one;
        auto node = Series(one, {"ct_000.dcm"});
        TabSeriesContainerNode* series = node->FStudies[0]->FSeriesList[0].get();
        TnaRecordList records = one;
        for (int i = 1; i < 5000; ++i) {
            auto copy = one[0]->Clone();
            records.push_back(copy.get());
            series->AddImage(TabImageRecord(std::move(copy)));
        }
        packages->LoadPackage(std::move(node), records, 1, false);
        package = packages->GetPackage(1);
    }
};

void BM_Prepare5000(benchmark::State& state)
{
    LargeSeries s;
    for (auto _ : state) s.memory.Prepare(s.package);
    benchmark::DoNotOptimize(s.package->GetNavigatorManager()->GetCapacity());
}
BENCHMARK(BM_Prepare5000)->Unit(benchmark::kMicrosecond);

void BM_UpdatePrimary5000(benchmark::State& state)
{
    LargeSeries s;
    s.memory.Prepare(s.package);
    s.memory.Activate(s.package);
    TnaNavigatorManagerBasis* nav = s.package->GetNavigatorManager();
    nav->SetMatrix(4, 4);
    std::int32_t page = 0;
    for (auto _ : state) {
        page = (page + 16) % 5000;
        nav->GoTo(page);
        s.memory.UpdatePrimary();
    }
}
BENCHMARK(BM_UpdatePrimary5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The folder source answers on the Qt main loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
