// Rendering and preparing frames: this engine's pixel buffers next to DCMTK's
// DicomImage doing the same window and scaling, and a memcpy of the output's
// bytes, in the same run.
//
// Renders (32-bit screen format, B, G, R, X): a prepared 512 x 512 16-bit
// signed CT at window 400/40 at zoom 1, fitted into 300 x 300, at zoom 2 (the
// centre of a 512 x 512 canvas) and fitted into 1900 x 1900; a 2048 x 2048
// MONOCHROME1 CR (12 bits) fitted into 1000 x 1000; a 1024 x 768 RGB image at
// zoom 1 and 1.5. Each iteration of ours windows and resamples the prepared
// frame into the output, for a window change and for a view change alike.
// DCMTK resamples only into a new image object (createScaledImage,
// interpolation 1, after createClippedImage where the view shows a part), so
// its scaled cases are timed twice: "dcmtk", a window change, the scaled image
// made once before the loop and each iteration setting the window and
// rendering 8-bit output (getOutputData); "dcmtk_rescale", a view change, the
// scaled image made anew in each iteration, then windowed and rendered. The
// memcpy copies as many bytes as our output holds.
//
// Prepares: 512 x 512 and 2048 x 2048 16-bit frames delivered native, as RLE
// and as lossless JPEG: reply copy, decoding and the bottom-up row order, no
// render. The "12" cases hold 12 of their 16 bits (a signed 512 x 512 CT
// native, the 2048 x 2048 CR native and lossless), whose samples are also
// cut to their stored bits. Reported as time per frame and MB/s of decoded samples. As in the
// viewer, the buffer's block is allocated once and kept: each iteration is
// the next frame of a two-frame image, requested by the frame change and
// delivered into that block. The first frame of a new image lands in a block
// just allocated, whose pages cost their first touch on top (a cost of the
// memory, not of preparing; on a virtual machine with shadow page tables it
// can exceed the whole preparation): viewer_load_bench times that, a series
// loaded into blocks of its own against read() into populated mappings.
//
// Images are synthetic: smooth structure with noise, as real ones have.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/TsgImageConverter.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaDisplayLog.h"
#include "display/view/TnaLUTProcessing.h"
#include "display/pixels/TnaMultiFrame.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "display/view/TnaWindowLevel.h"
#include "display/canvas/iShowPortLink.h"
#include "records/images/TabDICOMFileInfo.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#pragma GCC diagnostic pop

namespace {

struct Image {
    int columns, rows, samples, bytes, photometric, pixelRepresentation, bitsStored;
    std::vector<std::uint8_t> pixels;  // little endian, colour by pixel
};

Image Synthetic(int columns, int rows, int samples, int bytes, int photometric, int pixelRepresentation,
                int bitsStored, int lo, int hi, unsigned seed)
{
    Image im{columns, rows, samples, bytes, photometric, pixelRepresentation, bitsStored, {}};
    im.pixels.resize(std::size_t(columns) * rows * samples * bytes);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, (hi - lo) * 0.01);
    std::size_t at = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (int s = 0; s < samples; ++s) {
                const double u = double(x) / columns, v = double(y) / rows;
                double f = 0.5 + 0.25 * std::sin(9 * u + 3 * s) * std::cos(7 * v) + 0.2 * std::sin(40 * u * v);
                const bool body = (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) < 0.16;
                if (!body && samples == 1) f = 0.02;
                int value = int(lo + f * (hi - lo) + noise(random));
                value = std::clamp(value, lo, hi);
                if (bytes == 1) {
                    im.pixels[at++] = std::uint8_t(value);
                } else {
                    im.pixels[at++] = std::uint8_t(value & 0xFF);
                    im.pixels[at++] = std::uint8_t((value >> 8) & 0xFF);
                }
            }
    return im;
}

