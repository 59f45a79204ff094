#pragma once
// Real-to-integer conversion toward zero that never leaves the target range:
// values beyond it take the nearest bound, not-a-number gives 0.

#include <cmath>
#include <cstdint>
#include <limits>

template <typename Int>
inline Int SaturatingTrunc(long double value)
{
    if (std::isnan(value)) return 0;
    constexpr long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<Int>::max());
    if (value <= lo) return std::numeric_limits<Int>::min();
    if (value >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

inline std::int32_t TruncToInt32(long double value) { return SaturatingTrunc<std::int32_t>(value); }
