#include "display/pixels/TnaPixelsBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaDisplayLog.h"
#include "display/pixels/TnaMultiFrame.h"
#include "display/pixels/TnaMonochromBuffer.h"
#include "display/pixels/TnaRGBBuffer.h"
#include "display/pixels/TnaYBRFullBuffer.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/images/TabPixelLayout.h"

namespace {

constexpr std::uint32_t kItemTag = 0xE000FFFEu;  // (FFFE,E000) read as one little-endian word

// Native samples whose byte pairs are swapped on arrival: 16-bit samples of a
// big-endian file, or 8-bit ones held in its OW value.
bool SwapsBytePairs(const TabDICOMFileInfo& record)
{
    return record.FBigEndianPixels && (record.FBytesPerSample == 2 || record.FSwappedBytePairs);
}

std::uint32_t ReadLE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

template <class T>
void FlipRowsOf(std::uint8_t* data, std::int64_t w, std::int64_t h)
{
    const std::size_t rowBytes = std::size_t(w) * sizeof(T);
    for (std::int64_t r = 0; r < h / 2; ++r) {
        std::uint8_t* a = data + std::size_t(r) * rowBytes;
        std::uint8_t* b = data + std::size_t(h - 1 - r) * rowBytes;
        std::swap_ranges(a, a + rowBytes, b);
    }
}

template <class T>
void FlipColumnsOf(std::uint8_t* data, std::int64_t w, std::int64_t h)
{
    T* p = reinterpret_cast<T*>(data);
    for (std::int64_t r = 0; r < h; ++r) std::reverse(p + r * w, p + (r + 1) * w);
}

// With W x H the size before the turn, the element at row i, column j goes to
// row W - 1 - j, column i (right) or row j, column H - 1 - i (left) of the
// H-wide result; with rows stored bottom-up these are the clockwise and
// counter-clockwise turns of the picture.
template <class T>
void RotateInto(const std::uint8_t* src, std::uint8_t* dst, std::int64_t w, std::int64_t h, bool right)
{
    const T* s = reinterpret_cast<const T*>(src);
    T* d = reinterpret_cast<T*>(dst);
    // Blocks keep both the reads and the writes within a few cache lines.
    constexpr std::int64_t B = 32;
    for (std::int64_t i0 = 0; i0 < h; i0 += B) {
        std::int64_t i1 = std::min(h, i0 + B);
        for (std::int64_t j0 = 0; j0 < w; j0 += B) {
            std::int64_t j1 = std::min(w, j0 + B);
            for (std::int64_t i = i0; i < i1; ++i) {
                const T* row = s + i * w;
                if (right) {
                    for (std::int64_t j = j0; j < j1; ++j) d[(w - 1 - j) * h + i] = row[j];
                } else {
                    for (std::int64_t j = j0; j < j1; ++j) d[j * h + (h - 1 - i)] = row[j];
                }
            }
        }
    }
}

}  // namespace

TnaPixelsBuffer::TnaPixelsBuffer(const TabDICOMFileInfo* imageRecord, iShowPortLink* showPort)
    : FInfo(imageRecord), FShowPort(showPort)
{
}

TnaPixelsBuffer::~TnaPixelsBuffer() = default;

std::unique_ptr<TnaPixelsBuffer> TnaPixelsBuffer::Create(const TabDICOMFileInfo* info, iShowPortLink* showPort,
                                                         std::int32_t pixelRepresentation)
{
    if (info == nullptr) return nullptr;
    std::unique_ptr<TnaPixelsBuffer> buffer;
    switch (info->FPhotometric) {
    case 1:
    case 2: buffer = std::make_unique<TnaMonochromBuffer>(info, showPort); break;
    case 3: buffer = std::make_unique<TnaRGBBuffer>(info, showPort); break;
    case 4: buffer = std::make_unique<TnaYBRFullBuffer>(info, showPort); break;
    case 9:
        // YBR_FULL_422 is shown only from baseline JPEG, whose decoder gives RGB.
        buffer = std::make_unique<TnaRGBBuffer>(info, showPort);
        break;
    default: return nullptr;
    }
    buffer->SetPixelRepresentation(pixelRepresentation);
    buffer->FCheckedBitsAllocated = info->FBitsAllocated;
    buffer->FRefusal = buffer->CheckRecord();
    return buffer;
}

