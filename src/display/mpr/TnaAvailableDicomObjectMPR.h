#pragma once
// A reconstructed plane of a series of slices: its own image record, derived
// from the first slice's record so that it reads like an ordinary image, and
// its position and slab settings. The axial plane is a slice of the stack,
// the coronal plane one row of every slice, the sagittal plane one column of
// every slice.

#include "display/mpr/TiaShowPortMPR.h"
#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/mpr/TnaMPRProcessing.h"
#include "records/images/TabDICOMFileInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class TnaDicomProcessingBasis;

class TnaAvailableDicomObjectMPR : public TnaAvailableDicomObjectBasis {
public:
    ~TnaAvailableDicomObjectMPR() override;
    TnaAvailableDicomObjectMPR(const TnaAvailableDicomObjectMPR&) = delete;
    TnaAvailableDicomObjectMPR& operator=(const TnaAvailableDicomObjectMPR&) = delete;

    virtual void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) = 0;
    // The window of loaded slices changed size: the coronal and sagittal
    // plane records and their show ports' view geometry take the count.
    virtual void SetSliceCount(std::int32_t count) = 0;

    TsgDICOMFileInfoWithPixelRepresentation* GetFileInfo() const { return FPlaneInfo.get(); }
    TiaShowPortMPR* GetShowPortMPR() const { return FShowPortMPR; }
    // The plane position and slab settings (owned by the show port).
    TnaMPRProcessing* GetProcessing() const { return FShowPortMPR ? FShowPortMPR->GetMPRProcessing() : nullptr; }
    // A view geometry that draws the plane besides the show port's (not
    // owned, may be null); it follows SetSliceCount too.
    void SetViewGeometry(TnaDicomProcessingBasis* geometry) { FGeometry = geometry; }

    // Absolute spacing between slices, or of the first two slice locations.
    static float SliceSpacing(const std::vector<const TabDICOMFileInfo*>& slices);

protected:
    // `slices` are the slices' records in order (at least one), `sliceObjects`
    // (may be null) the slice objects the plane's pixels come from; the
    // slices' `pixelRepresentation` is carried by every plane record and
    // show port (-1, not known, by the record: the port draws it as 0 until
    // the slices learn it from their files).
    TnaAvailableDicomObjectMPR(const std::vector<const TabDICOMFileInfo*>* slices,
                               const TnaMPRSliceObjects* sliceObjects, std::int32_t pixelRepresentation);
    // Builds the plane record (call from the derived constructor) and the
    // show port with its plane position, whose index is then set to 0.
    void Build(std::int32_t plane);
    void BuildPlaneRecord();
    void SetRows(std::int32_t count);

    const std::vector<const TabDICOMFileInfo*>* FSlices;
    const TnaMPRSliceObjects* FSliceObjects;
    std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> FPlaneInfo;
    TiaShowPortMPR* FShowPortMPR = nullptr;
    TnaDicomProcessingBasis* FGeometry = nullptr;
    std::int32_t FPixelRepresentation;
};

class TnaAvailableDicomObjectMPRTop : public TnaAvailableDicomObjectMPR {
public:
    TnaAvailableDicomObjectMPRTop(const std::vector<const TabDICOMFileInfo*>* slices, std::int32_t pixelRepresentation,
                                const TnaMPRSliceObjects* sliceObjects = nullptr);
    void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) override;
    void SetSliceCount(std::int32_t) override {}
};

class TnaAvailableDicomObjectMPRFront : public TnaAvailableDicomObjectMPR {
public:
    TnaAvailableDicomObjectMPRFront(const std::vector<const TabDICOMFileInfo*>* slices, std::int32_t pixelRepresentation,
                                const TnaMPRSliceObjects* sliceObjects = nullptr);
    void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) override;
    void SetSliceCount(std::int32_t count) override;
};

class TnaAvailableDicomObjectMPRSide : public TnaAvailableDicomObjectMPR {
public:
    TnaAvailableDicomObjectMPRSide(const std::vector<const TabDICOMFileInfo*>* slices, std::int32_t pixelRepresentation,
                                const TnaMPRSliceObjects* sliceObjects = nullptr);
    void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) override;
    void SetSliceCount(std::int32_t count) override;
};
