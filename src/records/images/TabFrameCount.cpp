/*
 * Works out how many frames a native pixel value holds and where each one lies. NativeFrames sizes
 * a frame in bits and fixes the count; At then places a frame from that stored size, length and
 * count alone, so the layout must be filled first. The two text functions word the refusals at the
 * frame limits.
 */
#include "records/images/TabFrameCount.h"

#include <algorithm>

#include "records/images/TabDICOMFileInfo.h"

namespace {

// The bits of one native frame; 0 when not known, and more than any value
// holds (the largest count) when the product does not fit.
std::uint64_t NativeFrameBits(std::int64_t rows, std::int64_t columns, std::int64_t samplesPerPixel,
                              std::int64_t bytesPerSample, std::int32_t photometric)
{
    // 0 is kept for an unknown size: past this check every factor is at least 1, so the product is
    // never 0.
    if (rows < 1 || columns < 1 || bytesPerSample < 0) return 0;
    std::int64_t samples = std::max<std::int64_t>(samplesPerPixel, 1);
    // Two luminance samples share one pair of chrominance samples.
    if ((photometric == 9 || photometric == 10) && samples == 3) samples = 2;
    const std::int64_t bits = bytesPerSample == 0 ? 1 : bytesPerSample * 8;
    std::uint64_t product = 1;
    for (const std::int64_t factor : {rows, columns, samples, bits})
        if (__builtin_mul_overflow(product, std::uint64_t(factor), &product)) return UINT64_MAX;
    return product;
}

}  // namespace

std::string FramesAboveLimit(std::int64_t frames)
{
    return "image of " + std::to_string(frames) + " frames above the limit of " + std::to_string(kFrameLimit) +
           " frames";
}

std::string FramesPastFileSetLimit(std::int64_t frames, std::int64_t others)
{
    return "image of " + std::to_string(frames) + " frames past the limit of " + std::to_string(kFileSetFrameLimit) +
           " frames of one file set (its other images hold " + std::to_string(others) + ")";
}

NativeFrameLayout::Place NativeFrameLayout::At(std::int64_t i) const
{
    const std::uint64_t k = std::uint64_t(std::max<std::int64_t>(i, 0));
    if (!SizeKnown()) {
        // The remainder belongs to no frame: 10 bytes over 3 frames give 3 bytes each, at 0, 3 and
        // 6.
        const std::uint64_t share = valueLength / std::uint64_t(count);
        return {k * share, share};
    }
    // A value shorter than one frame (then the only one).
    if (frameBits / 8 > valueLength || (frameBits / 8 == valueLength && frameBits % 8 != 0))
        return {0, valueLength};
    if (OnWholeBytes()) return {k * (frameBits / 8), frameBits / 8};
    // Neighbours may share a byte: with 9-bit frames, frame 1 has bits 9 to 17, so it takes 2
    // bytes from offset 1.
    const std::uint64_t first = k * frameBits / 8, last = ((k + 1) * frameBits - 1) / 8;
    return {first, last - first + 1};
}

NativeFrameLayout NativeFrames(std::int64_t declared, std::uint64_t valueLength, std::int64_t rows,
                               std::int64_t columns, std::int64_t samplesPerPixel, std::int64_t bytesPerSample,
                               std::int32_t photometric)
{
    NativeFrameLayout layout;
    layout.valueLength = valueLength;
    layout.frameBits = NativeFrameBits(rows, columns, samplesPerPixel, bytesPerSample, photometric);
    std::uint64_t held = valueLength;
    if (layout.SizeKnown()) {
        // Saturates, since a wrapped bit count would make a huge value seem to hold few frames.
        const std::uint64_t valueBits = valueLength > UINT64_MAX / 8 ? UINT64_MAX : valueLength * 8;
        held = valueBits / layout.frameBits;
    }
    const std::uint64_t wanted = std::uint64_t(std::max<std::int64_t>(declared, 1));
    // Five declared frames of 256 bits over 100 bytes (800 bits) give 3. The outer max keeps the
    // count at 1 when no whole frame fits, so At can divide by it.
    layout.count = std::int64_t(std::max<std::uint64_t>(1, std::min(wanted, held)));
    return layout;
}

NativeFrameLayout NativeFrames(const TabDICOMFileInfo& record, std::int64_t declared, std::uint64_t valueLength)
{
    return NativeFrames(declared, valueLength, record.FRows, record.FColumns, record.FSamplesPerPixel,
                        record.FBytesPerSample, record.FPhotometric);
}
