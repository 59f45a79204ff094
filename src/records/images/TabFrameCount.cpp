#include "records/images/TabFrameCount.h"

#include <algorithm>

namespace {

// The bytes of one native frame; 0 when not known, and more than any value
// holds (the largest count) when the product does not fit.
std::uint64_t NativeFrameBytes(std::int64_t rows, std::int64_t columns, std::int64_t samplesPerPixel,
                               std::int64_t bytesPerSample, std::int32_t photometric)
{
    if (rows < 1 || columns < 1 || bytesPerSample < 1) return 0;
    std::int64_t samples = std::max<std::int64_t>(samplesPerPixel, 1);
    // Two luminance samples share one pair of chrominance samples.
    if ((photometric == 9 || photometric == 10) && samples == 3) samples = 2;
    std::uint64_t bytes = 1;
    for (const std::int64_t factor : {rows, columns, samples, bytesPerSample})
        if (__builtin_mul_overflow(bytes, std::uint64_t(factor), &bytes)) return UINT64_MAX;
    return bytes;
}

}  // namespace

std::int64_t NativeFrameCount(std::int64_t declared, std::uint64_t valueLength, std::int64_t rows, std::int64_t columns,
                              std::int64_t samplesPerPixel, std::int64_t bytesPerSample, std::int32_t photometric)
{
    const std::uint64_t frameBytes = NativeFrameBytes(rows, columns, samplesPerPixel, bytesPerSample, photometric);
    const std::uint64_t held = frameBytes != 0 ? valueLength / frameBytes : valueLength;
    const std::uint64_t wanted = std::uint64_t(std::max<std::int64_t>(declared, 1));
    return std::int64_t(std::max<std::uint64_t>(1, std::min(wanted, held)));
}