class Port : public iShowPortLink {
public:
    explicit Port(const TabDICOMFileInfo* record) : FView(record->FColumns, record->FRows, false), FFrames(record)
    {
        FView.SetFitMode(0);
        if (record->FPhotometric <= 2) {
            FWindowLevel = std::make_unique<TnaWindowLevel>();
            FWindowLevel->Attach(record, &FView, nullptr);
            FView.SetWindowLevel(FWindowLevel.get());
        }
    }
    const TnaDicomProcessingBasis* GetDicomProcessing() const override { return &FView; }
    const TnaMultiFrame* GetMultiFrame() const override { return &FFrames; }
    TnaWindowLevel* GetWindowLevel() const override { return FWindowLevel.get(); }
    const TnaLUTProcessing* GetLookupTable() const override { return nullptr; }
    std::string GetFilePath() const override { return {}; }
    TnaDicomProcessingUsual FView;
    TnaMultiFrame FFrames;
    std::unique_ptr<TnaWindowLevel> FWindowLevel;
};

// A frame delivered to a buffer in the form `compression` gives it.
struct Loaded {
    std::unique_ptr<TabDICOMFileInfo> record;
    std::unique_ptr<Port> port;
    std::unique_ptr<TnaPixelsBuffer> buffer;
    std::vector<std::uint8_t> reply;  // as the file holds it: item header(s), stream
    std::vector<std::uint8_t> image;
    TnaRect rect;
    int width = 0, height = 0;

    Loaded(const Image& im, int compression)
    {
        record = std::make_unique<TabDICOMFileInfo>();
        record->FColumns = im.columns;
        record->FRows = im.rows;
        record->FSamplesPerPixel = im.samples;
        record->FBytesPerSample = im.bytes;
        record->FBitsStored = im.bitsStored;
        record->FPhotometric = im.photometric;
        record->FPlanarConfiguration = 0;
        record->FCompression = compression;
        // Two frames of the same bytes, so that a frame change asks for the next.
        record->FFrameCount = 2;
        record->AllocateFrameTables(2);
        TsgImageConverter codec;
        std::vector<std::uint8_t> stream;
        if (compression == 0) {
            stream = im.pixels;
        } else {
            stream.resize(im.pixels.size() * 2 + 4096);
            std::int32_t n = compression == 1
                                 ? codec.RLEEncodeMonochrome(im.columns, im.rows, im.bytes * 8, im.pixels.data(),
                                                             im.pixels.size(), stream.data(), stream.size())
                                 : codec.LosslessEncode(im.columns, im.rows, im.bitsStored, im.pixels.data(),
                                                        im.pixels.size(), stream.data(), stream.size(), im.bytes);
            if (n <= 0) std::abort();
            stream.resize(std::size_t(n));
            if (stream.size() % 2) stream.push_back(0);
            const std::uint32_t len = std::uint32_t(stream.size());
            std::vector<std::uint8_t> item = {0xFE, 0xFF, 0x00, 0xE0, std::uint8_t(len), std::uint8_t(len >> 8),
                                              std::uint8_t(len >> 16), std::uint8_t(len >> 24)};
            stream.insert(stream.begin(), item.begin(), item.end());
        }
        const std::uint32_t header = compression == 0 ? 0 : 8 + (compression == 1 ? 64 : 0);
        for (std::size_t f = 0; f < 2; ++f) {
            record->FFrameOffsets[f] = 1000 + header;
            record->FFrameSizes[f] = std::uint32_t(stream.size()) - header;
        }
        reply = std::move(stream);
        port = std::make_unique<Port>(record.get());
        buffer = TnaPixelsBuffer::Create(record.get(), port.get(), im.pixelRepresentation);
        buffer->OnLoadFrame = [](const std::string&, std::uint64_t, std::uint64_t, TnaPixelsBuffer*,
                                 TabSeriesContainerNode*) {};
        buffer->AllocateMainBuffer();
    }

    // Delivery and preparation, without a render.
    void Deliver()
    {
        buffer->SetOutput(TnaRenderSink{});
        const TnaRect full{0, 0, record->FColumns, record->FRows};
        buffer->ShowRect(full.Left, full.Top, full.Right, full.Bottom);
        buffer->CopyReply(reply.data(), reply.size());
        buffer->OnFrameLoaded();
    }

