/*
 * Fills a plane's main buffer from slice buffers instead of decoding a frame. Load compares the
 * index, first slice, byte size and the algorithm's change flag with the last fill, resizes the
 * buffer if needed and hands it to FFill. The element type then follows the signedness FFill found
 * in the slices, not the plane record. MakeSliceSet builds the getters through which the fill
 * reaches the slices, and turns away buffers of another layout or size. For output, the view's
 * aspect stretches one axis only, and which one depends on whether the view is turned.
 */
#include "display/mpr/TnaMonochromBufferMPR.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "display/view/TnaDicomProcessingBasis.h"
#include "display/mpr/TnaMPRProcessing.h"
#include "records/images/TabDICOMFileInfo.h"

TnaMonochromBufferMPR::TnaMonochromBufferMPR(const TabDICOMFileInfo* planeRecord, iShowPortLink* showPort,
                                             const TnaMPRProcessing* processing,
                                             const TnaFillMPRBuffer::TnaSliceSet& slices)
    : TnaMonochromBuffer(planeRecord, showPort), FProcessing(processing)
{
    const std::int32_t plane = processing != nullptr ? processing->GetPlane() : TnaFillMPRBuffer::Axial;
    // FFill has to exist before SetAlgorithm, which passes the pointer on to it. Without a
    // processing object the fill is set up as axial, but Load returns before using it.
    FFill = std::make_unique<TnaFillMPRBuffer>(slices, plane);
    SetAlgorithm(processing != nullptr ? processing->GetAlgorithm() : nullptr);
    FRefusal = CheckRecord();
}

TnaMonochromBufferMPR::~TnaMonochromBufferMPR() = default;

void TnaMonochromBufferMPR::SetAlgorithm(TsgMPRSingleAlgorithmContainer* algorithm)
{
    FAlgorithm = algorithm;
    FFill->SetAlgorithm(algorithm);
}

// Processing clamps its index to 0 or more, so a remembered index of -1 cannot match in Load and
// forces a fill.
void TnaMonochromBufferMPR::SetSlices(const TnaFillMPRBuffer::TnaSliceSet& slices)
{
    FFill->SetSlices(slices);
    // The next draw fills again from the new slices.
    FLastIndex = -1;
}

std::string TnaMonochromBufferMPR::CheckRecord() const
{
    // A plane has no frames in a file: only its size and sample width count.
    const TabDICOMFileInfo& r = *FInfo;
    std::string refusal = CheckPlane(r.FColumns, r.FRows, r.FBytesPerSample);
    return refusal.empty() ? CheckBitsAllocated(r) : refusal;
}

// Bits allocated of 0 or less pass unchecked; otherwise the two widths must agree exactly, as 16
// bits and 2 bytes do.
std::string TnaMonochromBufferMPR::CheckBitsAllocated(const TabDICOMFileInfo& record)
{
    // Samples of a size between whole bytes (12 bits allocated look like 8
    // in the bytes per sample) are not read as whole bytes.
    if (record.FBitsAllocated > 0 && record.FBitsAllocated != 8 * record.FBytesPerSample)
        return "plane samples of " + std::to_string(record.FBitsAllocated) + " bits allocated";
    return {};
}

std::string TnaMonochromBufferMPR::CheckPlane(std::int64_t columns, std::int64_t rows, std::int32_t bytesPerSample)
{
    if (rows < 1 || columns < 1 || rows > kMaxPlaneSide || columns > kMaxPlaneSide)
        return "plane size " + std::to_string(columns) + " x " + std::to_string(rows) + " out of range";
    if (bytesPerSample != 1 && bytesPerSample != 2)
        return "plane samples of " + std::to_string(bytesPerSample) + " bytes";
    // Sides and sample width are checked first, so the product is positive here. It is taken in 64
    // bits because 40000 x 40000 x 2 is 3200000000, more than 32 signed bits hold.
    const std::int64_t bytes = columns * rows * bytesPerSample;
    if (bytes > kMaxFrameBytes) return "plane of " + std::to_string(bytes) + " bytes above the limit";
    return {};
}