std::string TnaPixelsBuffer::CheckRecord() const
{
    const TabDICOMFileInfo& r = *FInfo;
    if (r.FRows < 1 || r.FColumns < 1 || r.FRows > 65535 || r.FColumns > 65535)
        return "image size " + std::to_string(r.FColumns) + " x " + std::to_string(r.FRows) + " out of range";
    if (r.FFrameCount < 1 || !r.HasFrameTables()) return "image without frames";
    if (r.FFrameCount > kMaxFrames) return FramesAboveLimit(r.FFrameCount);
    if (r.FCompression < 0 || r.FCompression > 3) return "unknown compression " + std::to_string(r.FCompression);
    if (GetFrameSize() > kMaxFrameBytes) return "frame of " + std::to_string(GetFrameSize()) + " bytes above the limit";
    if (r.FCompression == 0) {
        // The frame this buffer shows must hold the whole image it declares:
        // a buffer is made for each frame's view, so its own frame alone is
        // checked here (and again when it is asked for, ShapeRequest);
        // CheckImage walks them all once for the whole record.
        const std::int32_t frame = std::clamp(ViewFrame(), 0, r.FFrameCount - 1);
        if (std::string refusal = ShortNativeFrame(frame, r.FFrameSizes[std::size_t(frame)]); !refusal.empty())
            return refusal;
    }
    return {};
}

std::string TnaPixelsBuffer::ShortNativeFrame(std::int32_t frame, std::uint64_t bytes) const
{
    const std::int64_t need = NativeImageBytes();
    if (bytes >= std::uint64_t(std::max<std::int64_t>(need, 0))) return {};
    return "native frame " + std::to_string(frame) + " of " + std::to_string(bytes) +
           " bytes shorter than its image of " + std::to_string(need);
}

std::string TnaPixelsBuffer::CheckImage(const TabDICOMFileInfo* record)
{
    if (std::string refusal = RefusalOf(record); !refusal.empty()) return refusal;
    if (record->FFrameCount < 1) return "image without frames";
    const std::unique_ptr<TnaPixelsBuffer> buffer = Create(record, nullptr, 0);
    if (!buffer) return RefusalOf(record);
    if (!buffer->FRefusal.empty()) return buffer->FRefusal;
    if (record->FCompression == 0) {
        // Every native frame must hold the whole image it declares.
        for (std::int32_t i = 0; i < record->FFrameCount; ++i)
            if (std::string refusal = buffer->ShortNativeFrame(i, record->FFrameSizes[std::size_t(i)]); !refusal.empty())
                return refusal;
    }
    return {};
}

void TnaPixelsBuffer::TakeRecordSampleSize()
{
    if (FInfo->FBitsAllocated == FCheckedBitsAllocated) return;
    FCheckedBitsAllocated = FInfo->FBitsAllocated;
    // Whole bytes a sample, as the record kept them already: the samples
    // are judged as they were.
    if (!FRefusal.empty() || FInfo->FBitsAllocated == 8 * FInfo->FBytesPerSample) return;
    FRefusal = CheckRecord();
    ReportRefusal();
}

bool TnaPixelsBuffer::SamplesInBytes(const TabDICOMFileInfo& record, std::int32_t bytes)
{
    return record.FBytesPerSample == bytes && record.FBitsStored <= bytes * 8 &&
           (record.FBitsAllocated <= 0 || record.FBitsAllocated == bytes * 8);
}

std::string TnaPixelsBuffer::SampleSize(const TabDICOMFileInfo& record)
{
    const auto allocated = [](std::int64_t bits) {
        return std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " allocated";
    };
    const std::int64_t bytes = record.FBytesPerSample, stored = record.FBitsStored;
    if (record.FBitsAllocated > 0) {
        const std::int64_t bits = record.FBitsAllocated;
        return stored > bits ? std::to_string(stored) + " bits stored in " + allocated(bits) : allocated(bits);
    }
    if (bytes < 0) return "unknown size";
    if (bytes == 0) return stored >= 1 && stored < 8 ? allocated(stored) : "fewer than 8 bits allocated";
    const std::int64_t whole = bytes * 8;
    if (stored <= whole) return allocated(whole);
    if (stored < whole + 8) return allocated(stored);
    return std::to_string(stored) + " bits stored in " + std::to_string(whole) + " to " +
           std::to_string(whole + 7) + " bits allocated";
}

