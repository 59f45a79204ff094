#include "display/canvas/TiaShowPortBasis.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "display/canvas/TabCanvasBasis.h"
#include "display/overlays/TiaLUMEDA.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/view/TnaDisplayLog.h"
#include "display/view/TnaLUTProcessing.h"
#include "display/view/TnaLabelsOrientation.h"
#include "display/overlays/TnaMeasurement.h"
#include "display/pixels/TnaMonochromBuffer.h"
#include "display/view/TnaPaletteManager.h"
#include "platform/gui/PlatformPainter.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/patients/TabPatientList.h"

namespace {

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Encodes bottom-up rows (blue, green, red or grey) of `rowBytes` each at
// quality 90 into memory. Returns the empty text on success.
std::string EncodeJpeg(const std::uint8_t* bottomUp, std::size_t rowBytes, std::int32_t w, std::int32_t h,
                       int bytesPerPixel, std::vector<std::uint8_t>& out)
{
    jpeg_compress_struct info;
    JpegError error;
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(memory);
        return std::string("JPEG encoding failed: ") + error.message;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = bytesPerPixel;
    info.in_color_space = bytesPerPixel == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bottomUp + (std::size_t(h) - 1 - info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(memory, memory + size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return {};
}

std::string WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return "Cannot create " + path;
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    file.close();
    if (!file) {
        std::remove(path.c_str());
        return "Cannot write " + path;
    }
    return {};
}

}  // namespace

class TiaShowPortBasis::BufferGeometry final : public iPixelsGeometry {
public:
    explicit BufferGeometry(const TiaShowPortBasis* port) : FPort(port) {}
    TnaRect GetRect() const override { return Buffer() ? Buffer()->GetRect() : TnaRect{}; }
    float GetZoom() const override { return Buffer() ? Buffer()->GetZoom() : 1.0f; }
    std::int32_t GetWidth() const override { return Buffer() ? Buffer()->GetWidth() : 0; }
    std::int32_t GetHeight() const override { return Buffer() ? Buffer()->GetHeight() : 0; }
    bool IsRotatedLeft() const override { return Buffer() && Buffer()->IsRotatedLeft(); }
    bool IsRotatedRight() const override { return Buffer() && Buffer()->IsRotatedRight(); }
    bool IsColumnsFlipped() const override { return Buffer() && Buffer()->IsColumnsFlipped(); }
    bool IsRowsFlipped() const override { return Buffer() && Buffer()->IsRowsFlipped(); }

private:
    const iPixelsGeometry* Buffer() const { return FPort->FBuffer.get(); }
    const TiaShowPortBasis* FPort;
};

TiaShowPortBasis::TiaShowPortBasis(TnaAvailableDicomObjectBasis* owner)
    : FOwner(owner), FMultiFrame(owner ? owner->GetFileInfo() : nullptr), FGeometry(std::make_unique<BufferGeometry>(this))
{
    FDisplayTools.Detect();
    FBitsPerPixel = FDisplayTools.GetBitsPerPixel() == 24 ? 24 : 8;
    FBytesPerPixel = FBitsPerPixel / 8;
}

TnaMeasurement* TiaShowPortBasis::GetMeasurement() const
{
    // Made when first asked for: the views of a file's many frames that are
    // never measured hold none (one without shapes draws nothing).
    if (!FMeasurement) {
        FMeasurement = std::make_unique<TnaMeasurement>(GetFileInfo(), this);
        if (FCanvas) FMeasurement->SetCanvas(&FCanvas->GetBitmap()->Picture());
    }
    return FMeasurement.get();
}

TiaShowPortBasis::TBitmapInfo& TiaShowPortBasis::BitmapInfo() const
{
    // Made when the view is first drawn or asked for: the views of a file's
    // many frames that are never shown hold none.
    if (!FBitmapInfo) {
        FBitmapInfo = std::make_unique<TBitmapInfo>();
        std::uint8_t* h = FBitmapInfo->data();
        Put32(h + 0, 40);
        Put16(h + 12, 1);
        Put16(h + 14, std::uint32_t(FBitsPerPixel));
        Put32(h + 24, 29993);
        Put32(h + 28, 29993);
        for (int i = 0; i < 256; ++i) {
            std::uint8_t* e = h + 40 + 4 * i;
            e[0] = e[1] = e[2] = std::uint8_t(i);
            e[3] = 0;
        }
    }
    return *FBitmapInfo;
}

TiaShowPortBasis::~TiaShowPortBasis()
{
    // Nothing here draws.
    FMeasurement.reset();
    FLumeda.reset();
    FBuffer.reset();
    if (FView) FView->SetWindowLevel(nullptr);
    FWindowLevel.reset();
    FView.reset();
    TnaLabelsOrientation::Destroy();
    FPaletteManager.reset();
}

const TsgDICOMFileInfoWithPixelRepresentation* TiaShowPortBasis::GetFileInfo() const
{
    return FOwner ? FOwner->GetFileInfo() : nullptr;
}

const TnaLUTProcessing* TiaShowPortBasis::GetLookupTable() const
{
    const TnaLUTProcessing* lut = FOwner ? FOwner->GetLUTProcessing() : nullptr;
    return lut && lut->IsLoaded() ? lut : nullptr;
}

std::string TiaShowPortBasis::GetFilePath() const
{
    const TabDICOMFileInfo* record = GetFileInfo();
    if (!record) return {};
    if (!record->FSeries) return std::string(record->FFileName.View());
    return record->FSeries->FilePathOf(record->FFileName.View());
}

TnaPixelsBuffer* TiaShowPortBasis::GetPixelsBuffer() const
{
    if (FBufferDue) {
        FBufferDue = false;
        const_cast<TiaShowPortBasis*>(this)->CreateBuffer();
    }
    return FBuffer.get();
}

void TiaShowPortBasis::CreateBuffer()
{
    FBufferDue = false;
    FBuffer.reset();
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    // A record without frames shows nothing.
    if (!record || record->FFrameCount < 1) return;
    FBuffer = TnaPixelsBuffer::Create(record, this, FPixelRepresentation);
    if (!FBuffer) return;
    FBuffer->OnLoadFrame = [this](const std::string& path, std::uint64_t offset, std::uint64_t length,
                                  TnaPixelsBuffer* destination, TabSeriesContainerNode* series) {
        TakeRecordRepresentation();
        if (OnLoadFrame) OnLoadFrame(path, offset, length, destination, series);
    };
    FBuffer->SetPixelRepresentation(FPixelRepresentation);
}

void TiaShowPortBasis::AttachCanvas(TabCanvasBasis* canvas)
{
    FCanvas = canvas;
    platform::PlatformImage* picture = canvas ? &canvas->GetBitmap()->Picture() : nullptr;
    if (FMeasurement) FMeasurement->SetCanvas(picture);
    if (FLumeda) FLumeda->SetCanvas(picture);
    if (!canvas) return;
    // Shown anew: a frame that could not be read is asked for again.
    if (FBuffer) FBuffer->ForgetUnread();
    if (FBitsPerPixel == 8) {
        if (!FPaletteManager) FPaletteManager = std::make_unique<TnaPaletteManager>();
        canvas->GetBitmap()->SetDepth(8);
    } else {
        canvas->GetBitmap()->SetDepth(24);
    }
}

TnaRect TiaShowPortBasis::VisibleRect()
{
    std::int32_t w, h;
    if (FCanvas) {
        w = FCanvas->GetMaxImageWidth();
        h = FCanvas->GetMaxImageHeight();
    } else {
        w = FView->GetCurrentWidth();
        h = FView->GetCurrentHeight();
    }
    return FView->GetVisibleRect(std::max(w, 0), std::max(h, 0));
}

void TiaShowPortBasis::SetHeaderSize(std::int32_t w, std::int32_t h)
{
    std::uint8_t* info = BitmapInfo().data();
    Put32(info + 4, std::uint32_t(w));
    Put32(info + 8, std::uint32_t(h));
    Put32(info + 20, std::uint32_t(BitmapRowBytes(w, FBytesPerPixel) * std::size_t(std::max(h, 0))));
}

bool TiaShowPortBasis::PrepareCanvasOutput(const TnaRect& rect)
{
    const std::int32_t w = FBuffer->OutputWidthOf(rect);
    const std::int32_t h = FBuffer->OutputHeightOf(rect);
    FCanvas->SetImageWidth(std::max(w, 0));
    FCanvas->SetImageHeight(std::max(h, 0));
    platform::PlatformImageView* image = FCanvas->GetBitmap();
    const std::int32_t sw = std::min(FCanvas->GetImageWidth(), image->ImageWidth());
    const std::int32_t sh = std::min(FCanvas->GetImageHeight(), image->ImageHeight());
    if (sw <= 0 || sh <= 0) {
        FBuffer->SetOutput(TnaRenderSink{});
        return false;
    }
    TnaRenderSink sink;
    sink.format = image->GetDepth() == 8 ? TnaPixelFormat::Grey8 : TnaPixelFormat::BGRX32;
    sink.width = sw;
    sink.height = sh;
    sink.firstRow = image->ScanLine(sh - 1);
    sink.stride = -image->BytesPerLine();
    FBuffer->SetOutput(sink);
    return true;
}

std::string TiaShowPortBasis::GetRefusal() const
{
    if (const TnaPixelsBuffer* buffer = GetPixelsBuffer()) return buffer->GetRefusal();
    const TabDICOMFileInfo* record = GetFileInfo();
    if (!record) return {};
    if (record->FFrameCount < 1) return "image without frames";
    return TnaPixelsBuffer::RefusalOf(record);
}

void TiaShowPortBasis::ShowRefusal(const std::string& refusal)
{
    if (FBuffer) {
        FBuffer->ReportRefusal();
    } else if (!FRefusalLogged && !refusal.empty()) {
        FRefusalLogged = true;
        const std::string path = GetFilePath();
        DisplayLog("Image not shown: " + (path.empty() ? std::string() : path + ": ") + refusal);
    }
    const std::string text = refusal.empty() ? std::string() : RefusalText(refusal);
    const std::int32_t w = text.empty() ? 0 : platform::PlatformPainter::TextWidth(text);
    const std::int32_t h = text.empty() ? 0 : platform::PlatformPainter::TextHeight();
    FCanvas->SetImageWidth(w);
    FCanvas->SetImageHeight(h);
    SetHeaderSize(FCanvas->GetImageWidth(), FCanvas->GetImageHeight());
    if (!text.empty() && FCanvas->GetImageWidth() > 0 && FCanvas->GetImageHeight() > 0) {
        platform::PlatformPainter painter(FCanvas->GetBitmap()->Picture());
        painter.TextOut(0, 0, text);
    }
    FCanvas->RefreshImage();
    FCanvas->ForgetShapeBackgrounds();
}

void TiaShowPortBasis::Draw()
{
    if (!FCanvas) return;
    GetPixelsBuffer();
    if (!FBuffer || !FBuffer->GetRefusal().empty()) {
        // Nothing to show: the reason in the image's place.
        ShowRefusal(GetRefusal());
        return;
    }
    const TnaRect rect = VisibleRect();
    PrepareCanvasOutput(rect);
    if (!FBuffer->ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom)) return;
    Paint();
    DrawOverlays();
}