// Returns false on every path, a completed fill included, so the result does not tell whether the
// plane was refilled.
bool TnaMonochromBufferMPR::Load()
{
    if (!FRefusal.empty() || FProcessing == nullptr) return false;
    // The resize further down only replaces a buffer that already exists; an empty one blanks the
    // plane here.
    if (FMain.Empty()) {
        MarkBlank("no main buffer for the plane");
        return false;
    }
    const std::int32_t index = FProcessing->GetIndex();
    const std::int32_t firstSlice = FProcessing->GetFirstSlice();
    const std::int64_t frameBytes = GetFrameSize();
    const bool changed = FAlgorithm != nullptr && FAlgorithm->FChanged != 0;
    // The byte size is compared too, because a resized window can leave both index and first slice
    // as they were.
    if (!IsStale() && index == FLastIndex && firstSlice == FLastFirstSlice && frameBytes == FLastFrameBytes &&
        !changed)
        return false;

    // The window of loaded slices was resized: the plane takes its new size.
    if (FMain.Size() != frameBytes && !ReplaceMainBuffer(frameBytes)) {
        MarkBlank("MainBuffer = NULL!");
        return false;
    }
    // The flag and the remembered values are updated only after the resize succeeded. A failed one
    // leaves them as they were, so the next Load tries again.
    if (FAlgorithm != nullptr) FAlgorithm->FChanged = 0;
    FLastIndex = index;
    FLastFirstSlice = firstSlice;
    FLastFrameBytes = frameBytes;
    FBlank = false;

    // The pixel representation given the plane stands for the slices' kind
    // of samples until one of them has samples.
    if (OnBeforeFill) OnBeforeFill();
    // Read after the hook has run, so a pixel representation changed there already counts for this
    // fill.
    FFill->SetSigned(FPixelRepresentation != 0);
    // In coronal and sagittal planes each row comes from one slice, so the row count doubles as
    // the window's slice count.
    const std::int32_t planeRows = FInfo->FRows;
    if (FInfo->FBytesPerSample == 1) {
        FFill->Fill8(FMain.Data(), std::size_t(FMain.Size()), index, firstSlice, planeRows);
    } else {
        // Capacity counts samples, not bytes: 512 x 100 samples take 102400 bytes and pass 51200.
        FFill->Fill16(reinterpret_cast<std::uint16_t*>(FMain.Data()), std::size_t(FMain.Size() / 2), index, firstSlice,
                      planeRows);
    }
    // The filled plane is held top row first, unturned, like its slices.
    HoldNewFrame();
    return false;
}

std::string TnaMonochromBufferMPR::DecodeAndMap()
{
    // Nothing to decode or look up: the slices were mapped when they were
    // prepared, and MONOCHROME1 is shown through the output ramp.
    FPrepared = PlaneElement();
    return {};
}

TnaPixelsBuffer::Element TnaMonochromBufferMPR::GetElement() const { return PlaneElement(); }

// Asks the last fill, so the answer can change from one fill to the next. Slices mapped to
// unsigned entries give U16 even when the plane record says signed.
TnaPixelsBuffer::Element TnaMonochromBufferMPR::PlaneElement() const
{
    const bool wide = FInfo->FBytesPerSample == 2;
    if (FFill->ReadSigned()) return wide ? Element::S16 : Element::S8;
    return wide ? Element::U16 : Element::U8;
}

float TnaMonochromBufferMPR::ViewAspect() const
{
    const TnaDicomProcessingBasis* view = View();
    const float aspect = view != nullptr ? view->GetAspect() : 1.0f;
    // A NaN, infinite, zero or negative aspect counts as 1, so the output sizes and zooms never
    // multiply by it.
    return (std::isfinite(aspect) && aspect > 0.0f) ? aspect : 1.0f;
}

bool TnaMonochromBufferMPR::ViewTurned() const { return ViewRotatedLeft() || ViewRotatedRight(); }

// The aspect stretches the image's vertical axis, which lies horizontally on screen once the view
// is turned. Zoom 2 with aspect 1.5 gives 2 across and 3 down, or 3 across and 2 down when turned.
void TnaMonochromBufferMPR::AxisZooms(float zoom, float aspect, bool turned, float& horizontal, float& vertical)
{
    const float scaled = aspect * zoom;
    horizontal = turned ? scaled : zoom;
    vertical = turned ? zoom : scaled;
}

std::int32_t TnaMonochromBufferMPR::OutputWidthOf(const TnaRect& visible) const
{
    if (!ViewTurned()) return TnaMonochromBuffer::OutputWidthOf(visible);
    const long double w = static_cast<long double>(ViewZoom()) * visible.Width() * ViewAspect();
    // Written as a negation so that a NaN zoom also ends as 0.
    if (!(w > 0)) return 0;
    // Capped before the cast, since converting a value beyond the 32-bit range is undefined. Zoom
    // 2, width 100 and aspect 1.5 give 300.
    return static_cast<std::int32_t>(std::min(w, 1e9L));
}