std::int64_t TnaPixelsBuffer::NativeImageBytes() const
{
    return std::int64_t(FInfo->FRows) * FInfo->FColumns * std::max(FInfo->FSamplesPerPixel, 1) *
           std::max(FInfo->FBytesPerSample, 0);
}

std::int32_t TnaPixelsBuffer::GetWidth() const
{
    return (FRotatedLeft || FRotatedRight) ? FInfo->FRows : FInfo->FColumns;
}

std::int32_t TnaPixelsBuffer::GetHeight() const
{
    return (FRotatedLeft || FRotatedRight) ? FInfo->FColumns : FInfo->FRows;
}

std::int32_t TnaPixelsBuffer::GetColumns() const { return FInfo->FColumns; }
std::int32_t TnaPixelsBuffer::GetRows() const { return FInfo->FRows; }

std::int64_t TnaPixelsBuffer::GetFrameSize() const
{
    std::int64_t w = std::max(FInfo->FColumns, 0), h = std::max(FInfo->FRows, 0);
    return w * h * GetBytesPerPixel();
}

std::int32_t TnaPixelsBuffer::OutputHeightFor(float zoom, std::int32_t extent)
{
    long double h = static_cast<long double>(zoom) * extent;
    if (!(h > 0)) return 0;
    if (h > 1e9L) h = 1e9L;
    return static_cast<std::int32_t>(h);
}

std::int32_t TnaPixelsBuffer::OutputWidthFor(float zoom, std::int32_t extent)
{
    return OutputHeightFor(zoom, extent);
}

std::int32_t TnaPixelsBuffer::OutputWidthOf(const TnaRect& visible) const
{
    return OutputWidthFor(ViewZoom(), visible.Width());
}

std::int32_t TnaPixelsBuffer::OutputHeightOf(const TnaRect& visible) const
{
    return OutputHeightFor(ViewZoom(), visible.Height());
}

const TnaDicomProcessingBasis* TnaPixelsBuffer::View() const
{
    return FShowPort ? FShowPort->GetDicomProcessing() : nullptr;
}

bool TnaPixelsBuffer::ViewRotatedLeft() const { return View() && View()->IsRotatedLeft(); }
bool TnaPixelsBuffer::ViewRotatedRight() const { return View() && View()->IsRotatedRight(); }
float TnaPixelsBuffer::ViewZoom() const { return View() ? View()->GetZoom() : 1.0f; }

std::int32_t TnaPixelsBuffer::ViewFrame() const
{
    const TnaMultiFrame* frames = FShowPort ? FShowPort->GetMultiFrame() : nullptr;
    return frames ? frames->GetFrame() : 0;
}

std::int32_t TnaPixelsBuffer::GetStoredBitsMask(std::int32_t bits)
{
    return static_cast<std::int32_t>((std::uint32_t(1) << (std::uint32_t(bits) % 32u)) - 1u);
}

std::int64_t TnaPixelsBuffer::AllocateMainBuffer()
{
    if (!FMain.Empty()) return 0;
    FState = 0;
    if (!FRefusal.empty()) {
        ReportRefusal();
        return 0;
    }
    std::int64_t size = GetFrameSize();
    if (size <= 0) return 0;
    FMain = TnaFrameBlock::Zeroed(size);
    if (FMain.Empty()) {
        DisplayLog("MainBuffer = NULL!");
        return 0;
    }
    return size;
}

std::int64_t TnaPixelsBuffer::ReleaseMainBuffer()
{
    if (FMain.Empty()) return 0;
    std::int64_t size = FMain.Size();
    FMain.Release();
    FCompressed.reset();
    FCompressedSize = 0;
    FState = 0;
    FUnread = false;
    return size;
}

