// Window/level per render: the ramp rebuild and the per-sample lookup of a
// 512 x 512 frame; and the visible-rectangle computation per draw.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "display/view/TnaColorTable.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaWindowLevel.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

// The frame is 512 x 512 with two bytes a sample; only the stored bit depth varies between
// callers.
std::unique_ptr<TabDICOMFileInfo> Record(std::int32_t bitsStored)
{
    auto record = std::make_unique<TabDICOMFileInfo>();
    record->FRows = record->FColumns = 512;
    record->FBitsStored = bitsStored;
    record->FBytesPerSample = 2;
    record->FRescaleIntercept = -1024;
    record->FPhotometric = 2;
    return record;
}

void BM_RampRebuild(benchmark::State& state)
{
    auto record = Record(static_cast<std::int32_t>(state.range(0)));
    TnaDicomProcessingUsual view(512, 512, false);
    TnaWindowLevel wl;
    // The window/level object is handed bare pointers, so the record and the view are declared
    // before it and outlive it.
    wl.Attach(record.get(), &view, nullptr);  // default: the whole stored range
    for (auto _ : state) benchmark::DoNotOptimize(wl.Update().GetData());
    // Items are stored values: 1 << 12 = 4096 for the first argument and 65536 for the second, so
    // the two rates compare per value.
    state.SetItemsProcessed(state.iterations() * (std::int64_t(1) << state.range(0)));
}
BENCHMARK(BM_RampRebuild)->Arg(12)->Arg(16);

void BM_FrameLookup(benchmark::State& state)
{
    auto record = Record(12);
    TnaDicomProcessingUsual view(512, 512, false);
    TnaWindowLevel wl;
    wl.Attach(record.get(), &view, nullptr);
    wl.SetWindow(400);
    wl.SetLevel(40);
    std::vector<std::int16_t> samples(512 * 512);
    // Scatters the values so that neighbours differ: i = 1 gives 2481 and i = 2 gives 866. The
    // modulus keeps them within the record's 12 bits.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t((i * 2654435761u) % 4096);
    std::vector<std::uint8_t> out(samples.size());
    for (auto _ : state) {
        // Update() sits inside the timed loop, so its cost counts once per frame.
        const TnaColorTable& table = wl.Update();
        for (std::size_t i = 0; i < samples.size(); ++i) out[i] = table.Lookup(samples[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(samples.size()));
}
BENCHMARK(BM_FrameLookup);

void BM_VisibleRect(benchmark::State& state)
{
    TnaDicomProcessingUsual view(512, 512, false);
    view.SetFitMode(3);
    std::int32_t w = 400;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.GetVisibleRect(w, 300));
        // The width alternates between 400 and 401, so no call repeats the size of the one before
        // it.
        w = w == 400 ? 401 : 400;
    }
}
BENCHMARK(BM_VisibleRect);

}  // namespace

BENCHMARK_MAIN();
