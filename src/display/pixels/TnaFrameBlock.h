#pragma once
// The block of bytes that holds one frame of a pixel buffer: owns its memory
// and knows its size, so that the two never part. Blocks come zero-filled;
// a block that cannot be had is empty. A large block (a frame of an image of
// any size worth the name) is a mapping whose pages are present from the
// start: it is filled whole right after, and populating its pages in one call
// costs far less than faulting them in one by one.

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

    // Blocks of at least this many bytes are mapped with their pages present.
    static constexpr std::int64_t kMappedMinimum = std::int64_t{128} << 10;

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
        Free() noexcept : mapped(0) {}
        explicit Free(std::size_t mappedSize) noexcept : mapped(mappedSize) {}
        void operator()(std::uint8_t* p) const;
        std::size_t mapped;  // the mapping's size; 0 for a heap block
    };
    std::unique_ptr<std::uint8_t, Free> FData;
    std::int64_t FSize = 0;
};
