// The cost of viewing one file of many tiny frames: a native 2 x 2 8-bit
// file of 16 Ki, 128 Ki and 1 Mi frames (the Pixel Data value 64 KiB, 512 KiB
// and 4 MiB) through the viewer core over the viewer tests' source, as the
// program loads a series: its record made from the file, the series package
// loaded (a view per frame), the ready poll answered, the memory manager's
// plan, the middle frame read and prepared, then the package given up.
//
// The span timed and counted: all of that, from the record's read to the
// package's end. Reported: the time, the rise of the peak resident set over
// the span (the peak reset at its start through /proc/self/clear_refs), the
// same per frame, and the views made.
//
// A series of such files of 1 Mi frames each (1, 4 and 8 files, one series)
// viewed the same way in one package, the span from the records' reads to
// the package's end: the frames of all its files count against the bound of
// one view.
//
// MPR asked of a series of 4 such files: the time and memory to the refusal
// of its planes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ElementBytes.h"
#include "FramedFileWriter.h"
#include "ViewerFixture.h"
#include "viewer/TnaDicomPackageMPR.h"

namespace {

using namespace benchbytes;

// A whole file: `frames` 2 x 2 frames of 8-bit samples, frame f's four
// samples 0, 1, f and f + 1 (modulo 256).
void WriteFile(const std::filesystem::path& path, std::uint32_t frames, std::uint32_t number = 1)
{
    const FramedFile spec{.uidStem = "1.2.826.0.1.3680043.9.7433.2",
                          .patientId = {},
                          .number = number,
                          .frames = frames,
                          .rows = 2,
                          .columns = 2,
                          .bitsAllocated = 8,
                          .pixelBytes = 4 * frames};
    WriteFramedFile(path, spec, [frames](std::vector<std::uint8_t>& out) {
        for (std::uint32_t f = 0; f < frames; ++f)
            out.insert(out.end(), {std::uint8_t(0), std::uint8_t(1), std::uint8_t(f), std::uint8_t(f + 1)});
    });
}

constexpr std::uint32_t kSeriesFrames = 1u << 20;

// `files` files of kSeriesFrames frames in `folder`, "frames1.dcm" on, the
// instances 1 on of one series; their names.
std::vector<std::string> WriteSeries(const std::filesystem::path& folder, std::uint32_t files)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    for (std::uint32_t i = 1; i <= files; ++i) {
        names.push_back("frames" + std::to_string(i) + ".dcm");
        WriteFile(folder / names.back(), kSeriesFrames, i);
    }
    return names;
}

void BM_ViewManyTinyFrames(benchmark::State& state)
{
    const std::uint32_t frames = std::uint32_t(state.range(0));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvenix_many_frames_bench";
    std::filesystem::create_directories(folder);
    WriteFile(folder / "frames.dcm", frames);
    long rise = 0;
    std::int32_t views = 0;
    for (auto _ : state) {
        const long base = StartPeakSpan(state);
        if (base < 0) break;
        {
            viewertest::Road road;
            TnaRecordList records;
            auto node = viewertest::MakeSeries(folder.string() + "/", {"frames.dcm"}, "OT", records);
            if (records.size() != 1 || road.packages->LoadPackage(std::move(node), records, 1, false) != "") {
                state.SkipWithError("the file did not load");
                break;
            }
            road.Settle();
            TnaDicomPackageBasis* package = road.packages->GetPackage(1);
            road.memory.Prepare(package);
            road.memory.Activate(package);
            views = package->GetCount();
            const std::int32_t middle = std::int32_t(frames / 2);
            package->GetNavigatorManager()->GoTo(middle);
            road.memory.UpdatePrimary();
            TnaPixelsBuffer* frame = package->GetObject(middle)->GetShowPort()->GetPixelsBuffer();
            frame->Load();
            road.Settle();
            // Frame f holds 0, 1, f, f + 1.
            if (frame->GetState() != 2 || frame->IsBlank() || frame->GetBuffer() == nullptr) {
                state.SkipWithError("the frame was not drawn");
                break;
            }
            road.packages->ReleasePackage(package);
        }
        rise = EndPeakSpan(state, base);
    }
    state.counters["frames"] = double(frames);
    state.counters["views"] = double(views);
    state.counters["peak_rise_MiB"] = double(rise) / 1024.0;
    state.counters["peak_rise_B_per_frame"] = double(rise) * 1024.0 / double(frames);
    std::filesystem::remove_all(folder);
}

