#include "display/pixels/TnaMonochromBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "display/view/TnaColorTable.h"
#include "display/view/TnaDisplayLog.h"
#include "display/pixels/TnaGreyRamp.h"
#include "display/view/TnaLUTProcessing.h"
#include "display/view/TnaWindowLevel.h"
#include "display/pixels/TnaResampling.h"
#include "display/pixels/TnaStoredBits.h"
#include "records/images/TabDICOMFileInfo.h"
#include "platform/CpuClones.h"

namespace {

struct RenderView {
    std::int32_t width, height;       // of the main buffer
    std::int32_t left, bottom;        // of the visible rectangle
    std::int32_t outW, outH;
    float zoomX, zoomY;    // output pixels per buffer pixel, horizontal and vertical
    double stepX, stepY;   // buffer pixels per output pixel
};

constexpr std::uint32_t kBlack = 0xFF000000u;

std::uint32_t Pixel(std::uint32_t grey) { return TnaGreyRamp::Pixel(grey); }

// The output pixel of every stored value first .. first + count - 1, for
// ramps TnaGreyRamp does not take; indices are clamped into the table.
struct ValueTable {
    const std::uint32_t* entries = nullptr;
    std::int32_t first = 0;
    std::int32_t count = 0;
};

ValueTable BuildValueTable(std::vector<std::uint32_t>& storage, const TnaColorTable& ramp, std::int32_t first,
                           std::int32_t last)
{
    const std::int64_t n = std::max<std::int64_t>(std::int64_t(last) - first + 1, 1);
    storage.resize(std::size_t(n));
    std::uint32_t* e = storage.data();
    const std::int64_t low = ramp.GetLow(), high = std::int64_t(ramp.GetLow()) + ramp.GetSize();
    // Positions of the window's ends in the table.
    const std::int64_t a = std::clamp<std::int64_t>(low - first, 0, n);
    const std::int64_t b = std::clamp<std::int64_t>(high - first, a, n);
    std::fill(e, e + a, Pixel(ramp.GetMask()));
    const std::uint8_t* data = ramp.GetData();
    for (std::int64_t i = a; i < b; ++i) e[i] = Pixel(data[first + i - low]);
    std::fill(e + b, e + n, Pixel(std::uint8_t(ramp.GetMask() ^ 0xFF)));
    return ValueTable{e, first, std::int32_t(n)};
}

// The mappers write count 32-bit pixels from `out` on (any alignment).
template <class T>
void MapByTable(const T* src, std::uint8_t* out, std::int32_t count, const ValueTable& t)
{
    const std::int32_t last = t.count - 1;
    for (std::int32_t j = 0; j < count; ++j) {
        const std::uint32_t p = t.entries[std::clamp(std::int32_t(src[j]) - t.first, 0, last)];
        std::memcpy(out + 4 * std::size_t(j), &p, 4);
    }
}

// How one render maps values to output pixels: output pixels j0 .. j1 - 1 of
// a row from the values src[j0 .. j1 - 1]; 32-bit rows are written directly
// (streamed when `stream`), the others through `line`, a row of 32-bit
// pixels.
struct Mapping {
    bool ramp;
    TnaGreyRamp r;
    TnaGreyRamp::Isa isa = TnaGreyRamp::Isa::Plain;
    ValueTable t;

    template <class T>
    void Map(const T* src, std::uint8_t* out, std::int32_t count, bool stream) const
    {
        if (ramp) r.MapRow(src, out, count, stream, isa);
        else MapByTable(src, out, count, t);
    }

    // Outputs this large go past the caches (they would only push the frame
    // out of them); smaller ones stay for the paint that follows.
    static constexpr std::int64_t kStreamBytes = std::int64_t(8) << 20;
    bool stream = false;