    // Sets the view for a canvas and the output image.
    void View(float zoom, bool fit, int canvasW, int canvasH)
    {
        port->FView.SetZoom(zoom);
        port->FView.SetFitMode(fit ? 3 : 0);
        rect = port->FView.GetVisibleRect(canvasW, canvasH);
        const float z = port->FView.GetZoom();
        width = TnaPixelsBuffer::OutputWidthFor(z, rect.Width());
        height = TnaPixelsBuffer::OutputHeightFor(z, rect.Height());
        image.assign(std::size_t(width) * height * 4, 0);
        TnaRenderSink sink;
        sink.format = TnaPixelFormat::BGRX32;
        sink.width = width;
        sink.height = height;
        sink.stride = -std::ptrdiff_t(width) * 4;
        sink.firstRow = image.data() + std::size_t(height - 1) * width * 4;
        buffer->SetOutput(sink);
    }

    void Render() { buffer->ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom); }
};

std::unique_ptr<DicomImage> DcmtkImage(const Image& im)
{
    auto* data = new DcmDataset;
    data->putAndInsertUint16(DCM_Rows, Uint16(im.rows));
    data->putAndInsertUint16(DCM_Columns, Uint16(im.columns));
    data->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(im.samples));
    data->putAndInsertUint16(DCM_BitsAllocated, Uint16(im.bytes * 8));
    data->putAndInsertUint16(DCM_BitsStored, Uint16(im.bitsStored));
    data->putAndInsertUint16(DCM_HighBit, Uint16(im.bitsStored - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, Uint16(im.pixelRepresentation));
    data->putAndInsertString(DCM_PhotometricInterpretation,
                             im.photometric == 1 ? "MONOCHROME1" : im.photometric == 2 ? "MONOCHROME2" : "RGB");
    if (im.samples == 3) data->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    if (im.bytes == 1)
        data->putAndInsertUint8Array(DCM_PixelData, im.pixels.data(), unsigned(im.pixels.size()));
    else
        data->putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(im.pixels.data()),
                                      unsigned(im.pixels.size() / 2));
    // The image keeps the data set and deletes it.
    auto image = std::make_unique<DicomImage>(data, EXS_LittleEndianExplicit, CIF_TakeOverExternalDataset);
    if (image->getStatus() != EIS_Normal) {
        std::fprintf(stderr, "render_bench: DCMTK image: %s\n", DicomImage::getString(image->getStatus()));
        std::abort();
    }
    return image;
}

const Image& CT()
{
    static const Image im = Synthetic(512, 512, 1, 2, 2, 1, 16, -1024, 2000, 1);
    return im;
}
const Image& CR()
{
    static const Image im = Synthetic(2048, 2048, 1, 2, 1, 0, 12, 0, 4095, 2);
    return im;
}
const Image& RGB()
{
    static const Image im = Synthetic(1024, 768, 3, 1, 3, 0, 8, 0, 255, 3);
    return im;
}

struct RenderCase {
    const Image& (*image)();
    float zoom;
    bool fit;
    int canvasW, canvasH;
    int window, centre;  // 0 width: colour
};

void Ours(benchmark::State& state, RenderCase c)
{
    Loaded l(c.image(), 0);
    l.Deliver();
    if (c.window) {
        l.port->FWindowLevel->SetLevel(c.centre);
        l.port->FWindowLevel->SetWindow(c.window);
    }
    l.View(c.zoom, c.fit, c.canvasW, c.canvasH);
    for (auto _ : state) {
        l.Render();
        benchmark::DoNotOptimize(l.image.data());
        benchmark::ClobberMemory();
    }
    state.counters["width"] = l.width;
    state.counters["height"] = l.height;
}

// DCMTK's image, and where the view scales its clipped and scaled image,
// made once; each iteration sets the window and renders 8-bit output. With
// rescale, the clipped and scaled image is made in every iteration instead
// (DCMTK resamples only into a new image object).
void Dcmtk(benchmark::State& state, RenderCase c, bool rescale)
{
    Loaded l(c.image(), 0);
    l.Deliver();
    l.View(c.zoom, c.fit, c.canvasW, c.canvasH);
    std::unique_ptr<DicomImage> image = DcmtkImage(c.image());
    const bool scaled = !(l.width == l.rect.Width() && l.height == l.rect.Height());
    // DCMTK interpolates whole images only: clip first where the view shows a part.
    const bool clipped = l.rect.Width() != l.record->FColumns || l.rect.Height() != l.record->FRows;
    auto scale = [&](std::unique_ptr<DicomImage>& part, std::unique_ptr<DicomImage>& out) {
        DicomImage* from = image.get();
        if (clipped) {
            part.reset(image->createClippedImage(
                static_cast<signed long>(l.rect.Left), static_cast<signed long>(l.rect.Top),
                static_cast<unsigned long>(l.rect.Width()), static_cast<unsigned long>(l.rect.Height())));
            from = part.get();
        }
        out.reset(from->createScaledImage(static_cast<unsigned long>(l.width), static_cast<unsigned long>(l.height),
                                          1));
    };
    std::unique_ptr<DicomImage> part, kept;
    if (scaled && !rescale) scale(part, kept);
    for (auto _ : state) {
        std::unique_ptr<DicomImage> fresh, freshPart;
        if (scaled && rescale) scale(freshPart, fresh);
        DicomImage* shown = !scaled ? image.get() : rescale ? fresh.get() : kept.get();
        if (c.window) shown->setWindow(c.centre, c.window);
        benchmark::DoNotOptimize(shown->getOutputData(8));
    }
}

