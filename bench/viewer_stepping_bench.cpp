// Stepping a series held in memory through the viewer core, beside the floor
// of the same pictures drawn straight by the display engine:
// - one image at a time in a 1 x 1 viewport: the navigator adapter's step
//   (navigator, memory update, captions, grid, draw) and the canvas paint,
//   against drawing the next image's show port on the canvas and painting it;
// - a 4 x 4 page at a time: the adapter's next page and the 16 canvases
//   painted, against drawing the 16 images of the next page and painting them.
// The 300-slice 512 x 512 CT series of make_ct_series.py, every frame
// prepared first. Offscreen Qt; steps per second reported. One run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ViewerFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "platform/PlatformTimer.h"
#include "viewer/adapters/TnaNavigatorInterface.h"
#include "viewer/show/TnaShowDicomPackage.h"

#include "CachedCtSeries.h"

namespace {

constexpr int kSlices = benchsupport::kCachedSlices;

QApplication& App() { return benchsupport::OffscreenApp("viewer_stepping_bench"); }

std::string SeriesFolder() { return benchsupport::CachedCtSeriesFolder(); }

// The series loaded with every frame prepared, shown in one viewport of
// `tiles` canvases on a 1024 x 1024 window.
struct Viewport {
    struct AppFirst {
        AppFirst() { App(); }
    } app;
    viewertest::Road road;
    TnaDicomPackageBasis* package = nullptr;
    platform::PlatformPanel owner{nullptr};
    std::unique_ptr<TabCanvasManagerUsual> canvases;
    std::unique_ptr<TnaShowDicomPackage> show;
    std::int32_t tiles;

    Viewport(std::int32_t rows, std::int32_t columns) : tiles(rows * columns)
    {
        std::vector<std::string> names;
        for (int k = 0; k < kSlices; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "ct_%03d.dcm", k);
            names.push_back(name);
        }
        TnaRecordList records;
        auto node = viewertest::MakeSeries(SeriesFolder(), names, "CT", records);
        road.packages->LoadPackage(std::move(node), records, 1, false);
        road.Settle();
        package = road.packages->GetPackage(1);
        road.PrepareAll(package);
        owner.SetBounds(0, 0, 1024, 1024);
        canvases = std::make_unique<TabCanvasManagerUsual>(&owner, 16, 1);
        canvases->SetWidth(1024);
        canvases->SetHeight(1024);
        show = std::make_unique<TnaShowDicomPackage>(1, [] { return platform::CreatePlatformTimer(); });
        show->SetCanvasManager(canvases.get());
        show->SetPackage(package);
        package->GetNavigatorManager()->SetMatrix(rows, columns);
        package->GetNavigatorManager()->GoTo(0);
        show->OnPageChanged();
        show->ActivateTools(true);
        owner.ShowAsWindow("viewer_stepping_bench");
    }
    TiaShowPortBasis* Port(std::int32_t i) const { return package->GetObject(i)->GetShowPort(); }
    void Paint() const
    {
        for (std::int32_t i = 0; i < tiles; ++i) canvases->GetCanvas(i)->GetImage()->RepaintNow();
    }
};

void Report(benchmark::State& state, const Viewport& v)
{
    const std::int32_t imagesPerStep = v.tiles;
    // The size of the pictures painted: each tile's image area.
    const TabCanvasBasis& canvas = *v.canvases->GetCanvas(0);
    state.counters["tile_px"] = double(canvas.GetImageWidth()) * canvas.GetImageHeight();
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["images_per_s"] =
        benchmark::Counter(double(state.iterations()) * imagesPerStep, benchmark::Counter::kIsRate);
}

// The adapter's step or next page; back to the first page at the end.
void Steps(benchmark::State& state, std::int32_t rows, std::int32_t columns)
{
    Viewport v(rows, columns);
    TnaNavigatorInterface* navigator = v.show->GetNavigatorInterface();
    TnaNavigatorManagerBasis* manager = v.package->GetNavigatorManager();
    for (auto _ : state) {
        if (manager->GetPageEnd() >= kSlices - 1) navigator->OnFirst();
        else if (v.tiles == 1) navigator->OnStep(1);
        else navigator->OnNextPage();
        v.Paint();
    }
    if (manager->GetIndex() == 0 && state.iterations() > 1) state.SkipWithError("the navigator did not move");
    Report(state, v);
}

// The same pictures drawn by the show ports on the same canvases.
void Floor(benchmark::State& state, std::int32_t rows, std::int32_t columns)
{
    Viewport v(rows, columns);
    v.show->ActivateTools(false);
    v.show->SetPackage(nullptr);
    std::int32_t first = 0;
    double blank = 0;
    for (auto _ : state) {
        first += v.tiles;
        if (first + v.tiles > kSlices) first = 0;
        for (std::int32_t i = 0; i < v.tiles; ++i) {
            TiaShowPortBasis* port = v.Port(first + i);
            port->AttachCanvas(v.canvases->GetCanvas(i));
            port->Draw();
            blank += port->GetPixelsBuffer()->GetState() != 2 || port->GetPixelsBuffer()->IsBlank();
            port->AttachCanvas(nullptr);
        }
        v.Paint();
    }
    state.counters["blank_frames"] = blank;
    Report(state, v);
}

void BM_Step1x1(benchmark::State& state) { Steps(state, 1, 1); }
void BM_Step1x1Floor(benchmark::State& state) { Floor(state, 1, 1); }
void BM_Page4x4(benchmark::State& state) { Steps(state, 4, 4); }
void BM_Page4x4Floor(benchmark::State& state) { Floor(state, 4, 4); }
BENCHMARK(BM_Step1x1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Step1x1Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Page4x4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Page4x4Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
