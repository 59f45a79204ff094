/*
 * Decodes a single-channel frame into a main buffer of 8- or 16-bit elements, then turns that
 * buffer into grey output pixels. Preprocess runs first: DecodeAndMap unpacks the samples, passes
 * them through the port's lookup table if there is one and records the element type in FPrepared.
 * RenderScaled later reads the buffer by that type and maps its values through the window's ramp,
 * blending neighbouring samples at zooms other than 1. GetPixelValue reads the same buffer,
 * following turns and mirroring to find a file pixel. The buffer, its byte count and FPrepared
 * must therefore change together.
 */
#include "display/TnaMonochromBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "display/TnaColorTable.h"
#include "display/TnaDisplayLog.h"
#include "display/TnaLUTProcessing.h"
#include "display/TnaWindowLevel.h"
#include "display/TnaResampling.h"
#include "records/TabDICOMFileInfo.h"

namespace {

// Writes one output pixel of grey level g (24- and 8-bit forms) or of the
// 32-bit entry e.
template <TnaPixelFormat F>
struct GreyOut;

template <>
struct GreyOut<TnaPixelFormat::BGRX32> {
    using Entry = std::uint32_t;
    // The product repeats the grey in the three low bytes and the top byte is set to 0xFF: g =
    // 0x12 gives 0xFF121212.
    static Entry Make(std::uint8_t g) { return 0xFF000000u | (std::uint32_t(g) * 0x010101u); }
    // memcpy lets the row start at any address, so no 4-byte alignment is assumed here.
    static void Put(std::uint8_t* row, std::int32_t j, Entry e) { std::memcpy(row + 4 * std::size_t(j), &e, 4); }
};
template <>
struct GreyOut<TnaPixelFormat::BGR24> {
    using Entry = std::uint8_t;
    static Entry Make(std::uint8_t g) { return g; }
    static void Put(std::uint8_t* row, std::int32_t j, Entry e)
    {
        // An entry is one byte but a pixel takes three, so pixel 10 starts at byte 30.
        std::uint8_t* p = row + 3 * std::size_t(j);
        p[0] = p[1] = p[2] = e;
    }
};
template <>
struct GreyOut<TnaPixelFormat::Grey8> {
    using Entry = std::uint8_t;
    static Entry Make(std::uint8_t g) { return g; }
    static void Put(std::uint8_t* row, std::int32_t j, Entry e) { row[j] = e; }
};

struct RenderView {
    std::int32_t width, height;       // of the main buffer
    std::int32_t left, bottom;        // of the visible rectangle
    std::int32_t outW, outH;
    float zoomX, zoomY;    // output pixels per buffer pixel, horizontal and vertical
    double stepX, stepY;   // buffer pixels per output pixel
};

// The grey ramp as one compact table of output entries: index 0 for values
// below the window, 1 .. n for the ramp, n + 1 for values at or above it; a
// value v takes entry clamp(v - low + 1, 0, n + 1).
template <class Entry, class Make>
struct RampTable {
    // Holds n + 2 entries. With low = 100 and n = 50, value 99 takes entry 0, 100 takes entry 1,
    // 149 takes entry 50 and 150 or more takes entry 51.
    std::vector<Entry> entries;
    std::int32_t low = 0;
    std::int32_t last = 0;