void Memcpy(benchmark::State& state, RenderCase c)
{
    Loaded l(c.image(), 0);
    l.View(c.zoom, c.fit, c.canvasW, c.canvasH);
    std::vector<std::uint8_t> from(l.image.size(), 1), to(l.image.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void Prepare(benchmark::State& state, const Image& (*make)(), int compression)
{
    Loaded l(make(), compression);
    l.Deliver();
    std::int32_t frame = 0;
    for (auto _ : state) {
        frame ^= 1;
        l.port->FFrames.SetFrame(frame);
        l.Deliver();
    }
    if (l.buffer->GetState() != 2) state.SkipWithError("frame not prepared");
    if (l.buffer->IsBlank()) state.SkipWithError("frame blank");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(make().pixels.size()));
}

const Image& CT2048()
{
    static const Image im = Synthetic(2048, 2048, 1, 2, 2, 1, 16, -1024, 2000, 4);
    return im;
}

const Image& CT12()
{
    static const Image im = Synthetic(512, 512, 1, 2, 2, 1, 12, -1024, 2000, 5);
    return im;
}

void Register()
{
    struct Named {
        const char* name;
        RenderCase c;
    } renders[] = {
        {"CT512/Zoom1", {CT, 1.0f, false, 512, 512, 400, 40}},
        {"CT512/Fit300", {CT, 1.0f, true, 300, 300, 400, 40}},
        {"CT512/Zoom2", {CT, 2.0f, false, 512, 512, 400, 40}},
        {"CT512/Fit1900", {CT, 1.0f, true, 1900, 1900, 400, 40}},
        {"CR2048Mono1/Fit1000", {CR, 1.0f, true, 1000, 1000, 4096, 2048}},
        {"RGB1024x768/Zoom1", {RGB, 1.0f, false, 1024, 768, 0, 0}},
        {"RGB1024x768/Zoom1.5", {RGB, 1.5f, false, 1024, 768, 0, 0}},
    };
    for (const Named& r : renders) {
        benchmark::RegisterBenchmark((std::string("Render/") + r.name + "/ours").c_str(), Ours, r.c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Render/") + r.name + "/dcmtk").c_str(), Dcmtk, r.c, false)
            ->Unit(benchmark::kMicrosecond);
        if (r.c.fit || r.c.zoom != 1.0f)
            benchmark::RegisterBenchmark((std::string("Render/") + r.name + "/dcmtk_rescale").c_str(), Dcmtk, r.c,
                                         true)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Render/") + r.name + "/memcpy").c_str(), Memcpy, r.c)
            ->Unit(benchmark::kMicrosecond);
    }
    struct Prep {
        const char* name;
        const Image& (*make)();
        int compression;
    } prepares[] = {
        {"512/Native", CT, 0}, {"512/RLE", CT, 1}, {"512/Lossless", CT, 2},
        {"2048/Native", CT2048, 0}, {"2048/RLE", CT2048, 1}, {"2048/Lossless", CT2048, 2},
        {"512/Native12", CT12, 0}, {"2048/Native12", CR, 0}, {"2048/Lossless12", CR, 2},
    };
    for (const Prep& p : prepares)
        benchmark::RegisterBenchmark((std::string("Prepare/") + p.name).c_str(), Prepare, p.make, p.compression)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    SetDisplayLogHandler([](std::string_view) {});
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