    template <class T>
    void operator()(const T* src, std::uint8_t* row, std::uint32_t* line, std::int32_t j0, std::int32_t j1,
                    TnaPixelFormat f) const
    {
        if (j1 <= j0) return;
        if (f == TnaPixelFormat::BGRX32) {
            Map(src + j0, row + 4 * std::size_t(j0), j1 - j0, stream);
            return;
        }
        Map(src + j0, reinterpret_cast<std::uint8_t*>(line + j0), j1 - j0, false);
        for (std::int32_t j = j0; j < j1; ++j) {
            const std::uint8_t grey = std::uint8_t(line[j]);
            if (f == TnaPixelFormat::Grey8) row[j] = grey;
            else std::memset(row + 3 * std::size_t(j), grey, 3);
        }
    }
};

void FillRow(std::uint8_t* row, std::int32_t j0, std::int32_t j1, std::uint32_t pixel, TnaPixelFormat f)
{
    for (std::int32_t j = j0; j < j1; ++j) {
        switch (f) {
        case TnaPixelFormat::BGRX32: std::memcpy(row + 4 * std::size_t(j), &pixel, 4); break;
        case TnaPixelFormat::Grey8: row[j] = std::uint8_t(pixel); break;
        case TnaPixelFormat::BGR24: std::memset(row + 3 * std::size_t(j), std::uint8_t(pixel), 3); break;
        }
    }
}

// The values of one output row of a reduced render from the two rows' blend
// (one value per source column, and one more past the last): per output
// column its first source column plus the step to the next times the weight,
// truncated toward zero.
ORVENIX_AVX2_CLONES void BlendRow(const float* blended, const std::int32_t* column,
                                                                const float* weight, std::int32_t* out,
                                                                std::int32_t count)
{
    for (std::int32_t j = 0; j < count; ++j) {
        const float a = blended[column[j]];
        out[j] = std::int32_t(a + (blended[column[j] + 1] - a) * weight[j]);
    }
}

template <class T>
ORVENIX_AVX2_CLONES void BlendRows(const T* r0, const T* r1, float fy, float* out,
                                                                 std::int32_t count)
{
    for (std::int32_t c = 0; c < count; ++c) out[c] = float(r0[c]) + (float(r1[c]) - float(r0[c])) * fy;
}

// One source row resampled to the output columns: the first column's value
// plus the step to the second times its weight.
template <class T>
ORVENIX_AVX2_CLONES void ResampleRow(const T* r, const std::int32_t* c0,
                                                                   const std::int32_t* c1, const float* weight,
                                                                   float* out, std::int32_t count)
{
    for (std::int32_t j = 0; j < count; ++j) {
        const float a = float(r[c0[j]]);
        out[j] = a + (float(r[c1[j]]) - a) * weight[j];
    }
}

// Two resampled rows blended, truncated toward zero.
ORVENIX_AVX2_CLONES void BlendResampled(const float* h0, const float* h1, float fy,
                                                                      std::int32_t* out, std::int32_t count)
{
    for (std::int32_t j = 0; j < count; ++j) out[j] = std::int32_t(h0[j] + (h1[j] - h0[j]) * fy);
}

template <class T>
void RenderGrey(const T* buf, const RenderView& v, const TnaRenderSink& sink, const Mapping& map)
{
    const std::int32_t outW = std::min(v.outW, sink.width), outH = std::min(v.outH, sink.height);
    if (outW <= 0 || outH <= 0) return;
    const std::int64_t origin = std::int64_t(v.height) - v.bottom;
    // One output row of 32-bit pixels, written to the sink in its format.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(outW));

    if (v.stepX == 1.0 && v.stepY == 1.0) {
        const std::int32_t j0 = std::clamp(-v.left, 0, outW);
        const std::int32_t j1 = std::clamp(v.width - v.left, j0, outW);
        for (std::int32_t i = 0; i < outH; ++i) {
            std::uint8_t* row = sink.firstRow + sink.stride * i;
            const std::int64_t r = origin + i;
            if (r < 0 || r >= v.height) {
                FillRow(row, 0, outW, kBlack, sink.format);
                continue;
            }
            const T* src = buf + r * v.width + v.left;
            FillRow(row, 0, j0, kBlack, sink.format);
            map(src, row, line.data(), j0, j1, sink.format);
            FillRow(row, j1, outW, kBlack, sink.format);
        }
        return;
    }

    TnaSampleGrid g;
    g.Build(v.stepX, v.stepY, v.left, std::int32_t(origin), outW, outH, v.width, v.height);
    std::vector<std::int32_t> values(static_cast<std::size_t>(outW));
    if (v.zoomY > 1.0f) {
        // Enlarged: each source row is resampled to the output columns once
        // and serves the output rows between it and its neighbours.
        std::vector<float> resampled[2] = {std::vector<float>(static_cast<std::size_t>(outW)),
                                           std::vector<float>(static_cast<std::size_t>(outW))};
        std::int32_t held[2] = {-1, -1};
        auto rowOf = [&](std::int32_t r, std::int32_t keep) -> const float* {
            for (int k = 0; k < 2; ++k)
                if (held[k] == r) return resampled[k].data();
            const int k = held[0] == keep ? 1 : 0;
            held[k] = r;
            ResampleRow(buf + std::int64_t(r) * v.width, g.col0.data(), g.col1.data(), g.fxf.data(),
                        resampled[k].data(), outW);
            return resampled[k].data();
        };
        for (std::int32_t i = 0; i < outH; ++i) {
            const std::int32_t r0 = g.row0[std::size_t(i)], r1 = g.row1[std::size_t(i)];
            const float* h0 = rowOf(r0, r1);
            const float* h1 = rowOf(r1, r0);
            BlendResampled(h0, h1, g.fyf[std::size_t(i)], values.data(), outW);
            map(values.data(), sink.firstRow + sink.stride * i, line.data(), 0, outW, sink.format);
        }
        return;
    }
    float* fx = g.fxf.data();
    // Where the two columns are one (the clamped edge) the weight does not
    // matter: zero it, so that each output pixel needs only its first column.
    for (std::int32_t j = 0; j < outW; ++j)
        if (g.col1[std::size_t(j)] == g.col0[std::size_t(j)]) fx[j] = 0.0f;
    // The source columns the output reads, and the output columns relative
    // to the first.
    const std::int32_t cFirst = g.col0[0], cLast = g.col1[std::size_t(outW) - 1];
    const std::int32_t span = cLast - cFirst + 1;
    for (std::int32_t& c : g.col0) c -= cFirst;
    // The two rows' blend per source column; the one past the last stands in
    // for the edge column's neighbour, whose weight is zero.
    std::vector<float> blended(std::size_t(span) + 1);
    for (std::int32_t i = 0; i < outH; ++i) {
        std::uint8_t* row = sink.firstRow + sink.stride * i;
        const T* r0 = buf + std::int64_t(g.row0[std::size_t(i)]) * v.width + cFirst;
        const T* r1 = buf + std::int64_t(g.row1[std::size_t(i)]) * v.width + cFirst;
        float* b = blended.data();
        BlendRows(r0, r1, g.fyf[std::size_t(i)], b, span);
        b[span] = b[span - 1];
        BlendRow(b, g.col0.data(), fx, values.data(), outW);
        map(values.data(), row, line.data(), 0, outW, sink.format);
    }
}

// The smallest and largest of n samples.
template <class T>
[[gnu::always_inline]] inline void RangeOfAny(const T* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi)
{
    T a = std::numeric_limits<T>::max(), b = std::numeric_limits<T>::min();
    for (std::int64_t i = 0; i < n; ++i) {
        a = std::min(a, p[i]);
        b = std::max(b, p[i]);
    }
    lo = a;
    hi = b;
}

void RangeOf(const std::uint8_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi) { RangeOfAny(p, n, lo, hi); }
void RangeOf(const std::int8_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi) { RangeOfAny(p, n, lo, hi); }

ORVENIX_AVX2_CLONES void RangeOf(const std::uint16_t* p, std::int64_t n,
                                                               std::int32_t& lo, std::int32_t& hi)
{
    RangeOfAny(p, n, lo, hi);
}

ORVENIX_AVX2_CLONES void RangeOf(const std::int16_t* p, std::int64_t n,
                                                               std::int32_t& lo, std::int32_t& hi)
{
    RangeOfAny(p, n, lo, hi);
}

// Maps n samples of the unsigned type S (read little endian) through the
// lookup table into elements of type D: each sample by its value, as `bits`
// takes it from the sample's bits.
template <class S, class D>
void MapThrough(const std::uint8_t* src, std::uint8_t* dst, std::int64_t n, const TnaLUTProcessing& lut,
                const TnaStoredBits& bits)
{
    constexpr std::int64_t count = std::int64_t(std::numeric_limits<S>::max()) + 1;
    std::vector<D> map(static_cast<std::size_t>(count));
    for (std::int64_t s = 0; s < count; ++s) map[std::size_t(s)] = D(lut.Map(bits.ValueOf(std::uint32_t(s))));
    const D* m = map.data();
    // Source and destination may be the same block when S and D are of one size.
    for (std::int64_t i = 0; i < n; ++i) {
        S s;
        std::memcpy(&s, src + i * std::int64_t(sizeof(S)), sizeof(S));
        D d = m[s];
        std::memcpy(dst + i * std::int64_t(sizeof(D)), &d, sizeof(D));
    }
}

}  // namespace

