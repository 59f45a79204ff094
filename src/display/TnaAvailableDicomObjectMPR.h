#pragma once
// A reconstructed plane of a series of slices: its own image record, derived
// from the first slice's record so that it reads like an ordinary image, and
// its position and slab settings. The axial plane is a slice of the stack,
// the coronal plane one row of every slice, the sagittal plane one column of
// every slice.

#include "display/TnaMPRProcessing.h"
#include "records/TabDICOMFileInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class TnaDicomProcessingBasis;

class TnaAvailableDicomObjectMPR {
public:
    virtual ~TnaAvailableDicomObjectMPR() = default;
    TnaAvailableDicomObjectMPR(const TnaAvailableDicomObjectMPR&) = delete;
    TnaAvailableDicomObjectMPR& operator=(const TnaAvailableDicomObjectMPR&) = delete;

    virtual void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) = 0;
    // The window of loaded slices changed size: the coronal and sagittal
    // plane records (and the view geometry, when given) take the count.
    virtual void SetSliceCount(std::int32_t count) = 0;

    TsgDICOMFileInfoWithPixelRepresentation* GetFileInfo() const { return FFileInfo.get(); }
    TnaMPRProcessing* GetProcessing() const { return FProcessing.get(); }
    // The view geometry of the plane's show port; not owned, may be null.
    void SetViewGeometry(TnaDicomProcessingBasis* geometry) { FGeometry = geometry; }

    // Absolute spacing between slices, or of the first two slice locations.
    static float SliceSpacing(const std::vector<const TabDICOMFileInfo*>& slices);

protected:
    // `pixelRepresentation` of the slices is carried by every plane record.
    TnaAvailableDicomObjectMPR(const std::vector<const TabDICOMFileInfo*>* slices, std::int32_t pixelRepresentation);
    // Builds the plane record (call from the derived constructor) and the
    // plane position, whose index is then set to 0.
    template <typename Processing>
    void Build(std::int32_t plane)
    {
        BuildPlaneRecord();
        FProcessing = std::make_unique<Processing>(plane, FSlices, FFileInfo.get());
        FProcessing->SetIndex(0);
    }
    void BuildPlaneRecord();

    const std::vector<const TabDICOMFileInfo*>* FSlices;
    std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> FFileInfo;
    std::unique_ptr<TnaMPRProcessing> FProcessing;
    TnaDicomProcessingBasis* FGeometry = nullptr;
    std::int32_t FPixelRepresentation;
};

class TnaAvailableDicomObjectMPRTop : public TnaAvailableDicomObjectMPR {
public:
    TnaAvailableDicomObjectMPRTop(const std::vector<const TabDICOMFileInfo*>* slices, std::int32_t pixelRepresentation);
    void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) override;
    void SetSliceCount(std::int32_t) override {}
};

class TnaAvailableDicomObjectMPRFront : public TnaAvailableDicomObjectMPR {
public:
    TnaAvailableDicomObjectMPRFront(const std::vector<const TabDICOMFileInfo*>* slices,
                                    std::int32_t pixelRepresentation);
    void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) override;
    void SetSliceCount(std::int32_t count) override;
};

class TnaAvailableDicomObjectMPRSide : public TnaAvailableDicomObjectMPR {
public:
    TnaAvailableDicomObjectMPRSide(const std::vector<const TabDICOMFileInfo*>* slices,
                                   std::int32_t pixelRepresentation);
    void FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane) override;
    void SetSliceCount(std::int32_t count) override;
};