void TiaShowPortBasis::DrawOverlays()
{
    if (!FCanvas) return;
    // The paint has covered the old drawings: nothing is erased first.
    if (FMeasurement) FMeasurement->DrawAll();
    if (FLumeda && FView && FView->IsLungCADVisible()) FLumeda->Draw();
}

void TiaShowPortBasis::Paint()
{
    if (!FCanvas) return;
    GetPixelsBuffer();
    const std::int32_t w = FBuffer ? FBuffer->GetOutputWidth() : 0;
    const std::int32_t h = FBuffer ? FBuffer->GetOutputHeight() : 0;
    SetHeaderSize(w, h);
    TnaLabelsOrientation::Instance()->Draw(GetFileInfo(), FCanvas, FBuffer.get());
    FCanvas->RefreshImage();
    FCanvas->ForgetShapeBackgrounds();
    if (OnAfterDraw) OnAfterDraw(this);
}

void TiaShowPortBasis::OnFrameLoaded()
{
    if (!GetPixelsBuffer()) return;
    // The canvas image may have changed since the request: the frame is
    // prepared first and rendered by a fresh draw.
    FBuffer->SetOutput(TnaRenderSink{});
    if (FBuffer->IsReplyEmpty() || FBuffer->IsReplyShort()) {
        // Nothing or too little was read (the file or its medium is gone, or
        // the file cut short): the image stays not loaded and is drawn blank,
        // its frame read again when it is shown anew (the file may be whole
        // again by then).
        FBuffer->MarkFrameUnread();
        Draw();
        return;
    }
    FBuffer->OnFrameLoaded();
    // The first frame in gives the window of an image without one.
    if (auto* mono = dynamic_cast<TnaMonochromBuffer*>(FBuffer.get()); mono && FWindowLevel)
        mono->OfferFrameRange(*FWindowLevel);
    Draw();
}