TnaMonochromBuffer::TnaMonochromBuffer(const TabDICOMFileInfo* imageRecord, iShowPortLink* showPort)
    : TnaOneChanelGroup(imageRecord, showPort)
{
}

std::string TnaMonochromBuffer::CheckRecord() const
{
    const TabDICOMFileInfo& r = *FInfo;
    // Samples are read as whole bytes, one or two: packed ones (1 bit, or
    // 12 bits in three bytes for two) and wider ones are not.
    if (!SamplesInBytes(r, 1) && !SamplesInBytes(r, 2)) return "monochrome samples of " + SampleSize(r);
    if (r.FSamplesPerPixel != 1 && r.FSamplesPerPixel != -1)
        return "monochrome image of " + std::to_string(r.FSamplesPerPixel) + " samples per pixel";
    if (r.FCompression == 3 && r.FBytesPerSample != 1) return "baseline JPEG frames of 16-bit samples";
    return TnaPixelsBuffer::CheckRecord();
}

TnaPixelsBuffer::Element TnaMonochromBuffer::WantedElement() const
{
    const bool wide = FInfo->FBytesPerSample == 2;
    if (const TnaLUTProcessing* lut = Table()) {
        if (wide) return Element::U16;
        const std::uint16_t* entries = lut->GetEntries();
        for (std::int32_t i = 0; i < lut->GetEntryCount(); ++i)
            if (entries[i] > 0xFF) return Element::U16;
        return Element::U8;
    }
    return PlainElement();
}

