// The viewport's tool adapters at work, each beside the bare work it drives:
// - cine of a 300-slice 512 x 512 CT series held in memory (make_ct_series.py)
//   on the precise platform timer at 40 ms and 10 ms requested: frames per
//   second achieved and the spread of the intervals, against a bare platform
//   timer drawing the same frames;
// - one window/level drag step with apply to all on a 4 x 4 page (every image
//   changed and the page repainted), against setting the same window on the
//   16 images and drawing and repainting them alone.
// Offscreen Qt; one run (--benchmark_repetitions is not needed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ViewerFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/view/TnaWindowLevel.h"
#include "platform/PlatformTimer.h"
#include "viewer/adapters/TnaCinematorInterface.h"
#include "viewer/adapters/TnaNavigatorInterface.h"
#include "viewer/adapters/TnaWindowLevelInterface.h"
#include "viewer/show/TnaShowDicomPackage.h"

#include "CachedCtSeries.h"

namespace {

constexpr int kSlices = benchsupport::kCachedSlices;

QApplication& App() { return benchsupport::OffscreenApp("tool_adapters_bench"); }

std::string SeriesFolder() { return benchsupport::CachedCtSeriesFolder(); }

// The series loaded and every frame prepared, shown in one viewport.
struct Viewport {
    struct AppFirst {
        AppFirst() { App(); }
    } app;
    viewertest::Road road;
    TnaDicomPackageBasis* package = nullptr;
    platform::PlatformPanel owner{nullptr};
    std::unique_ptr<TabCanvasManagerUsual> canvases;
    std::unique_ptr<TnaShowDicomPackage> show;

    explicit Viewport(int slices)
    {
        std::vector<std::string> names;
        for (int k = 0; k < slices; ++k) {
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
        package->GetNavigatorManager()->GoTo(0);
        show->RedrawAll();
        owner.ShowAsWindow("tool_adapters_bench");
    }
    TiaShowPortBasis* Port(std::int32_t i) const { return package->GetObject(i)->GetShowPort(); }
};

struct Intervals {
    std::vector<double> ms;
    void Report(benchmark::State& state, double seconds) const
    {
        double mean = 0, spread = 0;
        for (double v : ms) mean += v;
        mean = ms.empty() ? 0 : mean / double(ms.size());
        for (double v : ms) spread += (v - mean) * (v - mean);
        spread = ms.size() > 1 ? std::sqrt(spread / double(ms.size() - 1)) : 0;
        state.counters["frames_per_s"] = double(ms.size()) / seconds;
        // From the first frame drawn to the last: without the wait for the
        // first tick, which a loaded machine stretches.
        state.counters["steady_fps"] = mean > 0 ? 1000.0 / mean : 0.0;
        state.counters["interval_ms"] = mean;
        state.counters["jitter_ms"] = spread;
    }
};

constexpr int kRunMs = 2000;

void BM_Cine(benchmark::State& state)
{
    Viewport v(kSlices);
    Intervals intervals;
    QElapsedTimer clock;
    for (auto _ : state) {
        double last = -1;
        v.show->OnImageChanged = [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (last >= 0) intervals.ms.push_back(now - last);
            last = now;
        };
        TnaCinematorInterface* cine = v.show->GetCinematorInterface();
        cine->SetInterval(std::int32_t(state.range(0)));
        clock.start();
        cine->OnPlay();
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        loop.exec();
        cine->Stop();
        v.show->OnImageChanged = nullptr;
    }
    intervals.Report(state, kRunMs / 1000.0);
}
BENCHMARK(BM_Cine)->Arg(40)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareTimerFrames(benchmark::State& state)
{
    Viewport v(kSlices);
    Intervals intervals;
    QElapsedTimer clock;
    for (auto _ : state) {
        auto timer = platform::CreatePrecisePlatformTimer();
        std::int32_t index = 0;
        double last = -1;
        timer->SetInterval(int(state.range(0)));
        timer->SetHandler([&] {
            index = (index + 1) % kSlices;
            TiaShowPortBasis* port = v.Port(index);
            port->AttachCanvas(v.canvases->GetCanvas(0));
            port->Draw();
            port->AttachCanvas(nullptr);
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (last >= 0) intervals.ms.push_back(now - last);
            last = now;
        });
        clock.start();
        timer->Start();
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        loop.exec();
        timer->Stop();
    }
    intervals.Report(state, kRunMs / 1000.0);
}
BENCHMARK(BM_BareTimerFrames)->Arg(40)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The work of one cine tick without the clock: the navigator's step (as the
// cine's timer makes it) next to the bare loop's draw of the next frame.
void BM_CineStepWork(benchmark::State& state)
{
    Viewport v(kSlices);
    TnaNavigatorInterface* navigator = v.show->GetNavigatorInterface();
    std::int32_t index = 0;
    for (auto _ : state) {
        if (++index == kSlices) {
            index = 0;
            v.package->GetNavigatorManager()->GoTo(0);
        }
        navigator->OnStep(1);
        App().processEvents();  // the paints it asked for
    }
}
BENCHMARK(BM_CineStepWork)->Unit(benchmark::kMicrosecond);

void BM_BareFrameWork(benchmark::State& state)
{
    Viewport v(kSlices);
    std::int32_t index = 0;
    for (auto _ : state) {
        index = (index + 1) % kSlices;
        TiaShowPortBasis* port = v.Port(index);
        port->AttachCanvas(v.canvases->GetCanvas(0));
        port->Draw();
        port->AttachCanvas(nullptr);
        App().processEvents();
    }
}
BENCHMARK(BM_BareFrameWork)->Unit(benchmark::kMicrosecond);

void BM_WindowLevelDragStepPage(benchmark::State& state)
{
    Viewport v(16);
    v.package->GetNavigatorManager()->SetMatrix(4, 4);
    v.show->OnPageChanged();
    TnaWindowLevelInterface* wl = v.show->GetWindowLevelInterface();
    wl->SetApplyToAll(true);
    v.show->ActivateTools(true);
    std::int32_t dy = 1;
    for (auto _ : state) {
        wl->OnDrag(dy, 0);
        dy = -dy;
    }
}
BENCHMARK(BM_WindowLevelDragStepPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPageAlone(benchmark::State& state)
{
    Viewport v(16);
    v.package->GetNavigatorManager()->SetMatrix(4, 4);
    v.show->OnPageChanged();
    std::int32_t width = v.Port(0)->GetWindowLevel()->GetWindow();
    for (auto _ : state) {
        width += 1;
        for (std::int32_t i = 0; i < 16; ++i) {
            v.Port(i)->GetWindowLevel()->SetWindow(width);
            v.Port(i)->Draw();
            v.canvases->GetCanvas(i)->GetImage()->RepaintNow();
        }
    }
}
BENCHMARK(BM_RenderPageAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
