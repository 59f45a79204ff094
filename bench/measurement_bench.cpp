// Ellipse statistics (one pixel-value read per counted pixel) and one drag
// step of a measurement (erase, move, redraw) on a large canvas picture.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstring>

#include "display/overlays/TnaShapeMeasurement.h"
#include "display/overlays/iMeasurementView.h"
#include "display/pixels/iPixelsGeometry.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

// The object is its own geometry: GetMeasurementGeometry returns this, so a measurement is given a
// 1024 x 1024 picture at zoom 1, neither rotated nor flipped.
class View : public iMeasurementView, public iPixelsGeometry {
public:
    const iPixelsGeometry* GetMeasurementGeometry() const override { return this; }
    float GetMeasurementAspect() const override { return 1.0f; }
    std::optional<std::int32_t> GetMeasurementPixelValue(std::int32_t x, std::int32_t y) const override
    {
        if (x < 0 || y < 0 || x >= 1024 || y >= 1024) return std::nullopt;
        // Computed from the position, so a read needs no pixel buffer; the mask keeps it within 0
        // to 4095. At (500, 450), 15500 + 7650 = 23150 becomes 2670.
        return (x * 31 + y * 17) & 0xFFF;
    }
    TnaRect GetRect() const override { return {0, 0, 1024, 1024}; }
    float GetZoom() const override { return 1.0f; }
    std::int32_t GetWidth() const override { return 1024; }
    std::int32_t GetHeight() const override { return 1024; }
    bool IsRotatedLeft() const override { return false; }
    bool IsRotatedRight() const override { return false; }
    bool IsColumnsFlipped() const override { return false; }
    bool IsRowsFlipped() const override { return false; }
};

struct Scene {
    TabDICOMFileInfo info;
    View view;
    Scene()
    {
        info.FColumns = 1024;
        info.FRows = 1024;
    }
};

void BM_EllipseStatistics(benchmark::State& state)
{
    Scene s;
    TnaEllipseMeasurement e(&s.info, &s.view, 0, 0);
    const int r = int(state.range(0));
    // The points lie r from (500, 500): r = 200 gives x and y between 300 and 700. An r above 500
    // would make coordinates negative.
    e.SetPoint(0, {500 - r, 500});
    e.SetPoint(1, {500, 500 - r});
    e.SetPoint(2, {500 + r, 500});
    e.SetPoint(3, {500, 500 + r});
    for (auto _ : state) benchmark::DoNotOptimize(e.ComputeStatistics());
    // Counts the 2r x 2r square around the ellipse, 10,000 items an iteration for r = 50.
    state.SetItemsProcessed(state.iterations() * 4 * r * r);
}
BENCHMARK(BM_EllipseStatistics)->Arg(50)->Arg(200);

void BM_DragStep(benchmark::State& state)
{
    Scene s;
    // Declared before the line, which is given its address, so that it is destroyed after it.
    platform::PlatformImage canvas(1024, 1024, 24);
    TnaLineMeasurement line(&s.info, &s.view, 300, 300);
    line.Attach(&canvas);
    line.Redraw();
    int step = 1;
    for (auto _ : state) {
        line.MoveGrabbed(step, step);
        line.Erase();
        line.Redraw();
        // The sign flips so that successive moves cancel out and the line does not drift however
        // many iterations run.
        step = -step;
    }
}
BENCHMARK(BM_DragStep);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
