/*
 * Turns one colour frame into 32-bit pixels and draws them at the view's zoom. DecodeAndMap fills
 * the main buffer: it finds or decodes the frame's samples, notes whether they lie in planes and
 * whether they are already red, green and blue, and leaves the colour conversion to the virtual
 * InterleavedTo32 and PlanarTo32. Render only reads that buffer, so it draws what the last
 * DecodeAndMap left there. It picks one instance of the RenderColour template for the sink's
 * format, which copies rows at zoom 1 and blends four neighbouring pixels at other zooms.
 * Inversion is an XOR on the output and leaves the buffer as it is.
 */
#include "display/pixels/TnaThreeChanelGroup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "display/view/TnaDicomProcessingBasis.h"
#include "display/pixels/TnaResampling.h"
#include "display/pixels/TnaStoredBits.h"
#include "records/images/TabDICOMFileInfo.h"
#include "platform/CpuClones.h"

namespace {

std::uint32_t Swap32(std::uint32_t v) { return __builtin_bswap32(v); }

// 0, R, G, B pixel -> output.
template <TnaPixelFormat F>
struct ColourOut;

template <>
struct ColourOut<TnaPixelFormat::BGRX32> {
    static void Put(std::uint8_t* row, std::int32_t j, std::uint32_t p, std::uint32_t inv)
    {
        // A pixel of red 10, green 20, blue 30 is held as 0x1E140A00 and swaps to 0x000A141E,
        // which little-endian memory stores as blue, green, red. The fourth byte is set after the
        // XOR, so it is 255 whether inverted or not.
        std::uint32_t e = (Swap32(p) ^ inv) | 0xFF000000u;
        std::memcpy(row + 4 * std::size_t(j), &e, 4);
    }
};
template <>
struct ColourOut<TnaPixelFormat::BGR24> {
    static void Put(std::uint8_t* row, std::int32_t j, std::uint32_t p, std::uint32_t inv)
    {
        std::uint8_t* o = row + 3 * std::size_t(j);
        // The casts keep the low byte alone, so an `inv` of all ones inverts each channel and the
        // bits above it do not matter.
        o[0] = std::uint8_t((p >> 24) ^ inv);
        o[1] = std::uint8_t((p >> 16) ^ inv);
        o[2] = std::uint8_t((p >> 8) ^ inv);
    }
};
template <>
struct ColourOut<TnaPixelFormat::Grey8> {
    static void Put(std::uint8_t* row, std::int32_t j, std::uint32_t p, std::uint32_t inv)
    {
        // The weights add up to 65536, so white gives exactly 255. Red 100, green 150, blue 200
        // sum to 9224200, which shifts down to 140. Inversion comes after the weighting, on the
        // finished grey.
        const std::uint32_t r = (p >> 8) & 0xFF, g = (p >> 16) & 0xFF, b = p >> 24;
        // trunc(0.299 R + 0.587 G + 0.114 B); the 16-bit weights never round up.
        const std::uint32_t grey = (19595u * r + 38470u * g + 7471u * b) >> 16;
        row[j] = std::uint8_t(grey ^ inv);
    }
};

// One zoom-1 row into 32-bit output: B, G, R, 255 from 0, R, G, B.
[[gnu::always_inline]] inline void CopyRow32(const std::uint32_t* __restrict src, std::uint32_t* __restrict out,
                                             std::int32_t n, std::uint32_t inv)
{
    // The same arithmetic as ColourOut for BGRX32, on whole words. `out` has to be aligned to 4
    // bytes and must not overlap `src`, as __restrict promises.
    for (std::int32_t j = 0; j < n; ++j) out[j] = (__builtin_bswap32(src[j]) ^ inv) | 0xFF000000u;
}

template <TnaPixelFormat F>
[[gnu::always_inline]] inline void RenderColour(const std::uint32_t* buf, std::int32_t width, std::int32_t height,
                                                std::int32_t left, std::int32_t bottom, std::int32_t outW,
                                                std::int32_t outH, float zoom, const TnaRenderSink& sink, bool invert)
{
    using Out = ColourOut<F>;
    const std::uint32_t inv = invert ? 0xFFFFFFFFu : 0u;
    const std::uint32_t invBGRX = invert ? 0x00FFFFFFu : 0u;
    // BGRX32 works on the whole word, so its mask spares the fourth byte; the other formats cut
    // their results to single bytes and take all ones.
    const std::uint32_t use = F == TnaPixelFormat::BGRX32 ? invBGRX : inv;
    // Nothing is written beyond the sink, whatever output size the caller asks for.
    outW = std::min(outW, sink.width);
    outH = std::min(outH, sink.height);
    if (outW <= 0 || outH <= 0) return;
    // Output row 0 shows source row height - bottom: with 512 rows and a bottom of 500 that is row
    // 12. At zoom 1 the value may be negative or past the last row, and such rows are drawn black.
    const std::int64_t origin = std::int64_t(height) - bottom;
    const std::uint32_t black = invert ? 0xFFFFFF00u : 0u;  // written as black after the XOR
    if (zoom == 1.0f) {
        // Columns j0 up to j1 - 1 lie inside the image, the rest of the row is black. With left
        // -10, width 100 and 120 output columns, j0 is 10 and j1 is 110. Using j0 as the lower
        // bound of j1 keeps the span empty rather than negative when the image is wholly out of
        // view.
        const std::int32_t j0 = std::clamp(-left, 0, outW);
        const std::int32_t j1 = std::clamp(width - left, j0, outW);
        for (std::int32_t i = 0; i < outH; ++i) {
            std::uint8_t* row = sink.firstRow + sink.stride * i;
            const std::int64_t r = origin + i;
            if (r < 0 || r >= height) {
                for (std::int32_t j = 0; j < outW; ++j) Out::Put(row, j, black, use);
                continue;
            }
            // `src` is indexed by output column, so with a negative `left` it starts before the
            // row's first pixel. Only indices j0 to j1 - 1 may be read through it.
            const std::uint32_t* src = buf + r * width + left;
            for (std::int32_t j = 0; j < j0; ++j) Out::Put(row, j, black, use);
            // Sink rows need not be aligned to 4 bytes. An unaligned one goes through Put, which
            // stores with memcpy.
            if (F == TnaPixelFormat::BGRX32 && reinterpret_cast<std::uintptr_t>(row) % 4 == 0) {
                CopyRow32(src + j0, reinterpret_cast<std::uint32_t*>(row) + j0, j1 - j0, use);
            } else {
                for (std::int32_t j = j0; j < j1; ++j) Out::Put(row, j, src[j], use);
            }
            for (std::int32_t j = j1; j < outW; ++j) Out::Put(row, j, black, use);
        }
        return;
    }
    TnaSampleGrid g;
    // For each output column and row the grid gives two source indices and the fraction between
    // them. Both branches below blend with these.
    g.Build(zoom, left, std::int32_t(origin), outW, outH, width, height);
    if (zoom > 1.0f) {
        // Enlarged: each source row is resampled to the output columns once,
        // as three planes of red, green and blue, and serves the output rows
        // between it and its neighbours.
        const std::size_t n = std::size_t(outW);
        // Each block holds one resampled source row: n reds, then n greens, then n blues. `held`
        // names the source row in each block, and -1 matches none. Values stay in float, so the
        // cut to whole numbers happens once, after the vertical blend.
        std::vector<float> planes[2] = {std::vector<float>(3 * n), std::vector<float>(3 * n)};
        std::int32_t held[2] = {-1, -1};
        std::vector<std::uint32_t> line(n);
        const std::int32_t* c0 = g.col0.data();
        const std::int32_t* c1 = g.col1.data();
        const float* fx = g.fxf.data();
        // Returns source row `r` resampled to the output columns, computing it only when neither
        // block holds it. `keep` is the other row the caller needs, and its block is not
        // overwritten. Going from rows 0 and 1 to rows 1 and 2, row 1 is found in the second block
        // and row 2 replaces row 0 in the first.
        auto rowOf = [&](std::int32_t r, std::int32_t keep) -> const float* {
            for (int k = 0; k < 2; ++k)
                if (held[k] == r) return planes[k].data();
            const int k = held[0] == keep ? 1 : 0;
            held[k] = r;
            const std::uint32_t* src = buf + std::int64_t(r) * width;
            float* red = planes[k].data();
            float* green = red + n;
            float* blue = green + n;
            for (std::int32_t j = 0; j < outW; ++j) {
                const std::uint32_t a = src[c0[j]], b = src[c1[j]];
                const float f = fx[j];
                const float ra = float((a >> 8) & 0xFF), ga = float((a >> 16) & 0xFF), ba = float(a >> 24);
                red[j] = ra + (float((b >> 8) & 0xFF) - ra) * f;
                green[j] = ga + (float((b >> 16) & 0xFF) - ga) * f;
                blue[j] = ba + (float(b >> 24) - ba) * f;
            }
            return planes[k].data();
        };
        for (std::int32_t i = 0; i < outH; ++i) {
            std::uint8_t* row = sink.firstRow + sink.stride * i;
            const std::int32_t r0 = g.row0[std::size_t(i)], r1 = g.row1[std::size_t(i)];
            // Each call names the other row as the one to keep, so fetching `h1` cannot overwrite
            // the block `h0` points to. When r0 equals r1 both pointers are the same block.
            const float* h0 = rowOf(r0, r1);
            const float* h1 = rowOf(r1, r0);
            const float fy = g.fyf[std::size_t(i)];
            std::uint32_t* l = line.data();
            for (std::int32_t j = 0; j < outW; ++j) {
                const std::uint32_t red = std::uint32_t(std::int32_t(h0[j] + (h1[j] - h0[j]) * fy)) & 0xFF;
                const std::size_t gj = n + std::size_t(j), bj = 2 * n + std::size_t(j);
                const std::uint32_t green = std::uint32_t(std::int32_t(h0[gj] + (h1[gj] - h0[gj]) * fy)) & 0xFF;
                const std::uint32_t blue = std::uint32_t(std::int32_t(h0[bj] + (h1[bj] - h0[bj]) * fy)) & 0xFF;
                // BGRX32 is packed here in its final byte order, already inverted. For the other
                // formats the word takes the frame's own layout, because Put expects that and
                // applies the inversion itself.
                l[j] = F == TnaPixelFormat::BGRX32 ? ((blue | (green << 8) | (red << 16)) ^ use) | 0xFF000000u
                                                   : (red << 8) | (green << 16) | (blue << 24);
            }
            if (F == TnaPixelFormat::BGRX32) {
                std::memcpy(row, l, 4 * n);
            } else {
                for (std::int32_t j = 0; j < outW; ++j) Out::Put(row, j, l[j], use);
            }
        }
        return;
    }
    // Reduced: the two rows blended once per output row, three channels per
    // column.
    const std::int32_t cFirst = g.col0[0], cLast = g.col1[std::size_t(outW) - 1];
    // Only source columns cFirst to cLast are blended, which counts on the grid's columns rising
    // from left to right. `vrow` is shifted back so that source column c is found at 3 * c; an
    // index outside that range has no memory behind it.
    std::vector<float> blended(std::size_t(cLast - cFirst + 1) * 3);
    float* vrow = blended.data() - std::ptrdiff_t(cFirst) * 3;
    const std::int32_t* c0 = g.col0.data();
    const std::int32_t* c1 = g.col1.data();
    const float* fx = g.fxf.data();
    for (std::int32_t i = 0; i < outH; ++i) {
        std::uint8_t* row = sink.firstRow + sink.stride * i;
        const std::uint32_t* r0 = buf + std::int64_t(g.row0[std::size_t(i)]) * width;
        const std::uint32_t* r1 = buf + std::int64_t(g.row1[std::size_t(i)]) * width;
        const float fy = g.fyf[std::size_t(i)];
        for (std::int32_t c = cFirst; c <= cLast; ++c) {
            const std::uint32_t a = r0[c], b = r1[c];
            for (int k = 0; k < 3; ++k) {
                // Shifts of 8, 16 and 24 pick red, green and blue; the loop below puts them back
                // with the same shifts.
                const float pa = float((a >> (8 + 8 * k)) & 0xFF), pb = float((b >> (8 + 8 * k)) & 0xFF);
                vrow[std::ptrdiff_t(c) * 3 + k] = pa + (pb - pa) * fy;
            }
        }
        for (std::int32_t j = 0; j < outW; ++j) {
            const float* a = vrow + std::ptrdiff_t(c0[j]) * 3;
            const float* b = vrow + std::ptrdiff_t(c1[j]) * 3;
            std::uint32_t p = 0;
            for (int k = 0; k < 3; ++k)
                p |= (std::uint32_t(std::int32_t(a[k] + (b[k] - a[k]) * fx[j])) & 0xFF) << (8 + 8 * k);
            Out::Put(row, j, p, use);
        }
    }
}

// RenderColour and CopyRow32 are forced inline, so their loops become part of these functions, the
// ones that carry ORVENIX_AVX2_CLONES. A new output format needs its own line here and a case in
// Render.
#define TNA_RENDER_COLOUR(NAME, F)                                                                            \
    ORVENIX_AVX2_CLONES void NAME(                                                                            \
        const std::uint32_t* buf, std::int32_t width, std::int32_t height, std::int32_t left,                 \
        std::int32_t bottom, std::int32_t outW, std::int32_t outH, float zoom, const TnaRenderSink& sink,     \
        bool invert)                                                                                          \
    {                                                                                                         \
        RenderColour<F>(buf, width, height, left, bottom, outW, outH, zoom, sink, invert);                    \
    }
TNA_RENDER_COLOUR(RenderColourBGRX, TnaPixelFormat::BGRX32)
TNA_RENDER_COLOUR(RenderColourBGR, TnaPixelFormat::BGR24)
TNA_RENDER_COLOUR(RenderColourGrey, TnaPixelFormat::Grey8)
#undef TNA_RENDER_COLOUR

}  // namespace