bool TnaPixelsBuffer::ReplaceMainBuffer(std::int64_t bytes)
{
    if (bytes <= 0 || bytes > kMaxFrameBytes) return false;
    TnaFrameBlock block = TnaFrameBlock::Zeroed(bytes);
    if (block.Empty()) {
        DisplayLog("MainBuffer = NULL!");
        return false;
    }
    FMain = std::move(block);
    return true;
}

bool TnaPixelsBuffer::IsStale() const
{
    if (FState == 0) return true;
    if (FState == 1) return false;
    return ViewRotatedRight() != FRotatedRight || ViewRotatedLeft() != FRotatedLeft || ViewFrame() != FFrameIndex;
}

bool TnaPixelsBuffer::Encapsulated() const { return FInfo->FCompression >= 1 && FInfo->FCompression <= 3; }

bool TnaPixelsBuffer::Load()
{
    if (!FRefusal.empty()) return false;
    if (!IsStale()) return false;
    if (FMain.Empty()) {
        // No load goes into a missing buffer: the memory manager allocates it
        // first, and a failed allocation leaves the picture blank.
        MarkBlank("no main buffer for the frame");
        return false;
    }
    if (FShowPort == nullptr) return true;
    const std::optional<std::pair<std::uint64_t, std::uint64_t>> range = ShapeRequest();
    if (!range) return false;
    if (OnLoadFrame) OnLoadFrame(FShowPort->GetFilePath(), range->first, range->second, this, FInfo->FSeries);
    return true;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TnaPixelsBuffer::ShapeRequest()
{
    const TnaMultiFrame* frames = FShowPort ? FShowPort->GetMultiFrame() : nullptr;
    std::optional<std::uint32_t> frameOffset, frameSize;
    if (frames != nullptr) {
        frameOffset = frames->GetFrameOffset();
        frameSize = frames->GetFrameSize();
    }
    if (!frameOffset || !frameSize) {
        Refuse("no byte range for frame " + std::to_string(ViewFrame()));
        return std::nullopt;
    }
    std::uint64_t offset = *frameOffset, size = *frameSize;
    if (!Encapsulated()) {
        if (std::string refusal = ShortNativeFrame(ViewFrame(), size); !refusal.empty()) {
            Refuse(refusal);
            return std::nullopt;
        }
    }
    std::uint64_t length = size;
    FRequestFrameBytes = size;
    FRequestGather = false;
    FRequestSwapPairs = false;
    FRequestLead = 0;
    if (Encapsulated()) {
        // The frame's fragments are read with their item headers, starting at
        // the first one, so that a frame split over several is gathered whole.
        // The slack covers the headers of fragments of 1 KiB and more, and of
        // up to 512 smaller ones.
        const std::uint64_t header = FragmentHeadBytes(*FInfo);
        if (offset < FragmentLead(*FInfo)) {
            Refuse("frame offset " + std::to_string(offset) + " before its item header");
            return std::nullopt;
        }
        offset -= FragmentLead(*FInfo);
        FRequestFrameBytes = size + header;
        length = FRequestFrameBytes + 8 + 8 * ((FRequestFrameBytes + 1023) / 1024) + std::min<std::uint64_t>(FRequestFrameBytes, 4096);
        FRequestGather = true;
    } else if (SwapsBytePairs(*FInfo) ||
               (!FInfo->FByteOrderKnown && FInfo->FBytesPerSample <= 2 && FInfo->HasFrameTables())) {
        // Big-endian words: the request covers whole words of the value (the
        // first frame starts it), so that a frame starting or ending inside
        // one (odd frame sizes of 8-bit samples) still finds each byte's
        // partner. A record that does not know its byte order yet learns it
        // when this read is answered (the load queue reads the file's head
        // with it): its request is shaped for words either way, and the
        // reply is swapped or not by what the record knows then.
        FRequestSwapPairs = true;
        FRequestLead = (offset - FInfo->FFrameOffsets[0]) & 1u;
        offset -= FRequestLead;
        length = (FRequestLead + size + 1) & ~std::uint64_t(1);
    }
    FRequestLength = length;
    return std::make_pair(offset, length);
}

void TnaPixelsBuffer::CopyReply(const std::uint8_t* bytes, std::size_t count)
{
    FCompressed.reset();
    FCompressedSize = 0;
    FNativeReceived = 0;
    FBlank = false;
    FBlankReason.clear();
    if (bytes == nullptr) count = 0;
    FReplyEmpty = count == 0;
    if (count > FRequestLength) count = std::size_t(FRequestLength);
    FReplyShort = count < FRequestLength;
    FReplyFrameBytes = FRequestLength;
    if (FReplyEmpty) {
        // Nothing was read: the frame stays not loaded (the show port marks
        // it unread) and whoever reads for it says so, once for its source
        // rather than once per frame.
        FBlank = true;
        return;
    }
    if (FRequestGather) {
        // Walk the fragment items from the first one's header and gather
        // their values, up to the frame's size.
        const std::uint64_t need = FRequestFrameBytes;
        FReplyShort = false;
        if (need == 0 || need > std::uint64_t(kMaxFrameBytes)) {
            MarkBlank("compressed frame of " + std::to_string(need) + " bytes");
            return;
        }
        std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[std::size_t(need)]);
        if (!block) {
            MarkBlank("MainBuffer = NULL!");
            return;
        }
        // The request's slack reaches past the frame's items: the reply is
        // short only when it ends before they do. The frame's own bytes are
        // its values and the headers of its items (of those that came, and
        // of the one whose header was cut off).
        std::size_t got = 0, p = 0, items = 0;
        bool ranOut = false;
        while (got < need) {
            if (p + 8 > count) {
                ranOut = true;
                ++items;
                break;
            }
            if (ReadLE32(bytes + p) != kItemTag) break;
            std::uint32_t length = ReadLE32(bytes + p + 4);
            p += 8;
            ++items;
            std::size_t want = std::min<std::size_t>(length, std::size_t(need - got));
            std::size_t take = std::min<std::size_t>(want, count - p);
            std::memcpy(block.get() + got, bytes + p, take);
            got += take;
            if (take < want) {
                ranOut = true;
                break;
            }
            if (take < length) break;
            p += length;
        }
        FReplyShort = ranOut;
        FReplyFrameBytes = 8 * std::uint64_t(items) + need;
        if (got == 0) {
            MarkBlank("reply of " + std::to_string(count) + " bytes holds no fragment of the frame");
            return;
        }
        if (got < need) {
            // A frame cut short is not decoded: its items hold less than the frame.
            MarkBlank("compressed frame cut short: " + std::to_string(got) + " of " + std::to_string(need) +
                      " bytes");
            return;
        }
        FCompressed = std::move(block);
        FCompressedSize = got;
        return;
    }
    if (FMain.Empty()) {
        MarkBlank("frame delivered without a main buffer");
        return;
    }
    std::size_t n = 0;
    if (FRequestSwapPairs && !SwapsBytePairs(*FInfo)) {
        // Shaped for words, but the file's samples lie in little-endian
        // order: the bytes before the frame's first are passed over.
        const std::size_t lead = std::min(std::size_t(FRequestLead), count);
        bytes += lead;
        count -= lead;
        n = std::min<std::uint64_t>({count, FRequestFrameBytes, std::uint64_t(FMain.Size())});
        TakeNative(FMain.Data(), bytes, n);
    } else if (FRequestSwapPairs) {
        // The byte at frame position i lies at (lead + i) ^ 1 of the reply.
        const std::size_t lead = std::size_t(FRequestLead);
        n = std::min<std::uint64_t>({count > lead ? count - lead : 0, FRequestFrameBytes, std::uint64_t(FMain.Size())});
        if (n > 0 && ((lead + n - 1) ^ 1u) >= count) --n;  // the last byte's partner word was cut off
        for (std::size_t i = 0; i < n; ++i) FMain.Data()[i] = bytes[(lead + i) ^ 1u];
        TakeNative(FMain.Data(), FMain.Data(), n);
    } else {
        n = std::min<std::uint64_t>({count, FRequestFrameBytes, std::uint64_t(FMain.Size())});
        TakeNative(FMain.Data(), bytes, n);
    }
    FNativeReceived = n;
    if (std::int64_t(n) < NativeImageBytes()) {
        MarkBlank("native frame cut short: " + std::to_string(n) + " of " + std::to_string(NativeImageBytes()) +
                  " bytes");
        return;
    }
}

