#pragma once
// Which slice (axial), row (coronal) or column (sagittal) a reconstructed
// plane shows, the window of loaded slices it is built from, and its slab
// settings. Every index change moves the plane record's image position.

#include "display/mpr/TsgMPRSingleAlgorithmContainer.h"
#include "records/images/TabDICOMFileInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class TnaMPRProcessing {
public:
    enum : std::int32_t { Axial = 0, Coronal = 1, Sagittal = 2 };

    // `slices` are the slice records in order (not owned, at least one);
    // `planeInfo` is the plane's own record (not owned).
    TnaMPRProcessing(std::int32_t plane, const std::vector<const TabDICOMFileInfo*>* slices,
                     TabDICOMFileInfo* planeInfo);
    virtual ~TnaMPRProcessing() = default;
    TnaMPRProcessing(const TnaMPRProcessing&) = delete;
    TnaMPRProcessing& operator=(const TnaMPRProcessing&) = delete;

    virtual void UpdatePosition() = 0;

    void SetIndex(std::int32_t index);
    std::int32_t GetIndex() const { return FIndex; }
    std::int32_t GetLastIndex() const { return FLastIndex; }
    TsgMPRSingleAlgorithmContainer* GetAlgorithm() const { return FAlgorithm.get(); }
    std::int32_t GetPlane() const { return FPlane; }

    // The first slice of the window of loaded slices: kept so that the
    // window (the plane record's rows for the coronal and sagittal planes,
    // one slice for the axial plane) stays within the slice list.
    void SetFirstSlice(std::int32_t firstSlice);
    std::int32_t GetFirstSlice() const { return FFirstSlice; }

protected:
    std::int32_t SliceCount() const { return static_cast<std::int32_t>(FSlices->size()); }

    std::int32_t FPlane;
    std::unique_ptr<TsgMPRSingleAlgorithmContainer> FAlgorithm;
    std::int32_t FIndex = 0;
    std::int32_t FLastIndex = 0;
    std::int32_t FFirstSlice = 0;
    const std::vector<const TabDICOMFileInfo*>* FSlices;
    const TabDICOMFileInfo* FFirstInfo;
    TabDICOMFileInfo* FPlaneInfo;
};

class TnaMPRProcessingTop : public TnaMPRProcessing {
public:
    TnaMPRProcessingTop(std::int32_t plane, const std::vector<const TabDICOMFileInfo*>* slices,
                        TabDICOMFileInfo* planeInfo)
        : TnaMPRProcessing(plane, slices, planeInfo) {}
    void UpdatePosition() override;
};

class TnaMPRProcessingFront : public TnaMPRProcessing {
public:
    TnaMPRProcessingFront(std::int32_t plane, const std::vector<const TabDICOMFileInfo*>* slices,
                          TabDICOMFileInfo* planeInfo)
        : TnaMPRProcessing(plane, slices, planeInfo) {}
    void UpdatePosition() override;
};

class TnaMPRProcessingSide : public TnaMPRProcessing {
public:
    TnaMPRProcessingSide(std::int32_t plane, const std::vector<const TabDICOMFileInfo*>* slices,
                         TabDICOMFileInfo* planeInfo)
        : TnaMPRProcessing(plane, slices, planeInfo) {}
    void UpdatePosition() override;
};