TnaPixelsBuffer::Element TnaMonochromBuffer::PlainElement() const
{
    const bool wide = FInfo->FBytesPerSample == 2;
    if (FPixelRepresentation != 0) return wide ? Element::S16 : Element::S8;
    return wide ? Element::U16 : Element::U8;
}

const TnaLUTProcessing* TnaMonochromBuffer::Table() const
{
    const TnaLUTProcessing* lut = FShowPort ? FShowPort->GetLookupTable() : nullptr;
    if (lut == nullptr || !lut->IsLoaded() || lut->GetEntryCount() < 1 || lut->GetEntries() == nullptr) return nullptr;
    return lut;
}

TnaPixelsBuffer::Element TnaMonochromBuffer::GetElement() const { return FState == 2 ? FPrepared : WantedElement(); }

std::int32_t TnaMonochromBuffer::GetBytesPerPixel() const
{
    Element e = GetElement();
    return (e == Element::U16 || e == Element::S16) ? 2 : 1;
}

void TnaMonochromBuffer::TakeNative(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes)
{
    const TnaStoredBits bits = TnaStoredBits::Of(*FInfo, FPixelRepresentation);
    FValuesTaken = !bits.IsWhole();
    if (FValuesTaken) bits.Copy(to, from, bytes);
    else TnaPixelsBuffer::TakeNative(to, from, bytes);
}