void TnaPixelsBuffer::TakeNative(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes)
{
    if (bytes > 0 && to != from) std::memcpy(to, from, bytes);
}

const std::uint8_t* TnaPixelsBuffer::Delivered() const { return FCompressed ? FCompressed.get() : FMain.Data(); }
std::size_t TnaPixelsBuffer::DeliveredSize() const { return FCompressed ? FCompressedSize : FNativeReceived; }

void TnaPixelsBuffer::Refuse(const std::string& reason)
{
    FRefusal = reason;
    ReportRefusal();
}

void TnaPixelsBuffer::ReportRefusal()
{
    if (FRefusalLogged || FRefusal.empty()) return;
    FRefusalLogged = true;
    const std::string path = FShowPort ? FShowPort->GetFilePath() : std::string();
    DisplayLog("Image not shown: " + (path.empty() ? std::string() : path + ": ") + FRefusal);
}

std::string TnaPixelsBuffer::RefusalOf(const TabDICOMFileInfo* info)
{
    if (info == nullptr) return "no image record";
    switch (info->FPhotometric) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 9: return {};
    case 5: return "palette colour (PALETTE COLOR) images";
    case 6: return "HSV images";
    case 7: return "ARGB images";
    case 8: return "CMYK images";
    case 10: return "YBR_PARTIAL_422 images";
    default: return "unknown photometric interpretation " + std::to_string(info->FPhotometric);
    }
}

