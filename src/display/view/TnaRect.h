#pragma once
// A rectangle of integer pixels: columns Left .. Right - 1 and rows
// Top .. Bottom - 1 (right and bottom exclusive).

#include <cstdint>

struct TnaRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TnaRect&, const TnaRect&) = default;
};
