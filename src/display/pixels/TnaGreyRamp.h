#pragma once
// The window's grey ramp as arithmetic, for monochrome renders: a stored value
// v gives, with c = clamp(v - low, 0, n), the grey level floor(c x 255 / n)
// XOR the colour-table mask (below the window c is 0, at or above it n, giving
// the mask and its inverse), exactly as TnaColorTable's table holds it. Rows
// of values become 32-bit B, G, R, X pixels, several at a time where the
// processor allows.

#include <cstdint>

class TnaColorTable;

class TnaGreyRamp {
public:
    // The instruction sets a row can be mapped with.
    enum class Isa { Plain, AVX2, AVX512 };

    // The arithmetic form of the ramp; false for an empty ramp, ramps of more
    // than 65535 levels and windows far outside the 16-bit range (those go
    // through a table).
    static bool From(const TnaColorTable& ramp, TnaGreyRamp& out);

    std::uint32_t Grey(std::int32_t v) const
    {
        const std::int32_t c = v < FLow ? 0 : v - FLow > FLevels ? FLevels : v - FLow;
        return std::uint32_t((std::uint64_t(std::uint32_t(c)) * FMultiplier) >> FShift) ^ FMask;
    }
    static std::uint32_t Pixel(std::uint32_t grey) { return 0xFF000000u | (grey * 0x010101u); }

    // Whether this processor runs `isa`, and the fastest one it runs.
    static bool Supported(Isa isa);
    static Isa Best();

    // Writes the pixels of src[0 .. count) (values of at most 2^30 in
    // magnitude) from `out` on (any alignment),
    // with `isa` (which must be supported). With `stream` the aligned part is
    // written past the caches, so that a large output is not first read in;
    // FinishStreaming orders those stores before the output is used.
    template <class T>
    void MapRow(const T* src, std::uint8_t* out, std::int32_t count, bool stream, Isa isa) const;
    static void FinishStreaming();

    std::int32_t GetLevels() const { return FLevels; }

private:
    std::int32_t FLow = 0;
    std::int32_t FLevels = 0;
    std::uint32_t FMultiplier = 0;
    std::uint32_t FMask = 0;
    int FShift = 32;

    template <class T>
    void MapRowPlain(const T* src, std::uint8_t* out, std::int32_t count) const;
    template <class T>
    void MapRowAVX2(const T* src, std::uint8_t* out, std::int32_t count, bool stream) const;
    template <class T>
    void MapRowAVX512(const T* src, std::uint8_t* out, std::int32_t count, bool stream) const;
};
