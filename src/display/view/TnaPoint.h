#pragma once
// An integer point: canvas or image pixels, or a difference of two.

#include <cstdint>

struct TnaPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TnaPoint&, const TnaPoint&) = default;
};