    RampTable(const TnaColorTable& ramp, Make make)
    {
        const std::int32_t n = ramp.GetSize();
        low = ramp.GetLow();
        last = n + 1;
        entries.resize(std::size_t(n) + 2);
        // The mask is the grey below the window and its complement the grey above: mask 0 gives
        // black below and 255 above, mask 0xFF the reverse.
        entries[0] = make(ramp.GetMask());
        for (std::int32_t i = 0; i < n; ++i) entries[std::size_t(i) + 1] = make(ramp.GetData()[i]);
        entries[std::size_t(n) + 1] = make(std::uint8_t(ramp.GetMask() ^ 0xFF));
    }
    // Works in 64 bits so that v - low cannot overflow for any 32-bit pair; the result is brought
    // into 0 .. last before it is narrowed.
    std::int32_t Index(std::int64_t v) const
    {
        std::int64_t i = v - low + 1;
        return std::int32_t(i < 0 ? 0 : i > last ? last : i);
    }
    Entry operator[](std::int64_t v) const { return entries[std::size_t(Index(v))]; }
};

// One output row of zoom 1 in whole entries (32-bit or grey output).
template <class T, class Entry>
[[gnu::always_inline]] inline void MapRow(const T* __restrict src, Entry* __restrict out, std::int32_t n,
                                          const Entry* __restrict entries, std::int32_t shift, std::int32_t last)
{
    // shift is 1 - low, worked out once by the caller, so this gives the same index as
    // RampTable::Index with 32-bit arithmetic. That is enough for samples of 8 or 16 bits. The
    // __restrict pointers promise that source, output and table do not overlap.
    for (std::int32_t j = 0; j < n; ++j) out[j] = entries[std::clamp(std::int32_t(src[j]) + shift, 0, last)];
}

// Forced inline so that the loops are compiled inside each processor-specific clone of the calling
// function; as a separate function they would be built for the baseline only.
template <class T, TnaPixelFormat F>
[[gnu::always_inline]] inline void RenderGrey(const T* buf, const RenderView& v, const TnaRenderSink& sink,
                                              const TnaColorTable& ramp)
{
    using Out = GreyOut<F>;
    using Entry = typename Out::Entry;
    const RampTable<Entry, Entry (*)(std::uint8_t)> tab(ramp, &Out::Make);
    const Entry black = Out::Make(0);

    // The sink may be smaller than the view, so the loops are held to the smaller of both sizes.
    const std::int32_t outW = std::min(v.outW, sink.width), outH = std::min(v.outH, sink.height);
    if (outW <= 0 || outH <= 0) return;
    // Buffer row that feeds output row 0. Rows lie bottom-up and bottom is counted from the top,
    // so height 512 and bottom 400 start at buffer row 112, which is picture row 399.
    const std::int64_t origin = std::int64_t(v.height) - v.bottom;

    // An exact comparison is enough: the reciprocal of a zoom of exactly 1 is exactly 1. Samples
    // are then copied through the ramp without interpolation.
    if (v.stepX == 1.0 && v.stepY == 1.0) {
        // Columns j0 .. j1 - 1 lie on the picture and the rest are painted black. With left = -10,
        // width 512 and outW 600, j0 is 10 and j1 is 522.
        const std::int32_t j0 = std::clamp(-v.left, 0, outW);
        // The lower bound j0 keeps j1 from falling below it when the picture lies wholly outside
        // the view, so the copy loop is then empty.
        const std::int32_t j1 = std::clamp(v.width - v.left, j0, outW);
        const Entry* entries = tab.entries.data();
        const std::int32_t shift = 1 - tab.low, last = tab.last;
        for (std::int32_t i = 0; i < outH; ++i) {
            std::uint8_t* row = sink.firstRow + sink.stride * i;
            const std::int64_t r = origin + i;
            // Output rows above or below the picture must be caught before src is formed, as there
            // is no buffer row for them.
            if (r < 0 || r >= v.height) {
                for (std::int32_t j = 0; j < outW; ++j) Out::Put(row, j, black);
                continue;
            }
            const T* src = buf + r * v.width + v.left;
            for (std::int32_t j = 0; j < j0; ++j) Out::Put(row, j, black);
            // Writing whole entries through a typed pointer needs a row aligned for Entry, and
            // 24-bit pixels have no such entry. The other branch gives the same pixels one at a
            // time through Put.
            if (F != TnaPixelFormat::BGR24 && reinterpret_cast<std::uintptr_t>(row) % alignof(Entry) == 0) {
                MapRow(src + j0, reinterpret_cast<Entry*>(row) + j0, j1 - j0, entries, shift, last);
            } else {
                for (std::int32_t j = j0; j < j1; ++j) {
                    const std::int32_t k = std::clamp(std::int32_t(src[j]) + shift, 0, last);
                    Out::Put(row, j, entries[k]);
                }
            }
            for (std::int32_t j = j1; j < outW; ++j) Out::Put(row, j, black);
        }
        return;
    }

    TnaSampleGrid g;
    g.Build(v.stepX, v.stepY, v.left, std::int32_t(origin), outW, outH, v.width, v.height);
    const std::int32_t* c0 = g.col0.data();
    const std::int32_t* c1 = g.col1.data();
    const float* fx = g.fxf.data();
    // The source columns the output reads.
    const std::int32_t cFirst = c0[0], cLast = c1[outW - 1];
    std::vector<float> blended(std::size_t(cLast - cFirst + 1));
    // Shifted so that vrow can be indexed by source column: vrow[cFirst] is blended[0]. Only
    // cFirst .. cLast may be used.
    float* vrow = blended.data() - cFirst;
    for (std::int32_t i = 0; i < outH; ++i) {
        std::uint8_t* row = sink.firstRow + sink.stride * i;
        const T* r0 = buf + std::int64_t(g.row0[std::size_t(i)]) * v.width;
        const T* r1 = buf + std::int64_t(g.row1[std::size_t(i)]) * v.width;
        const float fy = g.fyf[std::size_t(i)];
        // The split follows the horizontal zoom alone. Enlarging 100 source columns to 400 output
        // columns needs 100 vertical blends per row here, against 800 in the other branch.
        if (v.zoomX > 1.0f) {
            // Each source column serves several output columns: blend the two
            // rows once.
            for (std::int32_t c = cFirst; c <= cLast; ++c) vrow[c] = float(r0[c]) + (float(r1[c]) - float(r0[c])) * fy;
            for (std::int32_t j = 0; j < outW; ++j) {
                const float a = vrow[c0[j]], b = vrow[c1[j]];
                // The cast drops the fraction towards zero before the ramp lookup: a = 100, b =
                // 201 and fx = 0.5 give 150.5 and so look up 150.
                Out::Put(row, j, tab[std::int32_t(a + (b - a) * fx[j])]);
            }
        } else {
            // When shrinking, source columns between the sampled ones are not read, so the
            // vertical blend is done just for the two columns each output pixel needs.
            for (std::int32_t j = 0; j < outW; ++j) {
                const float a = float(r0[c0[j]]) + (float(r1[c0[j]]) - float(r0[c0[j]])) * fy;
                const float b = float(r0[c1[j]]) + (float(r1[c1[j]]) - float(r0[c1[j]])) * fy;
                Out::Put(row, j, tab[std::int32_t(a + (b - a) * fx[j])]);
            }
        }
    }
}

// Picks the output format once per call, which keeps the choice out of the pixel loops.
template <class T>
[[gnu::always_inline]] inline void RenderGreyAny(const T* buf, const RenderView& v, const TnaRenderSink& sink,
                                                 const TnaColorTable& ramp)
{
    switch (sink.format) {
    case TnaPixelFormat::BGRX32: RenderGrey<T, TnaPixelFormat::BGRX32>(buf, v, sink, ramp); break;
    case TnaPixelFormat::BGR24: RenderGrey<T, TnaPixelFormat::BGR24>(buf, v, sink, ramp); break;
    case TnaPixelFormat::Grey8: RenderGrey<T, TnaPixelFormat::Grey8>(buf, v, sink, ramp); break;
    }
}

// The renderers, built for the baseline processor and for AVX2, chosen at load
// time.
#define TNA_RENDER_GREY(NAME, T)                                                                        \
    __attribute__((target_clones("avx2", "default"))) void NAME(const T* buf, const RenderView& v,     \
                                                               const TnaRenderSink& sink,              \
                                                               const TnaColorTable& ramp)              \
    {                                                                                                   \
        RenderGreyAny(buf, v, sink, ramp);                                                              \
    }
TNA_RENDER_GREY(RenderGreyU8, std::uint8_t)
TNA_RENDER_GREY(RenderGreyS8, std::int8_t)
TNA_RENDER_GREY(RenderGreyU16, std::uint16_t)
TNA_RENDER_GREY(RenderGreyS16, std::int16_t)
#undef TNA_RENDER_GREY

// Maps n samples of type S (read little endian) through the lookup table into
// elements of type D.
template <class S, class D>
void MapThrough(const std::uint8_t* src, std::uint8_t* dst, std::int64_t n, const TnaLUTProcessing& lut)
{
    // Kept in 64 bits so that the loop over s can step past hi and end, even when hi is the
    // largest value of S.
    constexpr std::int64_t lo = std::numeric_limits<S>::min();
    constexpr std::int64_t hi = std::numeric_limits<S>::max();
    // One result for each possible sample, 256 or 65536 of them, so lut.Map runs once per value
    // and not once per pixel.
    std::vector<D> map(std::size_t(hi - lo + 1));
    for (std::int64_t s = lo; s <= hi; ++s) map[std::size_t(s - lo)] = D(lut.Map(std::int32_t(s)));
    // Shifted so that a signed sample is its own index: for std::int8_t, lo is -128 and m[-128] is
    // map[0].
    const D* m = map.data() - lo;
    // Source and destination may be the same block when S and D are of one size.
    for (std::int64_t i = 0; i < n; ++i) {
        S s;
        // Each sample is read in full before its result is written, which is what allows in-place
        // mapping for equal sizes.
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

// The first rule that fails supplies the text; a record that passes them is left to the base
// class.
std::string TnaMonochromBuffer::CheckRecord() const
{
    const TabDICOMFileInfo& r = *FInfo;
    if (r.FBytesPerSample != 1 && r.FBytesPerSample != 2)
        return "monochrome samples of " + std::to_string(r.FBytesPerSample) + " bytes";
    // A sample count of -1 is let through along with 1.
    if (r.FSamplesPerPixel != 1 && r.FSamplesPerPixel != -1)
        return "monochrome image of " + std::to_string(r.FSamplesPerPixel) + " samples per pixel";
    if (r.FCompression == 3 && r.FBytesPerSample != 1) return "baseline JPEG frames of 16-bit samples";
    return TnaPixelsBuffer::CheckRecord();
}

// Chooses the type the main buffer will hold. Table output is unsigned whatever the sign of the
// samples, and 16-bit samples keep 16 bits even if the table's entries are small.
TnaPixelsBuffer::Element TnaMonochromBuffer::WantedElement() const
{
    const bool wide = FInfo->FBytesPerSample == 2;
    if (const TnaLUTProcessing* lut = Table()) {
        if (wide) return Element::U16;
        const std::uint16_t* entries = lut->GetEntries();
        // One entry above 255 is enough to widen 8-bit samples: an entry of 256 stored in a byte
        // would become 0.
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

// A table counts only if it is loaded and has at least one entry. WantedElement and DecodeAndMap
// both ask here, so they agree on whether samples are mapped.
const TnaLUTProcessing* TnaMonochromBuffer::Table() const
{
    const TnaLUTProcessing* lut = FShowPort ? FShowPort->GetLookupTable() : nullptr;
    if (lut == nullptr || !lut->IsLoaded() || lut->GetEntryCount() < 1 || lut->GetEntries() == nullptr) return nullptr;
    return lut;
}

// Once FState is 2 the type recorded with the buffer is used, because a table changed later does
// not alter the elements already stored. Before that the answer is a forecast from the current
// table.
TnaPixelsBuffer::Element TnaMonochromBuffer::GetElement() const { return FState == 2 ? FPrepared : WantedElement(); }

std::int32_t TnaMonochromBuffer::GetBytesPerPixel() const
{
    Element e = GetElement();
    return (e == Element::U16 || e == Element::S16) ? 2 : 1;
}

// A non-empty result is the reason for which Preprocess blanks the frame. The samples come from
// FMain or from a decoded copy, and end in FMain either plain or mapped.
std::string TnaMonochromBuffer::DecodeAndMap()
{
    const Element wanted = WantedElement();
    // Recorded before any step that can fail, so that a frame blanked afterwards still has an
    // element type.
    FPrepared = wanted;
    const std::int64_t w = FInfo->FColumns, h = FInfo->FRows, n = w * h;
    const int bps = FInfo->FBytesPerSample;
    const std::size_t samplesBytes = std::size_t(n * bps);
    const std::uint8_t* stream = Delivered();
    const std::size_t streamSize = DeliveredSize();

    std::unique_ptr<std::uint8_t[]> decoded;
    const std::uint8_t* samples = nullptr;
    if (FInfo->FCompression == 0) {
        samples = FMain;
    } else {
        if (stream == nullptr || streamSize == 0) return "no compressed frame delivered";
        // Sized by the file's samples, not by the elements of FMain, which can be wider once a
        // table is applied. The nothrow form turns a lack of memory into a null pointer that is
        // tested next.
        decoded.reset(new (std::nothrow) std::uint8_t[samplesBytes]);
        if (!decoded) return "no memory for the decoded frame";
        bool ok = false;
        std::string reason;
        try {
            switch (FInfo->FCompression) {
            case 1:
                ok = FConverter.RLEDecodeMonochrome(int(w), int(h), bps * 8, stream, streamSize, decoded.get(),
                                                    samplesBytes);
                reason = "RLE frame cannot be decoded";
                break;
            case 2:
                ok = FConverter.LosslessDecode(int(w), int(h), bps * 8, stream, streamSize, decoded.get(),
                                               samplesBytes, bps);
                reason = "lossless JPEG frame cannot be decoded";
                break;
            case 3:
                reason = FJPEG.Decode(stream, streamSize, int(w), int(h), 1, false, decoded.get(), samplesBytes);
                ok = reason.empty();
                break;
            default: break;
            }
        } catch (...) {
            ok = false;
        }
        if (!ok) return reason;
        samples = decoded.get();
    }

    const TnaLUTProcessing* lut = Table();
    const bool mapped = lut != nullptr;
    const int outBytes = (wanted == Element::U16 || wanted == Element::S16) ? 2 : 1;
    const std::int64_t outSize = n * outBytes;
    if (!mapped) {
        // Uncompressed samples without a table are already in place. Decoded ones are copied, and
        // the main buffer is replaced only if its size differs; without a table, outSize equals
        // samplesBytes.
        if (samples != FMain) {
            if (FMainBytes != outSize && !ReplaceMainBuffer(outSize)) return "MainBuffer = NULL!";
            std::memcpy(FMain, samples, samplesBytes);
        }
        return {};
    }
    // With a table the samples are read by the image's sign rule and become
    // unsigned table entries.
    std::uint8_t* dst = FMain;
    std::uint8_t* fresh = nullptr;
    // Mapping in place works only for equal element sizes. Widening 8-bit samples within one block
    // would overwrite them before they are read: result 0 fills bytes 0 and 1, and byte 1 is
    // sample 1.
    if (FMainBytes != outSize || (samples == FMain && bps != outBytes)) {
        // FMain is released with std::free, so its replacement has to come from the C allocator.
        fresh = static_cast<std::uint8_t*>(std::calloc(std::size_t(outSize), 1));
        if (fresh == nullptr) return "MainBuffer = NULL!";
        dst = fresh;
    }
    const bool sign = FPixelRepresentation != 0;
    if (bps == 1) {
        if (outBytes == 1)
            sign ? MapThrough<std::int8_t, std::uint8_t>(samples, dst, n, *lut)
                 : MapThrough<std::uint8_t, std::uint8_t>(samples, dst, n, *lut);
        else
            sign ? MapThrough<std::int8_t, std::uint16_t>(samples, dst, n, *lut)
                 : MapThrough<std::uint8_t, std::uint16_t>(samples, dst, n, *lut);
    } else {
        sign ? MapThrough<std::int16_t, std::uint16_t>(samples, dst, n, *lut)
             : MapThrough<std::uint16_t, std::uint16_t>(samples, dst, n, *lut);
    }
    // The old block goes only after the mapping, since samples may point into it.
    if (fresh != nullptr) {
        std::free(FMain);
        FMain = fresh;
        FMainBytes = outSize;
    }
    return {};
}

// Must run before rendering. The order is decode and map, drop the compressed stream, clear a
// blank frame, then flip the rows.
void TnaMonochromBuffer::Preprocess(bool noRowFlip)
{
    if (!FRefusal.empty() || (FMain == nullptr && !FCompressed)) return;
    if (!FBlank) {
        std::string reason = DecodeAndMap();
        if (!reason.empty()) MarkBlank(reason);
    }
    // The decoder reads the delivered stream, so it can be released only after DecodeAndMap.
    FCompressed.reset();
    FCompressedSize = 0;
    // A failed decode may leave part of a picture or raw samples behind; zeroing keeps them off
    // the screen.
    if (FBlank && FMain != nullptr) std::memset(FMain, 0, std::size_t(FMainBytes));
    // Comes last so that whole rows of final elements are flipped: 512 columns of 8-bit samples
    // mapped to 16 bits make rows of 1024 bytes, not 512.
    if (!noRowFlip) FlipRows();
}

void TnaMonochromBuffer::Render(const TnaRenderSink& sink)
{
    const float zoom = ViewZoom();
    RenderScaled(sink, zoom, zoom);
}

// The zooms may differ between the axes but must not be 0, since their reciprocals become the
// sampling steps: zoom 0.5 steps two buffer pixels per output pixel.
void TnaMonochromBuffer::RenderScaled(const TnaRenderSink& sink, float zoomX, float zoomY)
{
    TnaWindowLevel* wl = FShowPort ? FShowPort->GetWindowLevel() : nullptr;
    if (FMain == nullptr || wl == nullptr) {
        RenderBlank(sink);
        return;
    }
    // Update supplies the ramp for this drawing, and StoreWindow then records the window and level
    // that go with it.
    const TnaColorTable& ramp = wl->Update();
    RenderView v{GetWidth(), GetHeight(), FLeft,  FBottom, GetOutputWidth(), GetOutputHeight(),
                 zoomX,      zoomY,       1.0 / double(zoomX), 1.0 / double(zoomY)};
    // Follows FPrepared, the type the bytes were stored with, and not the table that is set now.
    switch (FPrepared) {
    case Element::U8: RenderGreyU8(reinterpret_cast<const std::uint8_t*>(FMain), v, sink, ramp); break;
    case Element::S8: RenderGreyS8(reinterpret_cast<const std::int8_t*>(FMain), v, sink, ramp); break;
    case Element::U16: RenderGreyU16(reinterpret_cast<const std::uint16_t*>(FMain), v, sink, ramp); break;
    case Element::S16: RenderGreyS16(reinterpret_cast<const std::int16_t*>(FMain), v, sink, ramp); break;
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

// Takes x and y in the file's own columns and rows, from the top left. With a lookup table the
// value read is the table's entry, not the file's sample.
std::optional<std::int32_t> TnaMonochromBuffer::GetPixelValue(std::int32_t x, std::int32_t y) const
{
    if (FShowPort == nullptr || FMain == nullptr || FState != 2 || FBlank) return std::nullopt;
    if (FRotatedLeft && FRotatedRight) return std::nullopt;
    if (x < 0 || y < 0 || x >= FInfo->FColumns || y >= FInfo->FRows) return std::nullopt;
    const std::int64_t W = GetWidth(), H = GetHeight();
    // The file's pixel as the buffer holds it: turned, then mirrored; rows
    // stored bottom-up.
    std::int64_t u = x, v = y;
    // A left turn brings the right column to the top: in a file of 4 columns and 3 rows, the
    // buffer is 3 wide and 4 high and pixel (3, 0) lands at (0, 0).
    if (FRotatedLeft) {
        u = y;
        v = H - 1 - x;
    } else if (FRotatedRight) {
        u = W - 1 - y;
        v = x;
    }
    // Mirroring applies to the turned picture, so it has to follow the turn and uses the turned
    // width and height.
    if (FColumnsFlipped) u = W - 1 - u;
    if (FRowsFlipped) v = H - 1 - v;
    // With W = 4 and H = 3, the pixel at u = 1 in the top row, v = 0, has index 4 * 2 + 1 = 9.
    const std::int64_t index = W * (H - 1 - v) + u;
    long double stored = 0;
    switch (FPrepared) {
    case Element::U8: stored = FMain[index]; break;
    case Element::S8: stored = static_cast<std::int8_t>(FMain[index]); break;
    case Element::U16: {
        std::uint16_t s;
        std::memcpy(&s, FMain + 2 * index, 2);
        stored = s;
        break;
    }
    case Element::S16: {
        std::int16_t s;
        std::memcpy(&s, FMain + 2 * index, 2);
        stored = s;
        break;
    }
    default: return std::nullopt;
    }
    long double slope = FInfo->FRescaleSlope, intercept = FInfo->FRescaleIntercept;
    // A slope of -1, 0 or no finite value is replaced by 1, and an intercept of -1 or no finite
    // value by 0, which leaves the stored value as it is.
    if (FInfo->FRescaleSlope == -1.0f || FInfo->FRescaleSlope == 0.0f || !std::isfinite(slope)) slope = 1.0L;
    if (FInfo->FRescaleIntercept == -1.0f || !std::isfinite(intercept)) intercept = 0.0L;
    // The fraction is cut towards zero: stored 3 with slope 0.5 gives 1. Stored 1000 with slope 1
    // and intercept -1024 gives -24.
    long double value = std::trunc(stored * slope + intercept);
    // Converting a floating value outside the range of the target integer is undefined, so the
    // limits are applied before the cast.
    value = std::clamp<long double>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}