std::string TnaMonochromBuffer::DecodeAndMap()
{
    FValueRangeKnown = false;
    // How the samples give their values: native ones may have become them on
    // arrival already; decoded ones become them here.
    const bool taken = std::exchange(FValuesTaken, false) && FInfo->FCompression == 0;
    const TnaStoredBits bits = taken ? TnaStoredBits::Whole(FInfo->FBytesPerSample, FPixelRepresentation != 0)
                                     : TnaStoredBits::Of(*FInfo, FPixelRepresentation);
    const Element wanted = WantedElement();
    FPrepared = wanted;
    const std::int64_t w = FInfo->FColumns, h = FInfo->FRows, n = w * h;
    const int bps = FInfo->FBytesPerSample;
    const std::size_t samplesBytes = std::size_t(n * bps);
    const std::uint8_t* stream = Delivered();
    const std::size_t streamSize = DeliveredSize();

    std::unique_ptr<std::uint8_t[]> decoded;
    const std::uint8_t* samples = nullptr;
    if (FInfo->FCompression == 0) {
        samples = FMain.Data();
    } else {
        if (stream == nullptr || streamSize == 0) return "no compressed frame delivered";
        // The frame is decoded into the main buffer where it fits there (the
        // usual case: the memory manager sized it for the decoded samples),
        // not into a block of its own copied over afterwards. A failed decode
        // leaves the buffer to be cleared as the blank frame it then is.
        std::uint8_t* into = nullptr;
        if (FMain.Size() == std::int64_t(samplesBytes)) {
            into = FMain.Data();
        } else {
            decoded.reset(new (std::nothrow) std::uint8_t[samplesBytes]);
            if (!decoded) return "no memory for the decoded frame";
            into = decoded.get();
        }
        bool ok = false;
        std::string reason;
        try {
            switch (FInfo->FCompression) {
            case 1:
                ok = Converter().RLEDecodeMonochrome(int(w), int(h), bps * 8, stream, streamSize, into,
                                                    samplesBytes);
                reason = "RLE frame cannot be decoded";
                break;
            case 2:
                ok = Converter().LosslessDecode(int(w), int(h), bps * 8, stream, streamSize, into,
                                               samplesBytes, bps);
                reason = "lossless JPEG frame cannot be decoded";
                break;
            case 3:
                reason = FJPEG.Decode(stream, streamSize, int(w), int(h), 1, false, into, samplesBytes);
                ok = reason.empty();
                break;
            default: break;
            }
        } catch (...) {
            ok = false;
        }
        if (!ok) return reason;
        samples = into;
    }

    const TnaLUTProcessing* lut = Table();
    const bool mapped = lut != nullptr;
    const int outBytes = (wanted == Element::U16 || wanted == Element::S16) ? 2 : 1;
    const std::int64_t outSize = n * outBytes;
    if (!mapped) {
        if (samples != FMain.Data()) {
            if (FMain.Size() != outSize && !ReplaceMainBuffer(outSize)) return "MainBuffer = NULL!";
            if (bits.IsWhole()) std::memcpy(FMain.Data(), samples, samplesBytes);
            else bits.Copy(FMain.Data(), samples, samplesBytes);
        } else if (!bits.IsWhole()) {
            bits.Cut(FMain.Data(), samplesBytes);
        }
        return {};
    }
    // With a table the samples' values (by the image's sign rule) become
    // unsigned table entries.
    std::uint8_t* dst = FMain.Data();
    TnaFrameBlock fresh;
    if (FMain.Size() != outSize || (samples == FMain.Data() && bps != outBytes)) {
        fresh = TnaFrameBlock::Zeroed(outSize);
        if (fresh.Empty()) return "MainBuffer = NULL!";
        dst = fresh.Data();
    }
    if (bps == 1) {
        if (outBytes == 1) MapThrough<std::uint8_t, std::uint8_t>(samples, dst, n, *lut, bits);
        else MapThrough<std::uint8_t, std::uint16_t>(samples, dst, n, *lut, bits);
    } else {
        MapThrough<std::uint16_t, std::uint16_t>(samples, dst, n, *lut, bits);
    }
    if (!fresh.Empty()) FMain = std::move(fresh);
    return {};
}

