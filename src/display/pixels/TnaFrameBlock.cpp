/*
 * Hands out zero-filled memory, mapped for large blocks and from the heap otherwise, with the
 * deleter remembering which way to free it.
 */
#include "display/pixels/TnaFrameBlock.h"

#include <utility>

#include "platform/PopulatedMemory.h"

// Under AddressSanitizer every block comes from the heap, where a read or
// write past a frame's end is caught; a mapping's last page would hide it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif

void TnaFrameBlock::Free::operator()(std::uint8_t* p) const
{
    if (mapped)
        platform::UnmapPopulated(p, mapped);
    else
        std::free(p);
}

// Moving the pointer empties the source, but its size has to be cleared by hand.
TnaFrameBlock::TnaFrameBlock(TnaFrameBlock&& other) noexcept
    : FData(std::move(other.FData)), FSize(std::exchange(other.FSize, 0))
{
}

TnaFrameBlock& TnaFrameBlock::operator=(TnaFrameBlock&& other) noexcept
{
    if (this != &other) {
        // Frees the old block with its own deleter, then takes over the other's deleter with its
        // mapping size.
        FData = std::move(other.FData);
        FSize = std::exchange(other.FSize, 0);
    }
    return *this;
}

TnaFrameBlock TnaFrameBlock::Zeroed(std::int64_t bytes)
{
    TnaFrameBlock block;
    if (bytes <= 0 || std::uint64_t(bytes) > SIZE_MAX) return block;
    if (kMapLargeBlocks && bytes >= kMappedMinimum) {
        // A failed mapping falls through to the heap.
        if (void* mapped = platform::MapPopulated(std::size_t(bytes))) {
            block.FData = std::unique_ptr<std::uint8_t, Free>(static_cast<std::uint8_t*>(mapped), Free{std::size_t(bytes)});
            block.FSize = bytes;
            return block;
        }
    }
    // The deleter still has its default size of 0 here, so this block goes back through free.
    block.FData.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t(bytes), 1)));
    if (block.FData) block.FSize = bytes;
    return block;
}

void TnaFrameBlock::Release()
{
    FData.reset();
    FSize = 0;
}
