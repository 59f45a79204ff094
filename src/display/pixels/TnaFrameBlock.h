#pragma once
// The block of bytes that holds one frame of a pixel buffer: owns its memory
// and knows its size, so that the two never part. Blocks come zero-filled;
// a block that cannot be had is empty.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class TnaFrameBlock {
public:
    TnaFrameBlock() = default;
    TnaFrameBlock(TnaFrameBlock&& other) noexcept;
    TnaFrameBlock& operator=(TnaFrameBlock&& other) noexcept;
    TnaFrameBlock(const TnaFrameBlock&) = delete;
    TnaFrameBlock& operator=(const TnaFrameBlock&) = delete;

    // A zero-filled block of `bytes` (1 or more); empty when it cannot be had.
    static TnaFrameBlock Zeroed(std::int64_t bytes);

    std::uint8_t* Data() { return FData.get(); }
    const std::uint8_t* Data() const { return FData.get(); }
    // Bytes held; 0 for an empty block.
    std::int64_t Size() const { return FSize; }
    bool Empty() const { return FData == nullptr; }
    // Frees the memory; the block becomes empty.
    void Release();

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> FData;
    std::int64_t FSize = 0;
};