void TnaMonochromBuffer::Preprocess(bool noRowFlip)
{
    if (!FRefusal.empty() || (FMain.Empty() && !FCompressed)) return;
    FValueRangeKnown = false;
    if (!FBlank) {
        std::string reason = DecodeAndMap();
        if (!reason.empty()) MarkBlank(reason);
    }
    FCompressed.reset();
    FCompressedSize = 0;
    if (FBlank && !FMain.Empty()) std::memset(FMain.Data(), 0, std::size_t(FMain.Size()));
    if (!noRowFlip) FlipRows();
}

void TnaMonochromBuffer::FindValueRange()
{
    const std::int64_t n = std::int64_t(GetWidth()) * GetHeight();
    FValueMin = 0;
    FValueMax = 0;
    switch (FPrepared) {
    case Element::U8: FValueMax = 0xFF; break;
    case Element::S8:
        FValueMin = -0x80;
        FValueMax = 0x7F;
        break;
    case Element::U16:
        if (n > 0) RangeOf(reinterpret_cast<const std::uint16_t*>(FMain.Data()), n, FValueMin, FValueMax);
        break;
    case Element::S16:
        if (n > 0) RangeOf(reinterpret_cast<const std::int16_t*>(FMain.Data()), n, FValueMin, FValueMax);
        break;
    default: break;
    }
    FValueRangeKnown = true;
}

bool TnaMonochromBuffer::GetValueRange(std::int32_t& lowest, std::int32_t& highest) const
{
    const std::int64_t n = std::int64_t(GetWidth()) * GetHeight();
    if (FState != 2 || FBlank || FMain.Empty() || n <= 0 || FMain.Size() < n * GetBytesPerPixel()) return false;
    switch (FPrepared) {
    case Element::U8: RangeOf(FMain.Data(), n, lowest, highest); break;
    case Element::S8: RangeOf(reinterpret_cast<const std::int8_t*>(FMain.Data()), n, lowest, highest); break;
    case Element::U16: RangeOf(reinterpret_cast<const std::uint16_t*>(FMain.Data()), n, lowest, highest); break;
    case Element::S16: RangeOf(reinterpret_cast<const std::int16_t*>(FMain.Data()), n, lowest, highest); break;
    default: return false;
    }
    return true;
}

void TnaMonochromBuffer::OfferFrameRange(TnaWindowLevel& windowLevel) const
{
    if (windowLevel.HasFrameRange()) return;
    std::int32_t lowest = 0, highest = 0;
    if (GetValueRange(lowest, highest)) windowLevel.SetFrameRange(lowest, highest);
}

