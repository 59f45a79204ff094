#pragma once
// The per-image record: where an image file is, how its pixels are laid out
// and compressed, where each frame's bytes lie in the file, its geometry,
// rescale, window presets, shutter, timing, lookup-table location and the
// partner findings attached to it.
//
// The in-memory layout is not the file layout of "StatInfo.dat"; that file is
// written and read field by field by its own serialiser.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "records/images/TsgLUMEDAInfo.h"

class TabSeriesContainerNode;

// A fixed-width text field: at most N - 1 bytes, always zero-terminated, the
// bytes after the terminator zero.
template <std::size_t N>
struct TabFixedText {
    char data[N] = {};

    static constexpr std::size_t Width = N;
    void Set(std::string_view text)
    {
        std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
        for (std::size_t i = 0; i < n; ++i)
            if (text[i] == '\0') n = i;  // a zero byte ends the text
        for (std::size_t i = 0; i < N; ++i) data[i] = i < n ? text[i] : '\0';
    }
    std::string_view View() const
    {
        std::size_t n = 0;
        while (n < N - 1 && data[n] != '\0') ++n;
        return std::string_view(data, n);
    }
    const char* c_str() const { return data; }
    bool Empty() const { return data[0] == '\0'; }
};

class TabDICOMFileInfo {
public:
    TabDICOMFileInfo() = default;
    // Records with more fields derive from this one and are deleted through it.
    virtual ~TabDICOMFileInfo() = default;
    TabDICOMFileInfo(const TabDICOMFileInfo&) = delete;
    TabDICOMFileInfo& operator=(const TabDICOMFileInfo&) = delete;

    // How a copy takes the source's frame tables: copies of its own, or the
    // source's very tables, shared (the views of one image's frames, which
    // lie and move together: a change of an entry is seen by every holder).
    enum class FrameTables { Copied, Shared };

    // Deep copy: texts, values, both frame tables (only when FFrameCount > 0;
    // copied, or shared as `tables` says), the FSeries reference, and a clone
    // of every finding.
    std::unique_ptr<TabDICOMFileInfo> Clone() const;
    void CopyFrom(const TabDICOMFileInfo& source, FrameTables tables = FrameTables::Copied);

    // Allocates two zero-filled frame tables of `count` entries (count >= 0;
    // a count of 0 gives two empty, present tables), new ones of the
    // record's own (tables it shared stay as they are for the others).
    void AllocateFrameTables(std::int32_t count);
    void FreeFrameTables();
    bool HasFrameTables() const { return FFrameSizes != nullptr; }

    TabFixedText<256> FFileName;
    std::int32_t FFrameCount = -1;
    std::int32_t FRows = -1;
    std::int32_t FColumns = -1;
    std::int32_t FShutterShape = -1;
    std::int32_t FShutterX1 = -1;
    std::int32_t FShutterY1 = -1;
    std::int32_t FShutterX2 = -1;
    std::int32_t FShutterY2 = -1;
    float FImagePosition[3] = {0, 0, 0};
    float FImageOrientation[6] = {0, 0, 0, 0, 0, 0};
    TabFixedText<100> FImageType;
    std::int32_t FBitsStored = -1;
    std::int32_t FBytesPerSample = -1;
    std::int32_t FHighBit = -1;
    std::int32_t FModality = -1;
    std::int32_t FCompression = 0;
    std::int32_t FPlanarConfiguration = -1;
    std::int32_t FPhotometric = -1;
    std::int32_t FSamplesPerPixel = -1;
    float FRescaleIntercept = 0;
    float FRescaleSlope = 1.0f;
    float FRowSpacing = 0;
    float FColumnSpacing = 0;
    TabFixedText<12> FSpacingUnit;
    std::int32_t FWindowCount = 0;
    double FWindowWidth[5] = {0, 0, 0, 0, 0};
    double FWindowCenter[5] = {0, 0, 0, 0, 0};
    TabFixedText<16> FInstanceNumber;
    float FSliceLocation = 0;
    float FSliceThickness = -1.0f;
    float FSpacingBetweenSlices = 0;
    std::int32_t FFrameTime = -1;
    std::int32_t FRecommendedFrameTime = -1;
    TabFixedText<19> FTime;
    TabFixedText<53> FContrastAgent;
    std::int32_t FLUTEntries = 0;
    std::int32_t FLUTFirstValue = 0;
    // Where the lookup table's and the icon's data lie: like the frame
    // offsets, taken again from the file when it is written anew with them
    // elsewhere (through the viewer's read-only hold of the record: hence
    // mutable).
    mutable std::int32_t FLUTDataOffset = 0;
    mutable std::int32_t FIconDataOffset = -1;
    // Held shared: records copied with FrameTables::Shared hold the same.
    std::shared_ptr<std::uint32_t[]> FFrameSizes;
    std::shared_ptr<std::uint32_t[]> FFrameOffsets;
    TabSeriesContainerNode* FSeries = nullptr;
    TsgLUMEDAInfoList FFindings;

