#pragma once
// Slab settings of one reconstructed plane: uniform or faded weighting,
// average or maximum, the thickness in slices, rows or columns, the step of
// the settings window, and the changed flag the plane buffer clears after a
// rebuild.

#include <cstdint>

class TsgMPRSingleAlgorithmContainer {
public:
    std::uint8_t FUniform = 1;   // 1 uniform, 0 faded with distance
    std::uint8_t FAverage = 1;   // 1 average, 0 maximum
    std::int32_t FDepth = 1;     // thickness; 1 shows the single slice, row or column
    std::int32_t FStep = 1;      // step value of the settings window
    std::int32_t FChanged = 1;   // set when the settings were applied
};
