#pragma once
// The show port of one reconstructed plane. It draws like any show port, but
// its pixel buffer computes the plane from the prepared slices instead of
// loading a frame, its view geometry scales the plane's rows by the spacing
// ratio and never fits, and it owns the plane's position and slab settings,
// whose index it shows on an MPR canvas's slice indicator.

#include <cstdint>
#include <memory>
#include <vector>

#include "display/canvas/TiaShowPortBasis.h"
#include "display/mpr/TnaMPRProcessing.h"

class TabDICOMFileInfo;
class TnaAvailableDicomObjectMPR;
class TnaAvailableDicomObjectMPRContainer;
class TnaDicomProcessingMPR;

// The slice objects of a series loaded for reconstruction, in slice order.
using TnaMPRSliceObjects = std::vector<TnaAvailableDicomObjectMPRContainer*>;

class TiaShowPortMPR : public TiaShowPortBasis {
public:
    // `records` are the slices' records in order; `sliceObjects` (may be null)
    // the slice objects whose prepared main buffers the plane is built from.
    TiaShowPortMPR(TnaAvailableDicomObjectMPR* planeObject, const std::vector<const TabDICOMFileInfo*>* records,
                   const TnaMPRSliceObjects* sliceObjects, std::int32_t planeNumber);
    ~TiaShowPortMPR() override;

    void CreateBuffer() override;
    // The base attachment; an MPR canvas's slice indicator then shows the
    // plane's range and index.
    void AttachCanvas(TabCanvasBasis* canvas) override;

    TnaAvailableDicomObjectMPR* GetAvailableObjectMPR() const { return FPlaneObject; }
    TnaDicomProcessingMPR* GetDicomProcessingMPR() const { return FViewMPR; }
    TnaMPRProcessing* GetMPRProcessing() const { return FMPRProcessing.get(); }
    std::int32_t GetPlaneNumber() const { return FPlaneNumber; }
    const TnaMPRSliceObjects* GetSliceObjects() const { return FSliceObjects; }
    // A plane whose slices' pixel representation was not known when it was
    // built takes the one the first of them to read its file's head learnt
    // (TakePixelRepresentation); done before each fill.
    void TakeSlicesPixelRepresentation();

private:
    const std::vector<const TabDICOMFileInfo*>* FSlices;
    const TnaMPRSliceObjects* FSliceObjects;
    TnaAvailableDicomObjectMPR* FPlaneObject;
    TnaDicomProcessingMPR* FViewMPR = nullptr;
    std::unique_ptr<TnaMPRProcessing> FMPRProcessing;
    std::int32_t FPlaneNumber;
};