std::int32_t TnaMonochromBufferMPR::OutputHeightOf(const TnaRect& visible) const
{
    // The opposite test to the width's, so exactly one of the two sizes takes the aspect.
    if (ViewTurned()) return TnaMonochromBuffer::OutputHeightOf(visible);
    const long double h = static_cast<long double>(ViewZoom()) * visible.Height() * ViewAspect();
    if (!(h > 0)) return 0;
    return static_cast<std::int32_t>(std::min(h, 1e9L));
}

void TnaMonochromBufferMPR::Render(const TnaRenderSink& sink)
{
    float zoomX = 1.0f, zoomY = 1.0f;
    AxisZooms(ViewZoom(), ViewAspect(), ViewTurned(), zoomX, zoomY);
    // The aspect is already usable here, but the zoom may be zero, negative or NaN, or its product
    // with the aspect may overflow to infinity.
    if (!(zoomX > 0.0f) || !(zoomY > 0.0f) || !std::isfinite(zoomX) || !std::isfinite(zoomY)) {
        RenderBlank(sink);
        return;
    }
    RenderScaled(sink, zoomX, zoomY);
}

// Returns the buffer only when its layout is the one the fill assumes; null makes the slice count
// as missing, so one unsuitable slice does not stop the whole plane.
const std::uint8_t* TnaMonochromBufferMPR::SliceSamples(const TnaPixelsBuffer* slice, std::int32_t rows,
                                                        std::int32_t columns, std::int32_t bytesPerSample)
{
    if (slice == nullptr || slice->GetBuffer() == nullptr || slice->GetState() == 0 || slice->IsBlank() ||
        !slice->GetRefusal().empty())
        return nullptr;
    // Prepared as a source slice: unturned, unmirrored, rows top first.
    if (slice->IsRotatedLeft() || slice->IsRotatedRight() || slice->IsColumnsFlipped() || !slice->IsRowsFlipped())
        return nullptr;
    if (slice->GetRows() != rows || slice->GetColumns() != columns || slice->GetBytesPerPixel() != bytesPerSample)
        return nullptr;
    // Matching dimensions do not prove that the buffer holds them: 512 x 512 samples of 2 bytes
    // need 524288 bytes. A longer buffer is accepted.
    if (slice->GetMainBytes() < std::int64_t(rows) * columns * bytesPerSample) return nullptr;
    return slice->GetBuffer();
}

// Both getters call `slice` anew each time, so a slice that becomes ready or goes away later is
// noticed by the next fill without a new set.
TnaFillMPRBuffer::TnaSliceSet TnaMonochromBufferMPR::MakeSliceSet(
    std::function<const TnaPixelsBuffer*(std::int32_t)> slice, std::int32_t count, std::int32_t rows,
    std::int32_t columns, std::int32_t bytesPerSample, std::int32_t pixelRepresentation)
{
    TnaFillMPRBuffer::TnaSliceSet set;
    set.Count = std::max(count, 0);
    set.Rows = rows;
    set.Columns = columns;
    set.Signed = pixelRepresentation != 0;
    // Takes a copy of `slice`, because the second getter moves from it; creating them in the other
    // order would leave this one with a moved-from function.
    set.MainBuffer = [slice, rows, columns, bytesPerSample](std::int32_t index) -> const std::uint8_t* {
        return slice ? SliceSamples(slice(index), rows, columns, bytesPerSample) : nullptr;
    };
    set.SignedSamples = [slice = std::move(slice), rows, columns,
                         bytesPerSample](std::int32_t index) -> std::optional<bool> {
        const TnaPixelsBuffer* buffer = slice ? slice(index) : nullptr;
        // Uses the same test as MainBuffer, so a slice without usable samples has no say in the
        // signedness.
        if (SliceSamples(buffer, rows, columns, bytesPerSample) == nullptr) return std::nullopt;
        // Comes from the buffer's own sample type rather than `pixelRepresentation`, which mapping
        // may have made out of date.
        const Element kind = buffer->GetSampleType();
        return kind == Element::S8 || kind == Element::S16;
    };
    return set;
}