void TnaPixelsBuffer::MarkBlank(const std::string& reason)
{
    if (!FBlank) {
        DisplayLog("Frame blank: " + reason);
        FBlankReason = reason;
    }
    FBlank = true;
}

void TnaPixelsBuffer::MarkFrameUnread()
{
    FCompressed.reset();
    FCompressedSize = 0;
    FNativeReceived = 0;
    FState = 0;
    FUnread = true;
    FUnreadFrame = ViewFrame();
}

bool TnaPixelsBuffer::MarkFrameLoaded()
{
    if (FMain.Empty()) {
        // Nothing to prepare: the allocation failed or nothing was delivered.
        MarkBlank("frame loaded without a main buffer");
        return false;
    }
    HoldNewFrame();
    FZoom = 1.0f;
    return true;
}

void TnaPixelsBuffer::HoldNewFrame()
{
    FState = 1;
    FColumnsFlipped = false;
    FRowsFlipped = true;
    FRotatedLeft = false;
    FRotatedRight = false;
    FFrameIndex = ViewFrame();
}

void TnaPixelsBuffer::OnFrameLoaded()
{
    if (MarkFrameLoaded()) Prepare();
}

void TnaPixelsBuffer::OnLookupTableAttached()
{
    if (FState != 0) FState = 0;
}

void TnaPixelsBuffer::Prepare()
{
    if (FState == 0) return;
    RunPrepare();
}

void TnaPixelsBuffer::RunPrepare()
{
    if (FState == 1) {
        if (!FBlank) {
            std::string reason = DecodeAndMap();
            if (!reason.empty()) MarkBlank(reason);
        }
        FCompressed.reset();
        FCompressedSize = 0;
        if (FMain.Size() != GetFrameSize()) {
            if (!ReplaceMainBuffer(GetFrameSize())) {
                ReleaseMainBuffer();
                return;
            }
            FBlank = true;
        }
        if (FBlank) std::memset(FMain.Data(), 0, std::size_t(FMain.Size()));
        FlipRows();
        if (ViewRotatedRight()) RotateRight();
        if (ViewRotatedLeft()) RotateLeft();
        if (FMain.Empty()) return;
    }
    if (const TnaDicomProcessingBasis* view = View()) {
        if (view->IsFlippedVertical() != FRowsFlipped) FlipRows();
        if (view->IsFlippedHorizontal() != FColumnsFlipped) FlipColumns();
    }
    if (FSink.firstRow != nullptr) {
        if (FBlank)
            RenderBlank(FSink);
        else
            Render(FSink);
    }
    FZoom = ViewZoom();
}

