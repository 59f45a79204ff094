// Switching the canvas container's layout 0 -> 7 -> 1 with four viewports of
// 30 canvases each (offscreen platform), against the same number of
// setGeometry calls on plain widgets in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <vector>

#include "display/canvas/TabCanvasManagerProcess.h"
#include "ui/viewer/TfmContainerCanvasManager.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "layout_switch_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

void BM_ContainerLayoutSwitch(benchmark::State& state)
{
    App();
    TfmContainerCanvasManager container;
    container.SetBounds(0, 37, 1920, 1043);
    for (int n = 1; n <= 4; ++n) container.MakeUsualViewport(n);
    container.SetSlots("1234");
    container.Show();
    QApplication::processEvents();
    for (auto _ : state) {
        container.SetLayout(0);
        container.SetLayout(7);
        container.SetLayout(1);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ContainerLayoutSwitch)->Unit(benchmark::kMicrosecond);

// Four panels of 30 children each, every one placed once per layout.
void BM_PlainWidgetGeometry(benchmark::State& state)
{
    App();
    QWidget top;
    top.setGeometry(0, 37, 1920, 1043);
    std::vector<QWidget*> panels;
    std::vector<QWidget*> children;
    for (int v = 0; v < 4; ++v) {
        auto* panel = new QWidget(&top);
        panels.push_back(panel);
        for (int c = 0; c < 30; ++c) children.push_back(new QWidget(panel));
    }
    top.show();
    QApplication::processEvents();
    const QRect places[3][4] = {
        {{0, 0, 1920, 1043}, {0, 0, 1920, 1043}, {0, 0, 1920, 1043}, {0, 0, 1920, 1043}},
        {{0, 0, 960, 521}, {961, 0, 959, 521}, {0, 522, 960, 521}, {961, 522, 959, 521}},
        {{0, 0, 960, 1043}, {961, 0, 959, 1043}, {0, 0, 960, 1043}, {961, 0, 959, 1043}},
    };
    for (auto _ : state) {
        for (const auto& layout : places)
            for (int v = 0; v < 4; ++v) {
                panels[std::size_t(v)]->setGeometry(layout[v]);
                const int w = layout[v].width(), h = layout[v].height() - 20;
                for (int c = 0; c < 30; ++c) children[std::size_t(v * 30 + c)]->setGeometry(0, 20, w, h);
            }
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_PlainWidgetGeometry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
