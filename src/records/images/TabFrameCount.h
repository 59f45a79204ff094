#pragma once
// How a native (uncompressed) Pixel Data value is divided into frames: one
// rule for every reader that counts or places such a value's frames (a whole
// read, a file's head read, the first read's step-over of a head, the checks
// of a record against its file as it now is).

#include <cstdint>
#include <string>

class TabDICOMFileInfo;

// The most frames one image may have, wherever its frames are counted: the
// record made of its file, a record read back from "StatInfo.dat", and the
// display, which keeps a view of each frame. An image above it is refused.
inline constexpr std::int32_t kFrameLimit = std::int32_t(1) << 20;

// Why an image of `frames` frames (above kFrameLimit) is refused.
std::string FramesAboveLimit(std::int64_t frames);

// The most frames all the images of one file set may have together: eight
// times what one view may show. A series of files of that many frames is
// viewed within the bound of one view (the files past it get no views), and
// the records of the whole set take at most 64 MiB of frame tables (8 bytes a
// frame), in "StatInfo.dat" and in memory when read: with one view of the
// most frames (some 700 MB), still within 1 GB. The images that would pass it
// get no record ("StatInfo.dat" keeps a placeholder in their place); a record
// read back past it is taken without its frames.
inline constexpr std::int64_t kFileSetFrameLimit = std::int64_t(8) * kFrameLimit;

// Why an image of `frames` frames is left without its frames when the other
// images of its file set already hold `others` of kFileSetFrameLimit.
std::string FramesPastFileSetLimit(std::int64_t frames, std::int64_t others);

// A native value's frames: how many, and where each lies in the value.
struct NativeFrameLayout {
    // Where one frame lies: from `offset` bytes into the value, `bytes` long.
    struct Place {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
    };

    // The frames counted: at least 1.
    std::int64_t count = 1;
    // The bits of one frame; 0 when its size is not known.
    std::uint64_t frameBits = 0;
    // The value's bytes.
    std::uint64_t valueLength = 0;

    bool SizeKnown() const { return frameBits != 0; }
    // Whether every frame starts on a whole byte: frames of samples of
    // fewer than 8 bits follow one another bit by bit, without padding.
    bool OnWholeBytes() const { return frameBits % 8 == 0; }
    // Where frame `i` (0 to count - 1) lies: frame i starts i frames into
    // the value, each frame of its own size, whatever the value holds after
    // the last one. Frames that do not start on whole bytes lie in the bytes
    // from the one holding their first bit to the one holding their last. A
    // value shorter than one frame is its one frame, whole; where the
    // frame's size is not known, each frame takes an even share of the value.
    Place At(std::int64_t i) const;
};

// The frames of a native value of `valueLength` bytes: the declared Number
// of Frames (at least 1) bounded by the whole frames the value holds. A frame
// takes rows x columns x samples per pixel (at least 1) x bits per sample
// bits: `bytesPerSample` as a record keeps it (Bits Allocated / 8), 0 for
// samples of fewer than 8 bits, which are sized as 1 bit each (the only such
// Bits Allocated an image may have). Subsampled YBR_FULL_422 and
// YBR_PARTIAL_422 (`photometric` 9 and 10, PhotometricCode) of three samples
// take two samples a pixel, as they are stored. When a frame's size is not
// known (rows or columns below 1, bytes per sample below 0) the count is
// bounded by the value's bytes instead. Always at least one frame (of a value
// shorter than one frame, or empty).
NativeFrameLayout NativeFrames(std::int64_t declared, std::uint64_t valueLength, std::int64_t rows,
                               std::int64_t columns, std::int64_t samplesPerPixel, std::int64_t bytesPerSample,
                               std::int32_t photometric);

// The same for the image a record describes, `declared` frames over a value
// of `valueLength` bytes.
NativeFrameLayout NativeFrames(const TabDICOMFileInfo& record, std::int64_t declared, std::uint64_t valueLength);
