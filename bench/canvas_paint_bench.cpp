// Putting a rendered 1920 x 1080 canvas image on the window through Qt
// (offscreen platform), against a plain copy of its bytes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "display/canvas/TabCanvasProcess.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Qt keeps references to argc and argv for as long as the application lives, so all three
// variables are static. The platform variable has to be set before the constructor runs, because
// that is where Qt picks its plugin.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "canvas_paint_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Members are destroyed in reverse order, so `canvas` goes before the `owner` it points to.
struct Canvas {
    platform::PlatformPanel owner{nullptr};
    std::unique_ptr<TabCanvasProcessUsual> canvas;
    Canvas()
    {
        owner.SetBounds(0, 0, kWidth + 8, kHeight + 28);
        canvas = std::make_unique<TabCanvasProcessUsual>(&owner, 0);
        canvas->SetWidth(kWidth + 8);
        canvas->SetHeight(kHeight + 28);
        canvas->SetImageWidth(kWidth);
        canvas->SetImageHeight(kHeight);
        canvas->SetVisible(true);
        platform::PlatformImageView* image = canvas->GetBitmap();
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = image->ScanLine(y);
            // Writes four bytes per pixel, wrapping at 256: x = 40, y = 1 gives 281, stored as 25.
            // Neighbouring bytes and rows therefore differ.
            for (int x = 0; x < kWidth * 4; ++x) row[x] = std::uint8_t(x * 7 + y);
        }
    }
};

void BM_PaintCanvasThroughQt(benchmark::State& state)
{
    // Qt requires the application to exist before any widget is made.
    App();
    Canvas c;
    QWidget* widget = c.canvas->GetImage()->Native();
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // Empty flags replace Qt's defaults, so neither the window background nor child widgets
        // are drawn, only this widget's own painting.
        widget->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(target.constBits());
        benchmark::ClobberMemory();
    }
    // 8,294,400 bytes per iteration, the same as the memcpy case, so the two throughputs compare
    // directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PaintCanvasThroughQt)->Unit(benchmark::kMicrosecond);

void BM_MemcpyCanvasBytes(benchmark::State& state)
{
    // Both buffers are filled here, so their pages are already touched when timing starts.
    std::vector<std::uint8_t> source(std::size_t(kWidth) * kHeight * 4, 7), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(source.size()));
}
BENCHMARK(BM_MemcpyCanvasBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
