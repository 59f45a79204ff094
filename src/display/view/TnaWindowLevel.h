#pragma once
// Window width and centre of one monochrome view, in rescaled units (stored
// value x slope + intercept): one of the image's presets or a custom pair.
// Update turns the window into the shared grey ramp in stored units.
//
// Input rules: a slope of exactly -1.0 or 0 counts as absent (1.0), an
// intercept of exactly -1.0 as absent (0); Bits Stored outside 1 .. 16 counts
// as 8 x bytes per sample; the ramp never spans more than the sample range
// (-32768 .. 65536). MONOCHROME1 is inverted at the output: the ramp is
// inverted when exactly one of "view inverted" and "record is MONOCHROME1"
// holds, while presets, defaults and read-back stay in the record's units.

#include <cstddef>
#include <cstdint>
#include <memory>

class TabDICOMFileInfo;
class TnaLUTProcessing;
class TnaDicomProcessingBasis;
class TnaColorTable;

class TnaWindowLevel {
public:
    // The bounds of any ramp's stored values.
    static constexpr std::int32_t kLowestStored = -32768;
    static constexpr std::int32_t kHighestStored = 65536;

    TnaWindowLevel() = default;
    // Destroys the shared colour table.
    ~TnaWindowLevel();
    TnaWindowLevel(const TnaWindowLevel&) = delete;
    TnaWindowLevel& operator=(const TnaWindowLevel&) = delete;

    // Stores the record, the view and the lookup table (or null) and applies
    // the default window.
    void Attach(const TabDICOMFileInfo* record, const TnaDicomProcessingBasis* view, const TnaLUTProcessing* lut);

    std::int32_t GetBitsStored() const;
    std::int32_t GetMaxStoredValue() const;
    float GetIntercept() const;
    float GetSlope() const;
    std::int32_t GetMaxWindow() const;

    void SetWindow(std::int32_t width);
    std::int32_t GetWindow() const { return FWidth; }
    void SetLevel(std::int32_t centre);
    std::int32_t GetLevel() const { return FCenter; }
    std::int32_t GetPresetCount() const;
    std::int32_t GetPreset() const { return FPreset; }
    void SelectPreset(std::int32_t index);
    // The first preset whose width is at least 1; without one, the range
    // of the frame's values once a frame has come in (SetFrameRange), else
    // the full range of the stored values (or of the lookup table's entries).
    void SetDefault();
    // A view that shows its default (a preset, its frame's range, the full
    // range) makes this one apply its own default; a window someone set is
    // copied.
    void CopyFrom(const TnaWindowLevel* other);

    // The smallest and largest value of the first frame that came in, in
    // stored units (after the lookup table): taken once per attach, and made
    // the window at once while the default without presets is shown. The
    // views of the frames of one image (ShareFrameRange) all take the range
    // of the first of their frames that comes in.
    void SetFrameRange(std::int32_t lowest, std::int32_t highest);
    // Makes this view one more frame of the image of `other`'s view.
    void ShareFrameRange(TnaWindowLevel& other);
    bool HasFrameRange() const { return FFrameRangeKnown; }
    // Whether the window is the frame's range (the default without presets).
    bool IsFrameRangeShown() const { return FFrameRangeShown; }

    // Whether the ramp is built inverted (view inverted XOR MONOCHROME1).
    bool IsOutputInverted() const;
    // The window in stored units, clamped to the sample range.
    void GetStoredRange(std::int32_t& low, std::int32_t& high) const;
    // Rebuilds the shared colour table for this view and returns it.
    TnaColorTable& Update();

private:
    const TabDICOMFileInfo* FFileInfo = nullptr;
    const TnaLUTProcessing* FLUT = nullptr;
    const TnaDicomProcessingBasis* FView = nullptr;
    std::int32_t FWidth = 0;
    std::int32_t FCenter = 0;
    std::int32_t FPreset = -1;
    // The default is shown and no one has changed the window since.
    bool FDefaultShown = false;
    bool FFrameRangeKnown = false;
    bool FFrameRangeShown = false;
    std::int32_t FFrameLow = 0;
    std::int32_t FFrameHigh = 0;
    // The views of the frames of one image and the range they take.
    struct ImageFrames;
    std::shared_ptr<ImageFrames> FImage;
    // Where this view stands in its image's list of views.
    std::size_t FImageSlot = 0;

    void JoinImage(const std::shared_ptr<ImageFrames>& image);
    void LeaveImage();

    void TakeFrameRange(std::int32_t lowest, std::int32_t highest);
    // Takes the image's range, when one came in with the same lookup-table
    // state and this view has none yet.
    void TakeImageRange();
    void ShowFrameRange();
};