void TiaShowPortBasis::SetFitMode(std::uint8_t mode)
{
    FFitMode = mode;
    if (FView) FView->SetFitMode(mode);
}

void TiaShowPortBasis::SetPixelRepresentation(std::int32_t value)
{
    FPixelRepresentation = value;
    if (FBuffer) FBuffer->SetPixelRepresentation(value);
}

void TiaShowPortBasis::TakePixelRepresentation(std::int32_t value)
{
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    if (record == nullptr) return;
    // Only a record that does not know it learns; 0 and 1 are the values a
    // file can hold (any other teaches nothing: the image stays unsigned).
    if (record->FPixelRepresentation < 0 && (value == 0 || value == 1)) record->FPixelRepresentation = value;
    TakeRecordRepresentation();
}

void TiaShowPortBasis::TakeBitsAllocated(std::int32_t value)
{
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    if (record == nullptr) return;
    if (record->FBitsAllocated <= 0 && value > 0 && value / 8 == record->FBytesPerSample)
        record->FBitsAllocated = value;
    TakeRecordRepresentation();
}

void TiaShowPortBasis::TakeRecordRepresentation()
{
    // The views of one image's frames share its record: a view made before
    // the record learnt it (through another frame's read) takes it too.
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    if (FBuffer) FBuffer->TakeRecordSampleSize();
    if (record == nullptr || record->FPixelRepresentation < 0 || record->FPixelRepresentation == FPixelRepresentation)
        return;
    const std::int32_t value = record->FPixelRepresentation;
    // Taken before the frame's bytes are handed over: the buffer converts
    // the samples by it as they arrive (CopyReply) and when it prepares them,
    // the lookup table maps them from its first value read by it, and the
    // window's frame range and the measurements take the prepared values.
    SetPixelRepresentation(value);
    if (TnaLUTProcessing* lut = FOwner ? FOwner->GetLUTProcessing() : nullptr) lut->SetPixelRepresentation(value);
}

