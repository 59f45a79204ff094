/*
 * Makes the objects that stand for reconstructed planes, which have no file of their own. Each
 * derived constructor calls Build, which derives a record from the first slice, lets FillPlaneInfo
 * set the plane's size, spacing and orientation, and then creates the show port that reads this
 * record. For the front and side planes a row stands for a slice, so a change of slice count goes
 * through SetRows to the record and the view alike.
 */
#include "display/mpr/TnaAvailableDicomObjectMPR.h"

#include "display/mpr/TnaEnableMPR.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "records/images/TabDICOMFileInfo.h"

#include <cmath>

// Stores the inputs only. Build is left to the derived constructors because FillPlaneInfo is
// virtual and would not reach their versions from here.
TnaAvailableDicomObjectMPR::TnaAvailableDicomObjectMPR(const std::vector<const TabDICOMFileInfo*>* slices,
                                                       const TnaMPRSliceObjects* sliceObjects,
                                                       std::int32_t pixelRepresentation)
    : FSlices(slices), FSliceObjects(sliceObjects), FPixelRepresentation(pixelRepresentation)
{
}

TnaAvailableDicomObjectMPR::~TnaAvailableDicomObjectMPR()
{
    // The show port (with the plane position and slab settings) goes before
    // the record it reads.
    FShowPort.reset();
    FShowPortMPR = nullptr;
    FFileInfo = nullptr;
    FPlaneInfo.reset();
}

// The record must come before the port, whose constructor reads it for the view and the buffer.
// The plane starts at index 0.
void TnaAvailableDicomObjectMPR::Build(std::int32_t plane)
{
    BuildPlaneRecord();
    auto port = std::make_unique<TiaShowPortMPR>(this, FSlices, FSliceObjects, plane);
    FShowPortMPR = port.get();
    FShowPort = std::move(port);
    FShowPort->SetPixelRepresentation(FPlaneInfo->DrawnPixelRepresentation());
    FShowPortMPR->GetMPRProcessing()->SetIndex(0);
}

// Keeps the row count equal in the record, the view and, if present, FGeometry. It needs the
// record, so it is valid only after Build.
void TnaAvailableDicomObjectMPR::SetRows(std::int32_t count)
{
    FPlaneInfo->FRows = count;
    if (FShowPortMPR != nullptr)
        FShowPortMPR->GetDicomProcessing()->SetHeight(count);
    if (FGeometry != nullptr)
        FGeometry->SetHeight(count);
}

// Tries the sources in order: positions along the normal, the stated spacing, then the locations
// of the first two slices. The result is never negative, and 0 means that no distance could be
// found.
float TnaAvailableDicomObjectMPR::SliceSpacing(const std::vector<const TabDICOMFileInfo*>& slices)
{
    if (slices.empty() || slices[0] == nullptr)
        return 0.0f;
    // Slices placed in space are as far apart as their positions along the
    // normal, whatever Spacing Between Slices says (some files give the gap).
    const std::vector<double> steps = TnaEnableMPR::NormalSteps(slices);
    if (!steps.empty())
        return static_cast<float>(std::fabs(TnaEnableMPR::MeanStep(steps)));
    if (slices[0]->FSpacingBetweenSlices > 0.0f)
        return std::fabs(slices[0]->FSpacingBetweenSlices);
    if (slices.size() < 2 || slices[1] == nullptr)
        return 0.0f;
    // Slice locations of -12.5 and -10 give 2.5.
    return std::fabs(slices[1]->FSliceLocation - slices[0]->FSliceLocation);
}

void TnaAvailableDicomObjectMPR::BuildPlaneRecord()
{
    const TabDICOMFileInfo* first = FSlices != nullptr && !FSlices->empty() ? FSlices->front() : nullptr;
    // The record starts from the first slice, so whatever is not replaced below keeps that slice's
    // value.
    FPlaneInfo = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>(first);
    FPlaneInfo->FPixelRepresentation = FPixelRepresentation;
    FFileInfo = FPlaneInfo.get();
    // Without a first slice the record stays as constructed. FillPlaneInfo is then not called,
    // which the front and side versions rely on, since they use FSlices unchecked.
    if (first == nullptr)
        return;
    TabDICOMFileInfo& r = *FPlaneInfo;
    r.FFileName.Set("");
    r.FFrameCount = 1;
    r.FShutterShape = 0;
    r.FShutterX1 = 0;
    r.FShutterY1 = 0;
    r.FShutterX2 = first->FColumns - 1;
    r.FShutterY2 = first->FRows - 1;
    r.FImageType.Set("MPR");
    r.FCompression = 0;
    r.FPlanarConfiguration = 0;
    r.FInstanceNumber.Set("");
    r.FSliceLocation = 0;
    r.FSliceThickness = -1.0f;
    r.FSpacingBetweenSlices = 0;
    r.FFrameTime = -1;
    r.FRecommendedFrameTime = -1;
    r.FTime.Set("");
    // With no entries and an offset of -1, the plane does not take over the slice's lookup table.
    r.FLUTEntries = 0;
    r.FLUTFirstValue = 0;
    r.FLUTDataOffset = -1;
    r.FIconDataOffset = -1;
    r.FreeFrameTables();
    r.FSeries = first->FSeries;
    FillPlaneInfo(*first, r);
}