std::string TnaThreeChanelGroup::CheckRecord() const
{
    const TabDICOMFileInfo& r = *FInfo;
    if (r.FSamplesPerPixel != 3) return "colour image of " + std::to_string(r.FSamplesPerPixel) + " samples per pixel";
    if (!SamplesInBytes(r, 1)) return "colour samples of " + SampleSize(r);
    // 4:2:2 data carries its chroma at half the horizontal resolution, while DecodeAndMap counts
    // on three full samples for each pixel. Baseline JPEG is let through because its decoder fills
    // complete triplets.
    if (r.FPhotometric == 9 && r.FCompression != 3) return "YBR_FULL_422 frames other than baseline JPEG";
    return TnaPixelsBuffer::CheckRecord();
}

// Works in two steps. The first sets `samples`, `planar` and `rgb`: native samples are used where
// they lie in FMain, compressed ones are decoded into a block of their own. The second converts
// them into FMain, and its path depends on whether FMain already has the size of n pixels and
// whether the samples lie in it. Native samples of the right-sized buffer have to be converted in
// place.
std::string TnaThreeChanelGroup::DecodeAndMap()
{
    const std::int64_t w = FInfo->FColumns, h = FInfo->FRows, n = w * h;
    const std::size_t triplets = std::size_t(n * 3);
    const std::uint8_t* stream = Delivered();
    const std::size_t streamSize = DeliveredSize();
    std::unique_ptr<std::uint8_t[]> decoded;
    const std::uint8_t* samples = nullptr;
    bool planar = false, rgb = false;
    if (FInfo->FCompression == 0) {
        samples = FMain.Data();
        planar = FInfo->FPlanarConfiguration == 1;
        // Fewer than 8 bits stored: each sample's value is its stored bits
        // (those above them are no part of it), spread over 0 to 255 as the
        // whole byte's values are.
        if (const TnaStoredBits bits = TnaStoredBits::Of(*FInfo, 0); !bits.IsWhole()) {
            // `top` is the largest stored value. With 4 bits stored it is 15, so a stored 5
            // becomes 5 * 255 / 15 = 85 and a stored 15 becomes 255. The table is indexed by the
            // raw byte, so cutting and spreading take one lookup.
            const std::uint32_t top = (std::uint32_t(1) << FInfo->FBitsStored) - 1;
            std::uint8_t spread[256];
            for (std::uint32_t raw = 0; raw < 256; ++raw)
                spread[raw] = std::uint8_t(std::uint32_t(bits.ValueOf(raw)) * 255 / top);
            const std::size_t held = std::min<std::size_t>(triplets, std::size_t(FMain.Size()));
            for (std::size_t i = 0; i < held; ++i) FMain.Data()[i] = spread[FMain.Data()[i]];
        }
    } else {
        if (stream == nullptr || streamSize == 0) return "no compressed frame delivered";
        decoded.reset(new (std::nothrow) std::uint8_t[triplets]);
        if (!decoded) return "no memory for the decoded frame";
        std::string reason;
        bool ok = false;
        try {
            switch (FInfo->FCompression) {
            case 1:
                ok = Converter().RLEDecodeRGB(int(w), int(h), false, stream, streamSize, decoded.get(), triplets);
                // The RLE decoder's output is read as three planes. `rgb` stays false here and for
                // lossless JPEG, so the subclass still applies its own colour conversion.
                planar = true;
                reason = "RLE frame cannot be decoded";
                break;
            case 2:
                ok = Converter().LosslessDecodeRGB(int(w), int(h), stream, streamSize, decoded.get(), triplets);
                reason = "lossless JPEG frame cannot be decoded";
                break;
            case 3:
                reason = FJPEG.Decode(stream, streamSize, int(w), int(h), 3, FInfo->FPhotometric != 3, decoded.get(),
                                      triplets);
                ok = reason.empty();
                // Tells the conversion to pack these samples as they are; converting them from YBR
                // again would spoil the colours.
                rgb = true;
                break;
            default: break;
            }
        } catch (...) {
            ok = false;
        }
        if (!ok) return reason;
        samples = decoded.get();
    }
    // The pixels are written into the main buffer, already sized for them,
    // rather than a new block per frame; only a buffer of another size is
    // replaced.
    if (FMain.Size() != n * 4) {
        TnaFrameBlock pixels = TnaFrameBlock::Zeroed(n * 4);
        if (pixels.Empty()) return "MainBuffer = NULL!";
        auto* out = reinterpret_cast<std::uint32_t*>(pixels.Data());
        if (planar)
            PlanarTo32(samples, out, n, rgb);
        else
            InterleavedTo32(samples, out, n, rgb);
        // FMain is replaced only after the conversion, because native samples are read from the
        // old block until then.
        FMain = std::move(pixels);
        return {};
    }
    auto* out = reinterpret_cast<std::uint32_t*>(FMain.Data());
    if (samples != FMain.Data()) {
        if (planar)
            PlanarTo32(samples, out, n, rgb);
        else
            InterleavedTo32(samples, out, n, rgb);
        return {};
    }
    // Native samples at the start of the buffer they become pixels in.
    if (planar) {
        // A pixel's samples lie in all three planes: convert from a copy.
        std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[triplets]);
        if (!copy) return "no memory for the frame's planes";
        std::memcpy(copy.get(), samples, triplets);
        PlanarTo32(copy.get(), out, n, rgb);
        return {};
    }
    // Interleaved: runs from the last pixels back, each run's triplets copied
    // aside first. Pixel i goes to bytes 4i .. 4i + 3, none below 3i, where
    // the triplets of the pixels before it end: a run overwrites only
    // triplets that it or a later run has read.
    constexpr std::int64_t kRun = 4096;
    std::uint8_t aside[3 * kRun];
    // For 10000 pixels the runs start at 5904, 1808 and 0. The first writes from byte 23616 on,
    // while the triplets still to be read end at byte 17712. Going forwards would overwrite
    // triplets not yet read.
    for (std::int64_t end = n; end > 0;) {
        const std::int64_t start = std::max<std::int64_t>(end - kRun, 0);
        std::memcpy(aside, samples + 3 * start, std::size_t(3 * (end - start)));
        InterleavedTo32(aside, out + start, end - start, rgb);
        end = start;
    }
    return {};
}

