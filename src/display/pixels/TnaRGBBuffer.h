#pragma once
// The buffer of RGB images (and of YBR_FULL_422 baseline JPEG frames, which
// their decoder turns into RGB).

#include "display/pixels/TnaThreeChanelGroup.h"

class TnaRGBBuffer : public TnaThreeChanelGroup {
public:
    using TnaThreeChanelGroup::TnaThreeChanelGroup;

protected:
    void InterleavedTo32(const std::uint8_t* src, std::uint32_t* out, std::int64_t n, bool rgb) const override;
    void PlanarTo32(const std::uint8_t* src, std::uint32_t* out, std::int64_t n, bool rgb) const override;
};
