#pragma once
// A show port stand-in for pixel-buffer tests: view geometry, frame index,
// window/level and an optional lookup table over a synthetic record, a "file"
// of bytes that the loader reads from, and a top-down image the buffer renders
// into.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/view/TnaColorTable.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaDisplayLog.h"
#include "display/view/TnaLUTProcessing.h"
#include "display/pixels/TnaMultiFrame.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "display/view/TnaWindowLevel.h"
#include "display/canvas/iShowPortLink.h"
#include "records/images/TabDICOMFileInfo.h"

namespace pixeltest {

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline void Collect(std::string_view message) { Log().emplace_back(message); }

// A native record of `frames` frames of columns x rows x samples x bytes laid
// one after another from offset `start` of the file.
inline std::unique_ptr<TabDICOMFileInfo> NativeRecord(std::int32_t columns, std::int32_t rows, std::int32_t bytes,
                                                      std::int32_t photometric, std::int32_t frames = 1,
                                                      std::int32_t samples = 1, std::uint32_t start = 100)
{
    auto r = std::make_unique<TabDICOMFileInfo>();
    r->FColumns = columns;
    r->FRows = rows;
    r->FBytesPerSample = bytes;
    r->FBitsStored = bytes * 8;
    r->FSamplesPerPixel = samples;
    r->FPhotometric = photometric;
    r->FPlanarConfiguration = 0;
    r->FFrameCount = frames;
    r->AllocateFrameTables(frames);
    const std::uint32_t size = std::uint32_t(columns) * rows * samples * bytes;
    for (std::int32_t i = 0; i < frames; ++i) {
        r->FFrameSizes[std::size_t(i)] = size;
        r->FFrameOffsets[std::size_t(i)] = start + std::uint32_t(i) * size;
    }
    r->FFileName.Set("image.dcm");
    return r;
}

class FakeShowPort : public iShowPortLink {
public:
    explicit FakeShowPort(const TabDICOMFileInfo* record)
        : FView(record->FColumns, record->FRows, false), FFrames(record), FRecord(record)
    {
        FView.SetFitMode(0);
        if (record->FPhotometric == 1 || record->FPhotometric == 2) {
            FWindowLevel = std::make_unique<TnaWindowLevel>();
            FWindowLevel->Attach(record, &FView, nullptr);
            FView.SetWindowLevel(FWindowLevel.get());
        }
    }
    const TnaDicomProcessingBasis* GetDicomProcessing() const override { return &FView; }
    const TnaMultiFrame* GetMultiFrame() const override { return &FFrames; }
    TnaWindowLevel* GetWindowLevel() const override { return FWindowLevel.get(); }
    const TnaLUTProcessing* GetLookupTable() const override { return FLUT && FLUT->IsLoaded() ? FLUT : nullptr; }
    std::string GetFilePath() const override { return "folder/" + std::string(FRecord->FFileName.View()); }

    TnaDicomProcessingUsual FView;
    TnaMultiFrame FFrames;
    std::unique_ptr<TnaWindowLevel> FWindowLevel;
    const TnaLUTProcessing* FLUT = nullptr;
    const TabDICOMFileInfo* FRecord;
};

// One image and its buffer, loaded from `file`.
struct Harness {
    Harness(std::unique_ptr<TabDICOMFileInfo> r, std::int32_t pixelRepresentation = 0)
        : record(std::move(r)), port(record.get())
    {
        buffer = TnaPixelsBuffer::Create(record.get(), &port, pixelRepresentation);
        if (buffer) {
            buffer->OnLoadFrame = [this](const std::string& path, std::uint64_t offset, std::uint64_t length,
                                         TnaPixelsBuffer* destination, TabSeriesContainerNode*) {
                ++requests;
                lastPath = path;
                lastOffset = offset;
                lastLength = length;
                lastDestination = destination;
            };
        }
    }

    // The reply a file of `file` bytes gives to the last request.
    std::vector<std::uint8_t> Reply() const
    {
        if (lastOffset >= file.size()) return {};
        std::size_t n = std::size_t(std::min<std::uint64_t>(lastLength, file.size() - lastOffset));
        return std::vector<std::uint8_t>(file.begin() + std::ptrdiff_t(lastOffset),
                                         file.begin() + std::ptrdiff_t(lastOffset + n));
    }

    // A draw of the whole canvas (default: the turned image's size); loads
    // and delivers the frame when the buffer asks for it. Returns whether a
    // load was needed.
    bool Draw(TnaPixelFormat format = TnaPixelFormat::Grey8, std::int32_t canvasW = -1, std::int32_t canvasH = -1)
    {
        if (canvasW < 0) {
            canvasW = port.FView.GetCurrentWidth();
            canvasH = port.FView.GetCurrentHeight();
        }
        rect = port.FView.GetVisibleRect(canvasW, canvasH);
        const float z = port.FView.GetZoom();
        width = TnaPixelsBuffer::OutputWidthFor(z, rect.Width());
        height = TnaPixelsBuffer::OutputHeightFor(z, rect.Height());
        bpp = TnaRenderSink::BytesPerPixel(format);
        image.assign(std::size_t(std::max(width, 1)) * std::max(height, 1) * bpp, 0xCD);
        TnaRenderSink sink;
        sink.format = format;
        sink.width = width;
        sink.height = height;
        sink.stride = -std::ptrdiff_t(width) * bpp;
        sink.firstRow = image.data() + std::size_t(std::max(height - 1, 0)) * width * bpp;
        buffer->SetOutput(sink);
        if (buffer->GetBuffer() == nullptr) buffer->AllocateMainBuffer();
        if (buffer->ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom)) return false;
        std::vector<std::uint8_t> reply = Reply();
        buffer->CopyReply(reply.data(), reply.size());
        buffer->OnFrameLoaded();
        return true;
    }

    // The output pixel at (column, row), rows from the top; channel c.
    std::uint8_t At(std::int32_t x, std::int32_t y, int c = 0) const
    {
        return image[(std::size_t(y) * width + x) * bpp + c];
    }

    std::unique_ptr<TabDICOMFileInfo> record;
    FakeShowPort port;
    std::unique_ptr<TnaPixelsBuffer> buffer;
    std::vector<std::uint8_t> file;
    int requests = 0;
    std::string lastPath;
    std::uint64_t lastOffset = 0, lastLength = 0;
    TnaPixelsBuffer* lastDestination = nullptr;
    TnaRect rect;
    std::int32_t width = 0, height = 0;
    int bpp = 1;
    std::vector<std::uint8_t> image;
};

inline void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::int32_t value)
{
    v[at] = std::uint8_t(value & 0xFF);
    v[at + 1] = std::uint8_t((value >> 8) & 0xFF);
}

inline void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) v[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

}  // namespace pixeltest