bool TnaPixelsBuffer::ShowRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    FLeft = left;
    FTop = top;
    FRight = right;
    FBottom = bottom;
    if (!FRefusal.empty()) {
        ReportRefusal();
        RenderBlank(FSink);
        return true;
    }
    if (FUnread && ViewFrame() == FUnreadFrame) {
        RenderBlank(FSink);
        return true;
    }
    if (Load()) return false;
    if (FState == 0) {
        RenderBlank(FSink);
        return true;
    }
    Prepare();
    return true;
}

std::optional<std::int32_t> TnaPixelsBuffer::GetPixelValue(std::int32_t, std::int32_t) const { return std::nullopt; }

void TnaPixelsBuffer::RenderBlank(const TnaRenderSink& sink)
{
    if (sink.firstRow == nullptr) return;
    std::int32_t w = std::min(GetOutputWidth(), sink.width), h = std::min(GetOutputHeight(), sink.height);
    const std::size_t rowBytes = std::size_t(std::max(w, 0)) * TnaRenderSink::BytesPerPixel(sink.format);
    for (std::int32_t i = 0; i < h; ++i) {
        std::uint8_t* row = sink.firstRow + sink.stride * i;
        if (sink.format == TnaPixelFormat::BGRX32) {
            for (std::int32_t j = 0; j < w; ++j) {
                row[4 * j] = row[4 * j + 1] = row[4 * j + 2] = 0;
                row[4 * j + 3] = 0xFF;
            }
        } else {
            std::memset(row, 0, rowBytes);
        }
    }
}

void TnaPixelsBuffer::FlipRows()
{
    if (!FMain.Empty()) {
        switch (GetBytesPerPixel()) {
        case 1: FlipRowsOf<std::uint8_t>(FMain.Data(), GetWidth(), GetHeight()); break;
        case 2: FlipRowsOf<std::uint16_t>(FMain.Data(), GetWidth(), GetHeight()); break;
        case 4: FlipRowsOf<std::uint32_t>(FMain.Data(), GetWidth(), GetHeight()); break;
        default: break;
        }
    }
    FRowsFlipped = !FRowsFlipped;
    FState = 2;
}

void TnaPixelsBuffer::FlipColumns()
{
    if (!FMain.Empty()) {
        switch (GetBytesPerPixel()) {
        case 1: FlipColumnsOf<std::uint8_t>(FMain.Data(), GetWidth(), GetHeight()); break;
        case 2: FlipColumnsOf<std::uint16_t>(FMain.Data(), GetWidth(), GetHeight()); break;
        case 4: FlipColumnsOf<std::uint32_t>(FMain.Data(), GetWidth(), GetHeight()); break;
        default: break;
        }
    }
    FColumnsFlipped = !FColumnsFlipped;
    FState = 2;
}

static bool RotateBlock(TnaFrameBlock& main, int bpp, std::int64_t w, std::int64_t h, bool right)
{
    TnaFrameBlock block = TnaFrameBlock::Zeroed(main.Size());
    if (block.Empty()) return false;
    switch (bpp) {
    case 1: RotateInto<std::uint8_t>(main.Data(), block.Data(), w, h, right); break;
    case 2: RotateInto<std::uint16_t>(main.Data(), block.Data(), w, h, right); break;
    case 4: RotateInto<std::uint32_t>(main.Data(), block.Data(), w, h, right); break;
    default: break;
    }
    main = std::move(block);
    return true;
}

void TnaPixelsBuffer::RotateRight()
{
    if (FMain.Empty()) return;
    if (!RotateBlock(FMain, GetBytesPerPixel(), GetWidth(), GetHeight(), true)) {
        DisplayLog("TnaPixelsBuffer::FRotateRight()   Buffer = NULL!");
        ReleaseMainBuffer();
        return;
    }
    FRotatedRight = true;
    FState = 2;
}

void TnaPixelsBuffer::RotateLeft()
{
    if (FMain.Empty()) return;
    if (!RotateBlock(FMain, GetBytesPerPixel(), GetWidth(), GetHeight(), false)) {
        DisplayLog("TnaPixelsBuffer::FRotateLeft()   Buffer = NULL!");
        ReleaseMainBuffer();
        return;
    }
    FRotatedLeft = true;
    FState = 2;
}
