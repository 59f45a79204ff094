/*
 * Holds a frame index and uses it to look up the record's offset and size tables, reading the
 * frame count afresh on each call.
 */
#include "display/pixels/TnaMultiFrame.h"

#include "records/images/TabDICOMFileInfo.h"

TnaMultiFrame::TnaMultiFrame(const TabDICOMFileInfo* record) : FFileInfo(record) {}

std::int32_t TnaMultiFrame::GetFrameCount() const { return FFileInfo ? FFileInfo->FFrameCount : 0; }

void TnaMultiFrame::SetFrame(std::int32_t index)
{
    std::int32_t count = GetFrameCount();
    // Without this return a count of 0 would leave the index at -1, and HasFrame tests no lower
    // bound.
    if (count < 1) {
        FFrame = 0;
        return;
    }
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    FFrame = index;
}

bool TnaMultiFrame::HasFrame() const
{
    // The index is compared again because the record's count can have changed since SetFrame.
    return FFileInfo && FFileInfo->FFrameCount >= 1 && FFrame < FFileInfo->FFrameCount &&
           FFileInfo->FFrameOffsets && FFileInfo->FFrameSizes;
}

std::optional<std::uint32_t> TnaMultiFrame::GetFrameOffset() const
{
    if (!HasFrame()) return std::nullopt;
    return FFileInfo->FFrameOffsets[static_cast<std::size_t>(FFrame)];
}

std::optional<std::uint32_t> TnaMultiFrame::GetFrameSize() const
{
    if (!HasFrame()) return std::nullopt;
    return FFileInfo->FFrameSizes[static_cast<std::size_t>(FFrame)];
}