void BM_ViewSeriesOfManyFramedFiles(benchmark::State& state)
{
    const std::uint32_t files = std::uint32_t(state.range(0));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvenix_many_frames_series_bench";
    const std::vector<std::string> names = WriteSeries(folder, files);
    long rise = 0;
    std::int32_t views = 0;
    for (auto _ : state) {
        const long base = StartPeakSpan(state);
        if (base < 0) break;
        {
            viewertest::Road road;
            TnaRecordList records;
            auto node = viewertest::MakeSeries(folder.string() + "/", names, "OT", records);
            if (records.size() != files || road.packages->LoadPackage(std::move(node), records, 1, false) != "") {
                state.SkipWithError("the files did not load");
                break;
            }
            road.Settle();
            TnaDicomPackageBasis* package = road.packages->GetPackage(1);
            road.memory.Prepare(package);
            road.memory.Activate(package);
            views = package->GetCount();
            const std::int32_t middle = views / 2;
            package->GetNavigatorManager()->GoTo(middle);
            road.memory.UpdatePrimary();
            TnaPixelsBuffer* frame = package->GetObject(middle)->GetShowPort()->GetPixelsBuffer();
            frame->Load();
            road.Settle();
            if (frame->GetState() != 2 || frame->IsBlank() || frame->GetBuffer() == nullptr) {
                state.SkipWithError("the frame was not drawn");
                break;
            }
            road.packages->ReleasePackage(package);
        }
        rise = EndPeakSpan(state, base);
    }
    state.counters["files"] = double(files);
    state.counters["frames"] = double(files) * kSeriesFrames;
    state.counters["views"] = double(views);
    state.counters["peak_rise_MiB"] = double(rise) / 1024.0;
    std::filesystem::remove_all(folder);
}

// MPR asked of a series of 4 such files of 1 Mi frames (16 MiB): the View's
// bound leaves the first file's frames as the slices, a plane 1 Mi rows deep.
// The span: the records' reads and the MPR's load until its planes are
// refused: at the load itself when the planes are checked from the records,
// else once every slice of the window was read (the planes show their
// refusal only when the slices are ready). Reported: the time, the peak
// resident set's rise, the reads sent to the source and whether the load
// itself refused.
void BM_MPRSeriesOfManyFramedFiles(benchmark::State& state)
{
    const std::uint32_t files = std::uint32_t(state.range(0));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvenix_many_frames_mpr_bench";
    const std::vector<std::string> names = WriteSeries(folder, files);
    long rise = 0;
    std::size_t reads = 0;
    bool atLoad = false;
    for (auto _ : state) {
        const long base = StartPeakSpan(state);
        if (base < 0) break;
        {
            viewertest::Road road;
            TnaRecordList records;
            auto node = viewertest::MakeSeries(folder.string() + "/", names, "OT", records);
            if (records.size() != files) {
                state.SkipWithError("the files did not load");
                break;
            }
            const std::string refusal = road.packages->LoadPackage(std::move(node), records, 1, true);
            std::string planes = refusal;
            atLoad = !refusal.empty();
            if (!atLoad) {
                road.Settle();
                TnaDicomPackageBasis* package = road.packages->GetPackage(1);
                road.memory.Prepare(package);
                road.memory.Activate(package);
                auto* mpr = dynamic_cast<TnaDicomPackageMPR*>(package);
                if (mpr == nullptr) {
                    state.SkipWithError("no MPR package");
                    break;
                }
                mpr->GetMPRManager()->StartLoading();
                while (road.queue->IsBusy() || !road.source.pending.empty())
                    if (road.source.Turn() == 0 && road.source.pending.empty()) break;
                planes = package->GetObject(1)->GetShowPort()->GetPixelsBuffer()->GetRefusal();
                road.packages->ReleasePackage(package);
            }
            reads = road.source.reads.size();
            if (planes.find("plane size 2 x 1048576 out of range") == std::string::npos) {
                state.SkipWithError(("the planes were not refused: " + planes).c_str());
                break;
            }
        }
        rise = EndPeakSpan(state, base);
    }
    state.counters["files"] = double(files);
    state.counters["reads"] = double(reads);
    state.counters["refused_at_load"] = atLoad ? 1.0 : 0.0;
    state.counters["peak_rise_MiB"] = double(rise) / 1024.0;
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_MPRSeriesOfManyFramedFiles)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK(BM_ViewSeriesOfManyFramedFiles)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK(BM_ViewManyTinyFrames)
    ->Arg(16 << 10)
    ->Arg(128 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