template <class T>
void TnaMonochromBuffer::RenderAs(const TnaRenderSink& sink, const TnaColorTable& ramp, float zoomX, float zoomY)
{
    const RenderView v{GetWidth(), GetHeight(), FLeft,  FBottom, GetOutputWidth(), GetOutputHeight(),
                       zoomX,      zoomY,       1.0 / double(zoomX), 1.0 / double(zoomY)};
    Mapping map{};
    map.ramp = TnaGreyRamp::From(ramp, map.r);
    map.isa = TnaGreyRamp::Best();
    map.stream = sink.format == TnaPixelFormat::BGRX32 &&
                 std::int64_t(std::max(std::min(v.outW, sink.width), 0)) * std::max(std::min(v.outH, sink.height), 0) * 4 >=
                     Mapping::kStreamBytes;
    if (!map.ramp) {
        if (!FValueRangeKnown) FindValueRange();
        map.t = BuildValueTable(FEntries, ramp, FValueMin, FValueMax);
    }
    RenderGrey(reinterpret_cast<const T*>(FMain.Data()), v, sink, map);
    TnaGreyRamp::FinishStreaming();
}

void TnaMonochromBuffer::Render(const TnaRenderSink& sink)
{
    const float zoom = ViewZoom();
    RenderScaled(sink, zoom, zoom);
}

void TnaMonochromBuffer::RenderScaled(const TnaRenderSink& sink, float zoomX, float zoomY)
{
    TnaWindowLevel* wl = FShowPort ? FShowPort->GetWindowLevel() : nullptr;
    if (FMain.Empty() || wl == nullptr) {
        RenderBlank(sink);
        return;
    }
    const TnaColorTable& ramp = wl->Update();
    switch (FPrepared) {
    case Element::U8: RenderAs<std::uint8_t>(sink, ramp, zoomX, zoomY); break;
    case Element::S8: RenderAs<std::int8_t>(sink, ramp, zoomX, zoomY); break;
    case Element::U16: RenderAs<std::uint16_t>(sink, ramp, zoomX, zoomY); break;
    case Element::S16: RenderAs<std::int16_t>(sink, ramp, zoomX, zoomY); break;
    default: break;
    }
    StoreWindow();
}

void TnaMonochromBuffer::StoreWindow()
{
    if (TnaWindowLevel* wl = FShowPort ? FShowPort->GetWindowLevel() : nullptr) {
        FWindowUsed = wl->GetWindow();
        FCenterUsed = wl->GetLevel();
    }
}

std::optional<std::int32_t> TnaMonochromBuffer::GetPixelValue(std::int32_t x, std::int32_t y) const
{
    if (FShowPort == nullptr || FMain.Empty() || FState != 2 || FBlank) return std::nullopt;
    if (FRotatedLeft && FRotatedRight) return std::nullopt;
    if (x < 0 || y < 0 || x >= FInfo->FColumns || y >= FInfo->FRows) return std::nullopt;
    const std::int64_t W = GetWidth(), H = GetHeight();
    // The file's pixel as the buffer holds it; rows stored bottom-up.
    std::int64_t u = 0, v = 0;
    HeldPosition(x, y, u, v);
    const std::int64_t index = W * (H - 1 - v) + u;
    long double stored = 0;
    switch (FPrepared) {
    case Element::U8: stored = FMain.Data()[index]; break;
    case Element::S8: stored = static_cast<std::int8_t>(FMain.Data()[index]); break;
    case Element::U16: {
        std::uint16_t s;
        std::memcpy(&s, FMain.Data() + 2 * index, 2);
        stored = s;
        break;
    }
    case Element::S16: {
        std::int16_t s;
        std::memcpy(&s, FMain.Data() + 2 * index, 2);
        stored = s;
        break;
    }
    default: return std::nullopt;
    }
    long double slope = FInfo->FRescaleSlope, intercept = FInfo->FRescaleIntercept;
    if (FInfo->FRescaleSlope == -1.0f || FInfo->FRescaleSlope == 0.0f || !std::isfinite(slope)) slope = 1.0L;
    if (FInfo->FRescaleIntercept == -1.0f || !std::isfinite(intercept)) intercept = 0.0L;
    long double value = std::trunc(stored * slope + intercept);
    value = std::clamp<long double>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}

TsgImageConverter& TnaMonochromBuffer::Converter()
{
    if (!FConverter) FConverter = std::make_unique<TsgImageConverter>();
    return *FConverter;
}
