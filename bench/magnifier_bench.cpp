// One lens draw per mouse move (grey table, range finder, bilinear
// resampling) of a 300 x 300 lens at factor 2 over 16-bit and RGB frames,
// next to QImage::scaled with smooth transformation of the same 150 x 150
// source window to 300 x 300; and a style-3 redraw of the localizer: 300
// slice lines clipped and drawn dotted into a 512 x 512 picture.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <QImage>

#include "platform/gui/PlatformImage.h"
#include "platform/gui/PlatformPainter.h"
#include "viewer/lens/TnaMagnifier.h"
#include "viewer/localizer/TiaCalculationLocalizer.h"

namespace {

constexpr std::int32_t kSide = 512;
constexpr std::int32_t kLens = 300;

std::vector<std::uint8_t> Frame(TnaMagnifierElement element)
{
    const std::size_t bytes = element == TnaMagnifierElement::Pixel32 ? 4 : 2;
    std::vector<std::uint8_t> frame(std::size_t(kSide) * kSide * bytes);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::uint8_t((i * 37 + i / 977) & 0xFF);
    if (element == TnaMagnifierElement::U16)
        for (std::size_t i = 1; i < frame.size(); i += 2) frame[i] &= 0x0F;  // 12 bits stored
    return frame;
}

void LensDraw(benchmark::State& state, TnaMagnifierElement element)
{
    std::vector<std::uint8_t> frame = Frame(element);
    TnaMagnifierView view;
    view.frame = frame.data();
    view.width = kSide;
    view.height = kSide;
    view.element = element;
    view.photometric =
        element == TnaMagnifierElement::Pixel32 ? TnaMagnifierPhotometric::Colour : TnaMagnifierPhotometric::Monochrome2;
    view.bitsStored = 12;
    view.windowWidth = 4096;
    view.windowCentre = 2048;
    TnaMagnifier lens(24);
    lens.SetSize(kLens);
    lens.SetFactor(2.0f);
    lens.Start(view, TnaMagnifierCanvas{0, 0, kSide, kSide}, 200, 200);
    std::int32_t x = 150;
    for (auto _ : state) {
        lens.Move(x, 220);  // one mouse move: origin, table, render, paint
        x = x == 350 ? 150 : x + 1;
        benchmark::DoNotOptimize(lens.GetOutput());
    }
}

void QtScaled(benchmark::State& state, QImage::Format format)
{
    QImage source(kSide, kSide, format);
    for (int y = 0; y < kSide; ++y) {
        uchar* row = source.scanLine(y);
        for (qsizetype i = 0; i < source.bytesPerLine(); ++i) row[i] = uchar((y * 131 + i * 37) & 0xFF);
    }
    const int n = kLens / 2;
    std::int32_t x = 75;
    for (auto _ : state) {
        QImage lens = source.copy(x, 145, n, n).scaled(kLens, kLens, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        x = x == 275 ? 75 : x + 1;
        benchmark::DoNotOptimize(lens.constBits());
    }
}

void StyleThreeRedraw(benchmark::State& state)
{
    platform::PlatformImage picture(kSide, kSide, 32);
    TiaCalculationLocalizer geometry;
    const float origin[3] = {0, 0, 0}, row[3] = {1, 0, 0}, column[3] = {0, 1, 0};
    const float slant[3] = {0.6f, 0.8f, 0.0f}, up[3] = {0, 0, 1};
    geometry.SetLocalizer(origin, row, column);
    for (auto _ : state) {
        platform::PlatformPainter painter(picture);
        painter.SetPen(0xFFFFFF, 1, true);
        for (int i = 0; i < 300; ++i) {
            const float at[3] = {float(i) * 2.0f, 0.0f, 0.0f};
            const TnaLocalizerAxisHit hit = geometry.Intersect(at, slant, up);
            const TnaLocalizerLine line = TiaCalculationLocalizer::Clip(hit.foundRow, hit.foundColumn, hit.rowDistance,
                                                                        hit.columnDistance, kSide, kSide);
            if (!line.valid) continue;
            painter.MoveTo(std::int32_t(line.x1), std::int32_t(line.y1));
            painter.LineTo(std::int32_t(line.x2), std::int32_t(line.y2));
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(LensDraw, Mono16, TnaMagnifierElement::U16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(QtScaled, Grey16, QImage::Format_Grayscale16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LensDraw, Rgb, TnaMagnifierElement::Pixel32)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(QtScaled, Rgb32, QImage::Format_RGB32)->Unit(benchmark::kMicrosecond);
BENCHMARK(StyleThreeRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
