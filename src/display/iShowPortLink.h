#pragma once
// What a pixel buffer asks of the show port that owns it: the view's
// orientation, zoom and invert state, the frame shown and where its bytes lie,
// the image's lookup table and the grey ramp of the view's window/level.

#include <cstdint>
#include <string>

// The lookup table as the buffer maps through it: host-order 16-bit entries,
// their count and the stored value that maps to entry 0 (its sign already
// resolved).
struct TnaLUTView {
    const std::uint16_t* table = nullptr;
    std::int64_t entries = 0;
    std::int32_t firstValue = 0;
};

// The grey ramp of one render: stored values below `low` give `mask`, values
// at or above `high` give `mask` ^ 255, the others ramp[value - low]. `ramp`
// holds high - low entries (none when high <= low).
struct TnaGreyRamp {
    std::int64_t low = 0;
    std::int64_t high = 1;
    std::uint8_t mask = 0;
    const std::uint8_t* ramp = nullptr;
};

class iShowPortLink {
public:
    virtual ~iShowPortLink() = default;

    // View geometry.
    virtual bool IsRotatedLeft() const = 0;
    virtual bool IsRotatedRight() const = 0;
    virtual bool IsFlipHorizontal() const = 0;
    virtual bool IsFlipVertical() const = 0;
    virtual float GetZoom() const = 0;
    virtual bool GetInvert() const = 0;

    // The frame shown and its byte range in the file (false: none).
    virtual std::int32_t GetFrame() const = 0;
    virtual bool GetFrameRange(std::uint64_t& offset, std::uint64_t& size) const = 0;
    // The folder of the image's series, closing delimiter included.
    virtual std::string GetFolder() const = 0;

    // The lookup table, or null when the image has none or it has not arrived.
    virtual const TnaLUTView* GetLookupTable() const = 0;

    // Window/level of monochrome images: rebuilds the view's grey ramp (at the
    // start of every render) and returns it; the window used.
    virtual TnaGreyRamp UpdateColorTable() = 0;
    virtual std::int32_t GetWindow() const = 0;
    virtual std::int32_t GetLevel() const = 0;
};
