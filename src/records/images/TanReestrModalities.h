#pragma once
// The fixed table of modality codes whose positions the per-image record keeps
// and "StatInfo.dat" stores: the order of the table is part of that file.

#include <cstdint>
#include <string_view>

class TanReestrModalities {
public:
    static constexpr int kCount = 40;

    TanReestrModalities() = default;
    ~TanReestrModalities() = default;

    // Position of the text, trimmed of surrounding spaces, in the table (exact,
    // case-sensitive); -1 when it is not there.
    static int IndexOf(std::string_view text);
    // The code at a position; empty outside the table.
    static std::string_view CodeAt(int index);
};