void TiaShowPortBasis::OnLUTLoaded(TnaLUTProcessing* lut)
{
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    if (!record || record->FPhotometric > 2 || !FWindowLevel) return;
    FWindowLevel->Attach(record, FView.get(), lut);
    if (FBuffer) FBuffer->OnLookupTableAttached();
}

std::optional<std::int32_t> TiaShowPortBasis::GetPixelValue(std::int32_t x, std::int32_t y) const
{
    return FBuffer ? FBuffer->GetPixelValue(x, y) : std::nullopt;
}

const iPixelsGeometry* TiaShowPortBasis::GetMeasurementGeometry() const { return FGeometry.get(); }

float TiaShowPortBasis::GetMeasurementAspect() const { return FView ? FView->GetAspect() : 1.0f; }

std::optional<std::int32_t> TiaShowPortBasis::GetMeasurementPixelValue(std::int32_t x, std::int32_t y) const
{
    return GetPixelValue(x, y);
}

std::int64_t TiaShowPortBasis::GetBufferSize() const
{
    if (!FBufferDue) return FBuffer ? FBuffer->GetFrameSize() : 0;
    // The memory manager plans by the size of every image: one whose buffer
    // is not made yet answers by a buffer made for the asking and let go, so
    // that the views of a file's frames hold none until they are shown.
    // Found once: the plan asks at every step, and a frame's size does not
    // change while its record holds.
    if (FDueBufferSize >= 0) return FDueBufferSize;
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    if (!record || record->FFrameCount < 1) return 0;
    const std::unique_ptr<TnaPixelsBuffer> probe =
        TnaPixelsBuffer::Create(record, const_cast<TiaShowPortBasis*>(this), FPixelRepresentation);
    FDueBufferSize = probe ? probe->GetFrameSize() : 0;
    return FDueBufferSize;
}

