/*
 * Copies image records and manages their two frame tables, the byte sizes and the offsets of the
 * frames. Every copy runs through CopyFrom, which copies field by field, so a new field of the
 * record has to be added there or copies lose it. The derived record adds one value, which its two
 * clone methods set after CopyFrom has done the rest. Tables are held by shared pointers: a copy
 * either gets its own or holds the source's.
 */
#include "records/images/TabDICOMFileInfo.h"

#include <algorithm>

std::unique_ptr<TabDICOMFileInfo> TabDICOMFileInfo::Clone() const
{
    auto copy = std::make_unique<TabDICOMFileInfo>();
    copy->CopyFrom(*this);
    return copy;
}

void TabDICOMFileInfo::AllocateFrameTables(std::int32_t count)
{
    // A negative count, such as the -1 of an unset record, is taken as 0.
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    // The array form of make_shared zero-fills the entries.
    FFrameSizes = std::make_shared<std::uint32_t[]>(n);
    FFrameOffsets = std::make_shared<std::uint32_t[]>(n);
}

void TabDICOMFileInfo::FreeFrameTables()
{
    FFrameSizes.reset();
    FFrameOffsets.reset();
}

void TabDICOMFileInfo::CopyFrom(const TabDICOMFileInfo& s, FrameTables tables)
{
    // Copying a record onto itself would drop its frame tables and clear its findings before they
    // are read.
    if (&s == this) return;
    FFileName.Set(s.FFileName.View());
    FImageType.Set(s.FImageType.View());
    FSpacingUnit.Set(s.FSpacingUnit.View());
    FInstanceNumber.Set(s.FInstanceNumber.View());
    FTime.Set(s.FTime.View());
    FContrastAgent.Set(s.FContrastAgent.View());

    FFrameCount = s.FFrameCount;
    FRows = s.FRows;
    FColumns = s.FColumns;
    FShutterShape = s.FShutterShape;
    FShutterX1 = s.FShutterX1;
    FShutterY1 = s.FShutterY1;
    FShutterX2 = s.FShutterX2;
    FShutterY2 = s.FShutterY2;
    std::copy(std::begin(s.FImagePosition), std::end(s.FImagePosition), FImagePosition);
    std::copy(std::begin(s.FImageOrientation), std::end(s.FImageOrientation), FImageOrientation);
    FBitsStored = s.FBitsStored;
    FBytesPerSample = s.FBytesPerSample;
    FBitsAllocated = s.FBitsAllocated;
    FHighBit = s.FHighBit;
    FModality = s.FModality;
    FCompression = s.FCompression;
    FPlanarConfiguration = s.FPlanarConfiguration;
    FPhotometric = s.FPhotometric;
    FSamplesPerPixel = s.FSamplesPerPixel;
    FRescaleIntercept = s.FRescaleIntercept;
    FRescaleSlope = s.FRescaleSlope;
    FRowSpacing = s.FRowSpacing;
    FColumnSpacing = s.FColumnSpacing;
    FWindowCount = s.FWindowCount;
    std::copy(std::begin(s.FWindowWidth), std::end(s.FWindowWidth), FWindowWidth);
    std::copy(std::begin(s.FWindowCenter), std::end(s.FWindowCenter), FWindowCenter);
    FSliceLocation = s.FSliceLocation;
    FSliceThickness = s.FSliceThickness;
    FSpacingBetweenSlices = s.FSpacingBetweenSlices;
    FFrameTime = s.FFrameTime;
    FRecommendedFrameTime = s.FRecommendedFrameTime;
    FLUTEntries = s.FLUTEntries;
    FLUTFirstValue = s.FLUTFirstValue;
    FLUTDataOffset = s.FLUTDataOffset;
    FIconDataOffset = s.FIconDataOffset;

    // Drops only this record's hold on its old tables; other holders keep them.
    FreeFrameTables();
    // Tables are taken only with a positive count and both present. A source with empty tables of
    // count 0 therefore gives a copy without tables.
    if (s.FFrameCount > 0 && s.FFrameSizes && s.FFrameOffsets && tables == FrameTables::Shared) {
        FFrameSizes = s.FFrameSizes;
        FFrameOffsets = s.FFrameOffsets;
    } else if (s.FFrameCount > 0 && s.FFrameSizes && s.FFrameOffsets) {
        AllocateFrameTables(s.FFrameCount);
        // Reads FFrameCount entries, so the source's tables must be at least that long.
        std::copy_n(s.FFrameSizes.get(), s.FFrameCount, FFrameSizes.get());
        std::copy_n(s.FFrameOffsets.get(), s.FFrameCount, FFrameOffsets.get());
    }
    // A plain pointer: the copy refers to the same series node and does not own it.
    FSeries = s.FSeries;
    FFindings.clear();
    for (const auto& f : s.FFindings) FFindings.push_back(f->Clone());
    FBigEndianPixels = s.FBigEndianPixels;
    FByteOrderKnown = s.FByteOrderKnown;
    FLUTDataLength = s.FLUTDataLength;
    FSwappedBytePairs = s.FSwappedBytePairs;
    FLayoutChecked = s.FLayoutChecked;
    FLayoutCheckedAt = s.FLayoutCheckedAt;
    FLayoutRefused = s.FLayoutRefused;
    FLayoutRefusal = s.FLayoutRefusal;
}

TsgDICOMFileInfoWithPixelRepresentation::TsgDICOMFileInfoWithPixelRepresentation(const TabDICOMFileInfo* source)
{
    // Takes the common fields only; FPixelRepresentation keeps its default of 0, even if the
    // source is of this class.
    if (source) CopyFrom(*source);
}

// Clone of the base is not virtual, so a call through a TabDICOMFileInfo makes a plain record
// without the pixel representation.
std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> TsgDICOMFileInfoWithPixelRepresentation::Clone() const
{
    auto copy = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>(this);
    copy->FPixelRepresentation = FPixelRepresentation;
    return copy;
}

std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation>
TsgDICOMFileInfoWithPixelRepresentation::CloneSharingFrameTables() const
{
    // Starts from an empty record, because the constructor with a source would first copy the
    // tables.
    auto copy = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>();
    copy->CopyFrom(*this, FrameTables::Shared);
    copy->FPixelRepresentation = FPixelRepresentation;
    return copy;
}
