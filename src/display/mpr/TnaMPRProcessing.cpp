/*
 * Keeps a plane's index, its window of slices and the image position in the plane record in step
 * with the slice list. The constructor takes the index range from the first slice record and
 * starts in the middle, but writes no position; SetIndex does that by clamping the index and then
 * calling the subclass's UpdatePosition. SetFirstSlice clamps against the plane record's row count
 * at the moment of the call, so it has to be called again once that count changes.
 */
#include "display/mpr/TnaMPRProcessing.h"

#include <algorithm>

TnaMPRProcessing::TnaMPRProcessing(std::int32_t plane, const std::vector<const TabDICOMFileInfo*>* slices,
                                   TabDICOMFileInfo* planeInfo)
    : FPlane(plane),
      FAlgorithm(std::make_unique<TsgMPRSingleAlgorithmContainer>()),
      FSlices(slices),
      FFirstInfo(slices != nullptr && !slices->empty() ? slices->front() : nullptr),
      FPlaneInfo(planeInfo)
{
    if (FFirstInfo != nullptr) {
        if (plane == Axial)
            FLastIndex = SliceCount() - 1;
        else if (plane == Coronal)
            FLastIndex = FFirstInfo->FRows - 1;
        else
            FLastIndex = FFirstInfo->FColumns - 1;
    }
    FLastIndex = std::max(FLastIndex, 0);
    // With 101 slices the last index is 100 and the plane starts at 50.
    FIndex = FLastIndex / 2;
}

void TnaMPRProcessing::SetIndex(std::int32_t index)
{
    FIndex = std::clamp(index, 0, FLastIndex);
    UpdatePosition();
}

void TnaMPRProcessing::SetFirstSlice(std::int32_t firstSlice)
{
    const std::int32_t count = FSlices != nullptr ? SliceCount() : 0;
    std::int32_t window = 1;
    // With 100 slices and 40 plane rows the first slice can reach 60; a window longer than the
    // list pins it to 0.
    if (FPlane != Axial && FPlaneInfo != nullptr)
        window = std::max(0, FPlaneInfo->FRows);
    FFirstSlice = std::clamp(firstSlice, 0, std::max(0, count - window));
}

void TnaMPRProcessingTop::UpdatePosition()
{
    if (FFirstInfo == nullptr || FPlaneInfo == nullptr)
        return;
    // A null entry, or an index the list does not reach, falls back to the first slice's third
    // coordinate.
    const TabDICOMFileInfo* slice = FIndex < SliceCount() ? (*FSlices)[static_cast<std::size_t>(FIndex)] : nullptr;
    FPlaneInfo->FImagePosition[0] = FFirstInfo->FImagePosition[0];
    FPlaneInfo->FImagePosition[1] = FFirstInfo->FImagePosition[1];
    FPlaneInfo->FImagePosition[2] = slice != nullptr ? slice->FImagePosition[2] : FFirstInfo->FImagePosition[2];
}

void TnaMPRProcessingFront::UpdatePosition()
{
    if (FFirstInfo == nullptr || FPlaneInfo == nullptr)
        return;
    const TabDICOMFileInfo& f = *FFirstInfo;
    FPlaneInfo->FImagePosition[0] = f.FImagePosition[0];
    // The position falls as the index grows: 512 rows spaced 0.5 from -128 give 128 at index 0 and
    // -127.5 at index 511.
    FPlaneInfo->FImagePosition[1] = static_cast<float>((f.FRows - FIndex) * f.FRowSpacing + f.FImagePosition[1]);
    FPlaneInfo->FImagePosition[2] = f.FImagePosition[2];
}

void TnaMPRProcessingSide::UpdatePosition()
{
    if (FFirstInfo == nullptr || FPlaneInfo == nullptr)
        return;
    const TabDICOMFileInfo& f = *FFirstInfo;
    FPlaneInfo->FImagePosition[0] =
        static_cast<float>((f.FColumns - FIndex) * f.FColumnSpacing + f.FImagePosition[0]);
    FPlaneInfo->FImagePosition[1] = static_cast<float>(f.FRows * f.FRowSpacing + f.FImagePosition[1]);
    FPlaneInfo->FImagePosition[2] = f.FImagePosition[2];
}