TnaAvailableDicomObjectMPRTop::TnaAvailableDicomObjectMPRTop(const std::vector<const TabDICOMFileInfo*>* slices,
                                                             std::int32_t pixelRepresentation,
                                                             const TnaMPRSliceObjects* sliceObjects)
    : TnaAvailableDicomObjectMPR(slices, sliceObjects, pixelRepresentation)
{
    Build(TnaMPRProcessing::Axial);
}

// This plane lies in the slices' own plane, so size, spacing and orientation carry over unchanged.
void TnaAvailableDicomObjectMPRTop::FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane)
{
    plane.FRows = first.FRows;
    plane.FColumns = first.FColumns;
    plane.FRowSpacing = first.FRowSpacing;
    plane.FColumnSpacing = first.FColumnSpacing;
    for (int i = 0; i < 6; ++i)
        plane.FImageOrientation[i] = first.FImageOrientation[i];
}

TnaAvailableDicomObjectMPRFront::TnaAvailableDicomObjectMPRFront(const std::vector<const TabDICOMFileInfo*>* slices,
                                                             std::int32_t pixelRepresentation,
                                                             const TnaMPRSliceObjects* sliceObjects)
    : TnaAvailableDicomObjectMPR(slices, sliceObjects, pixelRepresentation)
{
    Build(TnaMPRProcessing::Coronal);
}

void TnaAvailableDicomObjectMPRFront::FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane)
{
    // In DICOM patient axes, rows run along +x and columns along -z, towards the feet. The
    // directions are fixed, not computed from the slices' orientation.
    static const float orientation[6] = {1, 0, 0, 0, 0, -1};
    // One row per slice: 40 slices of 512 columns, 2.5 apart, give 40 rows of 512 columns with a
    // row spacing of 2.5.
    plane.FRows = static_cast<std::int32_t>(FSlices->size());
    plane.FColumns = first.FColumns;
    plane.FRowSpacing = SliceSpacing(*FSlices);
    plane.FColumnSpacing = first.FColumnSpacing;
    for (int i = 0; i < 6; ++i)
        plane.FImageOrientation[i] = orientation[i];
}

void TnaAvailableDicomObjectMPRFront::SetSliceCount(std::int32_t count)
{
    SetRows(count);
}

TnaAvailableDicomObjectMPRSide::TnaAvailableDicomObjectMPRSide(const std::vector<const TabDICOMFileInfo*>* slices,
                                                             std::int32_t pixelRepresentation,
                                                             const TnaMPRSliceObjects* sliceObjects)
    : TnaAvailableDicomObjectMPR(slices, sliceObjects, pixelRepresentation)
{
    Build(TnaMPRProcessing::Sagittal);
}

void TnaAvailableDicomObjectMPRSide::FillPlaneInfo(const TabDICOMFileInfo& first, TabDICOMFileInfo& plane)
{
    // Rows run along -y, towards the front of the patient, and columns along -z.
    static const float orientation[6] = {0, -1, 0, 0, 0, -1};
    plane.FRows = static_cast<std::int32_t>(FSlices->size());
    // A step to the next column here is a step to the next row of a slice, so the slice's row
    // count and row spacing are used: 60 slices of 400 rows give 60 rows of 400 columns.
    plane.FColumns = first.FRows;
    plane.FRowSpacing = SliceSpacing(*FSlices);
    plane.FColumnSpacing = first.FRowSpacing;
    for (int i = 0; i < 6; ++i)
        plane.FImageOrientation[i] = orientation[i];
}

// Changes the number of rows alone; the row spacing stays as FillPlaneInfo set it.
void TnaAvailableDicomObjectMPRSide::SetSliceCount(std::int32_t count)
{
    SetRows(count);
}
