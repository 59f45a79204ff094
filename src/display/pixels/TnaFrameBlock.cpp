#include "display/pixels/TnaFrameBlock.h"

#include <utility>

TnaFrameBlock::TnaFrameBlock(TnaFrameBlock&& other) noexcept
    : FData(std::move(other.FData)), FSize(std::exchange(other.FSize, 0))
{
}

TnaFrameBlock& TnaFrameBlock::operator=(TnaFrameBlock&& other) noexcept
{
    if (this != &other) {
        FData = std::move(other.FData);
        FSize = std::exchange(other.FSize, 0);
    }
    return *this;
}

TnaFrameBlock TnaFrameBlock::Zeroed(std::int64_t bytes)
{
    TnaFrameBlock block;
    if (bytes <= 0 || std::uint64_t(bytes) > SIZE_MAX) return block;
    block.FData.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t(bytes), 1)));
    if (block.FData) block.FSize = bytes;
    return block;
}

void TnaFrameBlock::Release()
{
    FData.reset();
    FSize = 0;
}