void TnaThreeChanelGroup::Render(const TnaRenderSink& sink)
{
    if (FMain.Empty()) return;
    const auto* buf = reinterpret_cast<const std::uint32_t*>(FMain.Data());
    // Without a view the frame is drawn uninverted.
    const bool invert = View() && View()->GetInvert();
    const std::int32_t w = GetWidth(), h = GetHeight(), ow = GetOutputWidth(), oh = GetOutputHeight();
    const float zoom = ViewZoom();
    switch (sink.format) {
    case TnaPixelFormat::BGRX32:
        RenderColourBGRX(buf, w, h, FLeft, FBottom, ow, oh, zoom, sink, invert);
        break;
    case TnaPixelFormat::BGR24:
        RenderColourBGR(buf, w, h, FLeft, FBottom, ow, oh, zoom, sink, invert);
        break;
    case TnaPixelFormat::Grey8:
        RenderColourGrey(buf, w, h, FLeft, FBottom, ow, oh, zoom, sink, invert);
        break;
    }
}

// DecodeAndMap comes here for RLE and lossless JPEG frames, and later frames of the same buffer
// use the same converter again.
TsgImageConverter& TnaThreeChanelGroup::Converter()
{
    if (!FConverter) FConverter = std::make_unique<TsgImageConverter>();
    return *FConverter;
}
