// The memory of learning a large file again: a 600-frame 512 x 512 16-bit
// file of 300 MiB (its pixels a hole of zeros, written at once) is viewed
// through the viewer core over the viewer tests' source, which reads each
// range from the file on the next loop turn. Its record made, the file is
// written again with a longer header (a 4 KiB private element before the
// pixels), frame 300 asked for and its first reply said changed, as a local
// source says it: the load queue judges the file by its head and reads the
// frame where it now lies.
//
// The span counted: from the frame's request to its arrival (the judging
// reads of the head and the frame's read included), not the package's
// set-up. Reported: the rise of the peak resident set over the span (the
// peak reset at its start through /proc/self/clear_refs), the bytes the
// source was asked for in it, and the file's size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ElementBytes.h"
#include "ViewerFixture.h"

namespace {

using namespace benchbytes;

constexpr std::uint32_t kFrames = 600, kSide = 512;
constexpr std::uint64_t kPixelBytes = std::uint64_t(kFrames) * kSide * kSide * 2;

// The file's header up to the Pixel Data element's header: `padding` bytes
// of a private element before it.
std::vector<std::uint8_t> Header(std::uint32_t padding)
{
    const std::string sopClass = "1.2.840.10008.5.1.4.1.1.4", instance = "1.2.826.0.1.3680043.9.7433.1.1";
    std::vector<std::uint8_t> meta;
    Long(meta, 0x0002, 0x0001, "OB", 2);
    meta.push_back(0);
    meta.push_back(1);
    Short(meta, 0x0002, 0x0002, "UI", sopClass + '\0');
    Short(meta, 0x0002, 0x0003, "UI", instance);
    Short(meta, 0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0');
    std::vector<std::uint8_t> out(128, 0);
    out.insert(out.end(), {'D', 'I', 'C', 'M'});
    Short(out, 0x0002, 0x0000, "UL", std::string(4, '\0'));
    const std::uint32_t length = std::uint32_t(meta.size());
    std::memcpy(out.data() + out.size() - 4, &length, 4);
    out.insert(out.end(), meta.begin(), meta.end());
    Short(out, 0x0008, 0x0016, "UI", sopClass + '\0');
    Short(out, 0x0008, 0x0018, "UI", instance);
    Short(out, 0x0008, 0x0060, "CS", "MR");
    Short(out, 0x0010, 0x0010, "PN", "JUDGE^BENCH ");
    Short(out, 0x0020, 0x000D, "UI", "1.2.826.0.1.3680043.9.7433.1.2");
    Short(out, 0x0020, 0x000E, "UI", "1.2.826.0.1.3680043.9.7433.1.3");
    UShort(out, 0x0028, 0x0002, 1);
    Short(out, 0x0028, 0x0004, "CS", "MONOCHROME2 ");
    Short(out, 0x0028, 0x0008, "IS", std::to_string(kFrames));
    UShort(out, 0x0028, 0x0010, kSide);
    UShort(out, 0x0028, 0x0011, kSide);
    UShort(out, 0x0028, 0x0100, 16);
    UShort(out, 0x0028, 0x0101, 16);
    UShort(out, 0x0028, 0x0102, 15);
    UShort(out, 0x0028, 0x0103, 0);
    if (padding > 0) {
        Short(out, 0x0029, 0x0010, "LO", "JUDGE BENCH ");
        Long(out, 0x0029, 0x1010, "OB", padding);
        out.resize(out.size() + padding, 0x5A);
    }
    Long(out, 0x7FE0, 0x0010, "OW", std::uint32_t(kPixelBytes));
    return out;
}

// Writes the header, then the pixels as a hole of zeros.
void WriteFile(const std::filesystem::path& path, std::uint32_t padding)
{
    const std::vector<std::uint8_t> header = Header(padding);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    }
    std::filesystem::resize_file(path, header.size() + kPixelBytes);
}

void BM_JudgeALargeFileSaidChanged(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvenix_judge_bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = folder / "before.dcm", after = folder / "after.dcm", image = folder / "image.dcm";
    WriteFile(before, 0);
    WriteFile(after, 4096);
    long rise = 0, asked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(image);
        std::filesystem::create_hard_link(before, image);
        viewertest::Road road;
        TnaRecordList records;
        auto node = viewertest::MakeSeries(folder.string() + "/", {"image.dcm"}, "MR", records);
        if (records.size() != 1 || road.packages->LoadPackage(std::move(node), records, 1, false) != "") {
            state.SkipWithError("the file did not load");
            break;
        }
        road.Settle();
        TnaDicomPackageBasis* package = road.packages->GetPackage(1);
        road.memory.Prepare(package);
        road.memory.Activate(package);
        // Written again: the same name, a longer header.
        std::filesystem::remove(image);
        std::filesystem::create_hard_link(after, image);
        const std::size_t reads = road.source.reads.size();
        if (!ResetPeak()) {
            state.SkipWithError("the peak resident set cannot be reset (/proc/self/clear_refs)");
            break;
        }
        const long base = StatusKiB("VmRSS:");
        state.ResumeTiming();

        package->GetNavigatorManager()->GoTo(300);
        road.memory.UpdatePrimary();
        package->GetObject(300)->GetShowPort()->GetPixelsBuffer()->Load();
        road.source.answers = {TestSource::Answer::FileChanged};
        road.source.Drain();

        state.PauseTiming();
        rise = StatusKiB("VmHWM:") - base;
        asked = 0;
        for (std::size_t i = reads; i < road.source.reads.size(); ++i) asked += long(road.source.reads[i].size);
        const TnaPixelsBuffer* frame = package->GetObject(300)->GetShowPort()->GetPixelsBuffer();
        if (frame->GetState() != 2 || frame->IsBlank()) state.SkipWithError("the frame was not drawn");
        state.ResumeTiming();
    }
    state.counters["peak_rise_MiB"] = double(rise) / 1024.0;
    state.counters["read_in_span_MiB"] = double(asked) / (1024.0 * 1024.0);
    state.counters["file_MiB"] = double(std::filesystem::file_size(after)) / (1024.0 * 1024.0);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_JudgeALargeFileSaidChanged)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
