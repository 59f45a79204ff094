#pragma once
// The grey ramp of one window: stored values FLow .. FHigh - 1 map to rising
// greys, values below to FMask, values at or above FHigh to FMask XOR 255.
// One table serves the whole program (Shared); every monochrome render
// rebuilds it from its own view's window first.

#include <cstdint>
#include <memory>

class TnaColorTable {
public:
    // Rebuilds the ramp; an empty ramp when high is not above low.
    void Build(std::int32_t low, std::int32_t high, bool invert);

    std::uint8_t Lookup(std::int32_t value) const
    {
        if (value < FLow) return FMask;
        if (value >= FHigh) return static_cast<std::uint8_t>(FMask ^ 255);
        return FData[static_cast<std::size_t>(value - FLow)];
    }

    std::int32_t GetLow() const { return FLow; }
    std::int32_t GetHigh() const { return FHigh; }
    std::uint8_t GetMask() const { return FMask; }
    std::int32_t GetSize() const { return FHigh > FLow ? FHigh - FLow : 0; }
    const std::uint8_t* GetData() const { return FData.get(); }

    // The program-wide table, or null before the first rebuild and after a
    // window/level object was destroyed.
    static TnaColorTable* Shared();
    // The program-wide table, created when there is none.
    static TnaColorTable& SharedOrCreate();
    static void DestroyShared();

private:
    std::unique_ptr<std::uint8_t[]> FData;
    std::int32_t FHigh = 0;
    std::int32_t FLow = 0;
    std::uint8_t FMask = 0;
};
