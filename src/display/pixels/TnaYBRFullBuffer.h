#pragma once
// The buffer of YBR_FULL images: Y, Cb, Cr become red, green and blue, each
// cut to 0..255. Baseline JPEG frames come from their decoder as RGB already.

#include "display/pixels/TnaThreeChanelGroup.h"

class TnaYBRFullBuffer : public TnaThreeChanelGroup {
public:
    using TnaThreeChanelGroup::TnaThreeChanelGroup;

    // One pixel's conversion.
    static std::uint32_t FromYBR(std::uint8_t y, std::uint8_t cb, std::uint8_t cr);

protected:
    void InterleavedTo32(const std::uint8_t* src, std::uint32_t* out, std::int64_t n, bool rgb) const override;
    void PlanarTo32(const std::uint8_t* src, std::uint32_t* out, std::int64_t n, bool rgb) const override;
};
