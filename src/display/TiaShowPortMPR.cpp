#include "display/TiaShowPortMPR.h"

#include "display/TabCanvasProcessMPR.h"
#include "display/TnaAvailableDicomObjectMPR.h"
#include "display/TnaDicomProcessingBasis.h"
#include "display/TnaWindowLevel.h"
#include "records/TabDICOMFileInfo.h"

namespace {

// trunc(zoom x extent x scale) in extended precision, kept within int32.
std::int32_t ScaledExtent(float zoom, std::int32_t extent, float scale)
{
    long double v = static_cast<long double>(zoom) * extent * static_cast<long double>(scale);
    if (!(v > 0)) return 0;
    if (v > 1e9L) v = 1e9L;
    return static_cast<std::int32_t>(v);
}

}  // namespace

TiaShowPortMPR::TiaShowPortMPR(TnaAvailableDicomObjectMPR* planeObject,
                               const std::vector<const TabDICOMFileInfo*>* records,
                               const TnaMPRSliceObjects* sliceObjects, std::int32_t planeNumber)
    : TiaShowPortBasis(planeObject),
      FSlices(records),
      FSliceObjects(sliceObjects),
      FPlaneObject(planeObject),
      FPlaneNumber(planeNumber)
{
    TsgDICOMFileInfoWithPixelRepresentation* record = planeObject ? planeObject->GetFileInfo() : nullptr;
    FPixelRepresentation = record ? record->FPixelRepresentation : 0;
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
    FViewMPR = view.get();
    FView = std::move(view);
    // The plane is shown at its own size until the user zooms.
    FFitMode = 0;
    FView->SetFitMode(0);
    if (record && record->FPhotometric <= 2) {
        FWindowLevel = std::make_unique<TnaWindowLevel>();
        FWindowLevel->Attach(record, FView.get(), nullptr);
        FView->SetWindowLevel(FWindowLevel.get());
    }
    CreateBuffer();
}

TiaShowPortMPR::~TiaShowPortMPR()
{
    // The buffer reads the plane position: it goes first.
    FBuffer.reset();
    FMPRProcessing.reset();
}

void TiaShowPortMPR::CreateBuffer()
{
    FBuffer.reset();
}

void TiaShowPortMPR::AttachCanvas(TabCanvasBasis* canvas)
{
    TiaShowPortBasis::AttachCanvas(canvas);
    auto* mpr = dynamic_cast<TabCanvasProcessMPR*>(canvas);
    if (mpr == nullptr || !FMPRProcessing) return;
    mpr->SetSliceRange(FMPRProcessing->GetLastIndex());
    mpr->SetSliceIndicator(FMPRProcessing->GetIndex());
}

void TiaShowPortMPR::OutputSize(const TnaRect& rect, std::int32_t& width, std::int32_t& height) const
{
    // The aspect stretches the display axis that carries the plane's rows.
    const float zoom = FView->GetZoom();
    const float aspect = FView->GetAspect();
    const bool turned = FView->IsTurned();
    width = ScaledExtent(zoom, rect.Width(), turned ? aspect : 1.0f) & ~3;
    height = ScaledExtent(zoom, rect.Height(), turned ? 1.0f : aspect);
}