std::int64_t TiaShowPortBasis::AllocateBuffer()
{
    TnaPixelsBuffer* buffer = GetPixelsBuffer();
    return buffer ? buffer->AllocateMainBuffer() : 0;
}

std::int64_t TiaShowPortBasis::FreeBuffer() { return FBuffer ? FBuffer->ReleaseMainBuffer() : 0; }

std::size_t TiaShowPortBasis::BitmapRowBytes(std::int32_t w, std::int32_t bytesPerPixel)
{
    return (std::size_t(std::max(w, 0)) * std::size_t(std::max(bytesPerPixel, 0)) + 3) & ~std::size_t(3);
}

void TiaShowPortBasis::PutBitmapFileHeader(std::uint8_t* p, std::int32_t w, std::int32_t h, std::int32_t bytesPerPixel)
{
    const std::uint32_t pixelBytes = std::uint32_t(BitmapRowBytes(w, bytesPerPixel) * std::size_t(std::max(h, 0)));
    std::memset(p, 0, kBitmapFileHeaderBytes);
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, std::uint32_t(kBitmapFileHeaderBytes) + pixelBytes);
    Put32(p + 10, std::uint32_t(kBitmapFileHeaderBytes));
    std::uint8_t* info = p + 14;
    Put32(info + 0, 40);
    Put32(info + 4, std::uint32_t(w));
    Put32(info + 8, std::uint32_t(h));
    Put16(info + 12, 1);
    Put16(info + 14, std::uint32_t(bytesPerPixel * 8));
    Put32(info + 20, pixelBytes);
    Put32(info + 24, 29993);
    Put32(info + 28, 29993);
    Put32(info + 32, 256);  // colours used
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* e = p + 54 + 4 * i;
        e[0] = e[1] = e[2] = std::uint8_t(i);
    }
}

std::vector<std::uint8_t> TiaShowPortBasis::NewBitmapFile(std::int32_t w, std::int32_t h, std::int32_t bytesPerPixel)
{
    std::vector<std::uint8_t> file(kBitmapFileHeaderBytes + BitmapRowBytes(w, bytesPerPixel) * std::size_t(std::max(h, 0)));
    PutBitmapFileHeader(file.data(), w, h, bytesPerPixel);
    return file;
}

namespace {

std::string ExtensionRefusal(const std::string& path)
{
    const auto dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : Lower(path.substr(dot));
    if (extension == ".bmp" || extension == ".jpg") return {};
    return "Cannot save the view as \"" + (dot == std::string::npos ? std::string() : path.substr(dot)) +
           "\": use .bmp or .jpg";
}

}  // namespace