    // In memory only, never in "StatInfo.dat": whether the pixel data (and a
    // LUT's data) of the file is big endian (explicit VR big endian), and
    // whether that is known (a record made from the file knows it; one read
    // from "StatInfo.dat" does not, and learns it when the viewer first reads
    // the file, through the viewer's read-only hold of the record: hence
    // mutable, as the learnt part of the record).
    mutable bool FBigEndianPixels = false;
    mutable bool FByteOrderKnown = false;
    // In memory only: 8-bit samples held in an OW value of a big-endian file,
    // so that every pair of samples lies in the file with its bytes swapped.
    mutable bool FSwappedBytePairs = false;
    // In memory only: whether the frame tables were found to hold where the
    // file's pixel data lies (a record made from the file holds it as made;
    // one read from "StatInfo.dat" is checked when the viewer first reads
    // the file), and which of the viewer's judgements of its file, by its
    // header as it now is, the record took last (0: none). Learnt, like the
    // byte order, through the viewer's read-only hold of the record.
    mutable bool FLayoutChecked = false;
    mutable std::uint32_t FLayoutCheckedAt = 0;
    // In memory only: the file, as last judged, shows another image than the
    // record's (other rows, columns, bits, frames, polarity...): nothing of
    // it is drawn.
    mutable bool FLayoutRefused = false;
    // In memory only: why, as the viewer said it ("differs from its record,
    // with ..."); empty while it is not refused.
    mutable std::string FLayoutRefusal;
    // In memory only: the byte length of the LUT Data value at
    // FLUTDataOffset; 0 when not known (a record from "StatInfo.dat").
    mutable std::uint32_t FLUTDataLength = 0;
    // The file's Bits Allocated (0028,0100), of which FBytesPerSample keeps
    // the whole bytes (a size between them, such as 12, looks like the
    // bytes below it there); 0 when not known. A record made from the file
    // knows it, and "StatInfo.dat" keeps it in the fixed part's last four
    // bytes; one read from a "StatInfo.dat" of an older writer, which left
    // them 0 or any value, learns it from the file's head at the viewer's
    // first read of it, through the viewer's read-only hold of the record
    // (hence mutable), before its pixels are drawn.
    mutable std::int32_t FBitsAllocated = 0;
};

// The form the sources hand to the viewer: a record with the Pixel
// Representation of the series' first image.
class TsgDICOMFileInfoWithPixelRepresentation : public TabDICOMFileInfo {
public:
    explicit TsgDICOMFileInfoWithPixelRepresentation(const TabDICOMFileInfo* source = nullptr);
    ~TsgDICOMFileInfoWithPixelRepresentation() override = default;
    virtual std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> Clone() const;
    // A copy as Clone makes that shares this record's frame tables: the
    // record of one frame's view of a multi-frame image, made for each of
    // its frames without copying the tables each time.
    std::unique_ptr<TsgDICOMFileInfoWithPixelRepresentation> CloneSharingFrameTables() const;

    // -1 when not known (the header rows of the series' first image did not
    // hold it): not compared when the file is judged. A record that does not
    // know it learns it from its file's head when the viewer first reads the
    // file, through the viewer's read-only hold of the record: hence mutable,
    // as the learnt part of the record (a known value is never changed so).
    mutable std::int32_t FPixelRepresentation = 0;
    // What the image is drawn with: 0 when not known.
    std::int32_t DrawnPixelRepresentation() const { return FPixelRepresentation < 0 ? 0 : FPixelRepresentation; }
};
