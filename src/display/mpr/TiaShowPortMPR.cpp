/*
 * Sets up the drawing of one reconstructed plane and keeps it in step with the slices it is
 * computed from. The constructor makes the plane's position, the view and, where it applies, the
 * window/level, then CreateBuffer joins them to the slice objects. Before a fill, the buffer calls
 * back to take over a pixel representation the slices have learnt in the meantime. The record and
 * slice lists are borrowed, so they must outlive the port.
 */
#include "display/mpr/TiaShowPortMPR.h"

#include "display/mpr/TabCanvasProcessMPR.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/mpr/TnaAvailableDicomObjectMPR.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/mpr/TnaMonochromBufferMPR.h"
#include "display/view/TnaWindowLevel.h"
#include "records/images/TabDICOMFileInfo.h"

TiaShowPortMPR::TiaShowPortMPR(TnaAvailableDicomObjectMPR* planeObject,
                               const std::vector<const TabDICOMFileInfo*>* records,
                               const TnaMPRSliceObjects* sliceObjects, std::int32_t planeNumber)
    : TiaShowPortBasis(planeObject),
      FSlices(records),
      FSliceObjects(sliceObjects),
      FPlaneObject(planeObject),
      FPlaneNumber(planeNumber)
{
    // The plane object must already hold its record here. Without one, the view gets zero sizes
    // and CreateBuffer makes no buffer.
    TsgDICOMFileInfoWithPixelRepresentation* record = planeObject ? planeObject->GetFileInfo() : nullptr;
    FPixelRepresentation = record ? record->DrawnPixelRepresentation() : 0;
    // The plane's processing exists before the buffer, which reads its index
    // and slab settings.
    if (planeNumber == TnaMPRProcessing::Axial)
        FMPRProcessing = std::make_unique<TnaMPRProcessingTop>(planeNumber, records, record);
    else if (planeNumber == TnaMPRProcessing::Coronal)
        FMPRProcessing = std::make_unique<TnaMPRProcessingFront>(planeNumber, records, record);
    else
        FMPRProcessing = std::make_unique<TnaMPRProcessingSide>(planeNumber, records, record);

    auto view = std::make_unique<TnaDicomProcessingMPR>(record ? record->FColumns : 0, record ? record->FRows : 0,
                                                        record ? record->FRowSpacing : 0.0f,
                                                        record ? record->FColumnSpacing : 0.0f,
                                                        planeNumber == TnaMPRProcessing::Axial);
    // The typed pointer is taken before ownership moves to FView, and stays valid as long as FView
    // keeps this view.
    FViewMPR = view.get();
    FView = std::move(view);
    // The plane is shown at its own size until the user zooms.
    FFitMode = 0;
    FView->SetFitMode(0);
    if (record && record->FPhotometric <= 2) {
        FWindowLevel = std::make_unique<TnaWindowLevel>();
        // Attaching needs both the record and the view, so it comes after them; with other
        // photometric values FWindowLevel stays null.
        FWindowLevel->Attach(record, FView.get(), nullptr);
        FView->SetWindowLevel(FWindowLevel.get());
    }
    // Called from a constructor, this runs this class's version even if a further class overrides
    // it.
    CreateBuffer();
}

TiaShowPortMPR::~TiaShowPortMPR()
{
    // The buffer reads the plane position: it goes first.
    FBuffer.reset();
    FMPRProcessing.reset();
}

// Drops the old buffer first, so a record that fails the checks leaves the port with no buffer
// rather than an outdated one.
void TiaShowPortMPR::CreateBuffer()
{
    FBuffer.reset();
    const TsgDICOMFileInfoWithPixelRepresentation* record = GetFileInfo();
    if (!record || (record->FPhotometric != 1 && record->FPhotometric != 2) || !FMPRProcessing) return;
    const TabDICOMFileInfo* first = FSlices && !FSlices->empty() ? FSlices->front() : nullptr;
    const TnaMPRSliceObjects* objects = FSliceObjects;
    // The slices' buffers are looked up at every fill: a slice that has not
    // arrived (or has no buffer) gives nothing.
    auto slice = [objects](std::int32_t k) -> const TnaPixelsBuffer* {
        // The list of objects may be shorter than the list of records: with 40 records and 25
        // objects, slice 30 gives null.
        if (!objects || k < 0 || std::size_t(k) >= objects->size() || !(*objects)[std::size_t(k)]) return nullptr;
        const TiaShowPortBasis* port = (*objects)[std::size_t(k)]->GetShowPort();
        return port ? port->GetPixelsBuffer() : nullptr;
    };
    const std::int32_t count = FSlices ? static_cast<std::int32_t>(FSlices->size()) : 0;
    // The sizes passed for the slices are those of the first record, not of the plane, whose own
    // size comes with `record`.
    auto buffer = std::make_unique<TnaMonochromBufferMPR>(
        record, this, FMPRProcessing.get(),
        TnaMonochromBufferMPR::MakeSliceSet(slice, count, first ? first->FRows : 0, first ? first->FColumns : 0,
                                            first ? first->FBytesPerSample : 0, FPixelRepresentation));
    buffer->SetAlgorithm(FMPRProcessing->GetAlgorithm());
    // Capturing `this` holds because the port owns the buffer and frees it in its destructor.
    buffer->OnBeforeFill = [this] { TakeSlicesPixelRepresentation(); };
    FBuffer = std::move(buffer);
    FBuffer->SetPixelRepresentation(FPixelRepresentation);
}

void TiaShowPortMPR::TakeSlicesPixelRepresentation()
{
    const TsgDICOMFileInfoWithPixelRepresentation* plane = GetFileInfo();
    // A negative representation means not yet known. Once the plane's record has one, the slices
    // are no longer searched.
    if (plane == nullptr || plane->FPixelRepresentation >= 0 || FSliceObjects == nullptr) return;
    // The slices of a series share their first image's representation: any
    // that learnt it gives it.
    for (const TnaAvailableDicomObjectMPRContainer* slice : *FSliceObjects) {
        const TsgDICOMFileInfoWithPixelRepresentation* record = slice ? slice->GetFileInfo() : nullptr;
        if (record != nullptr && record->FPixelRepresentation >= 0) {
            TakePixelRepresentation(record->FPixelRepresentation);
            return;
        }
    }
}

// The range goes first because setting it moves the indicator to the middle, and because the index
// is cut to the maximum in force. With last index 99 and index 0, the indicator goes to 49.5 and
// then to 0.
void TiaShowPortMPR::AttachCanvas(TabCanvasBasis* canvas)
{
    TiaShowPortBasis::AttachCanvas(canvas);
    // Gives null for a canvas of another kind as well as for a null canvas; both get the base
    // attachment alone.
    auto* mpr = dynamic_cast<TabCanvasProcessMPR*>(canvas);
    if (mpr == nullptr || !FMPRProcessing) return;
    mpr->SetSliceRange(FMPRProcessing->GetLastIndex());
    mpr->SetSliceIndicator(FMPRProcessing->GetIndex());
}