std::string TiaShowPortBasis::WriteViewFile(const std::string& path, const std::vector<std::uint8_t>& file,
                                            std::int32_t w, std::int32_t h, std::int32_t bytesPerPixel)
{
    if (std::string refusal = ExtensionRefusal(path); !refusal.empty()) return refusal;
    if (w <= 0 || h <= 0 || file.size() < kBitmapFileHeaderBytes + BitmapRowBytes(w, bytesPerPixel) * std::size_t(h))
        return "The view is empty";
    if (Lower(path.substr(path.rfind('.'))) == ".bmp") return WriteFile(path, file.data(), file.size());
    std::vector<std::uint8_t> jpeg;
    std::string error = EncodeJpeg(file.data() + kBitmapFileHeaderBytes, BitmapRowBytes(w, bytesPerPixel), w, h,
                                   bytesPerPixel, jpeg);
    if (!error.empty()) return error;
    return WriteFile(path, jpeg.data(), jpeg.size());
}

std::string TiaShowPortBasis::SaveToFile(const std::string& path)
{
    if (std::string refusal = ExtensionRefusal(path); !refusal.empty()) return refusal;
    if (!GetPixelsBuffer()) return "There is no image to save";

    // Render the view as the canvas shows it into a block of our own, rows
    // bottom first and padded as the bitmap file keeps them.
    const TnaRect rect = VisibleRect();
    const std::int32_t w = FBuffer->OutputWidthOf(rect);
    const std::int32_t h = FBuffer->OutputHeightOf(rect);
    if (w <= 0 || h <= 0) return "The view is empty";
    std::vector<std::uint8_t> file = NewBitmapFile(w, h, FBytesPerPixel);
    TnaRenderSink sink;
    sink.format = FBytesPerPixel == 3 ? TnaPixelFormat::BGR24 : TnaPixelFormat::Grey8;
    sink.width = w;
    sink.height = h;
    sink.firstRow = file.data() + kBitmapFileHeaderBytes;
    sink.stride = std::ptrdiff_t(BitmapRowBytes(w, FBytesPerPixel));
    const TnaRenderSink canvasSink = FBuffer->GetOutput();
    FBuffer->SetOutput(sink);
    const bool shown = FBuffer->ShowRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    FBuffer->SetOutput(canvasSink);
    if (!shown) return "The frame is not loaded yet";
    SetHeaderSize(w, h);
    return WriteViewFile(path, file, w, h, FBytesPerPixel);
}

// Ordinary images.
TiaShowPortUsual::TiaShowPortUsual(TnaAvailableDicomObjectBasis* owner, bool withFindings)
    : TiaShowPortBasis(owner)
{
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    FPixelRepresentation = record ? record->DrawnPixelRepresentation() : 0;
    // The buffer is made when first asked for (GetPixelsBuffer): the views of
    // a file's many frames hold none until they are drawn or read.
    FBufferDue = true;
    auto view = std::make_unique<TnaDicomProcessingUsual>(record ? record->FColumns : 0, record ? record->FRows : 0,
                                                         record && record->FModality == 3);
    FViewUsual = view.get();
    FView = std::move(view);
    if (withFindings && record && !record->FFindings.empty())
        FLumeda = std::make_unique<TiaLUMEDA>(record, this, record->FFindings);
    if (record && record->FPhotometric <= 2) {
        FWindowLevel = std::make_unique<TnaWindowLevel>();
        FWindowLevel->Attach(record, FView.get(), nullptr);
        FView->SetWindowLevel(FWindowLevel.get());
    }
}

TiaShowPortUsual::~TiaShowPortUsual() = default;

TiaShowPortMPRContainer::TiaShowPortMPRContainer(TnaAvailableDicomObjectMPRContainer* owner)
    : TiaShowPortUsual(owner, false), FOwnerContainer(owner)
{
}

void TiaShowPortMPRContainer::OnFrameLoaded()
{
    if (!GetPixelsBuffer()) return;
    FBuffer->SetOutput(TnaRenderSink{});
    // A slice is prepared for the planes (rows left top first), never painted.
    if (!FBuffer->MarkFrameLoaded()) return;
    if (auto* mono = dynamic_cast<TnaMonochromBuffer*>(FBuffer.get()))
        mono->Preprocess(true);
    else
        FBuffer->Prepare();
}
