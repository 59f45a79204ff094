// Zero-filled memory whose pages are made present by one call. Touching fresh
// pages one at a time costs a fault each, and on virtual machines each first
// touch also costs an exit to the host; a block that is about to be filled
// whole (a frame of pixels) is cheaper mapped with its pages populated at
// once. Blocks are private anonymous mappings: give each back with
// UnmapPopulated and the size it was mapped with.
#pragma once

#include <cstddef>

namespace platform {

// `size` zero bytes (size 1 or more) with every page present; null when
// the mapping cannot be made.
void* MapPopulated(std::size_t size) noexcept;
// Gives back a block of MapPopulated of `size` bytes; null does nothing.
void UnmapPopulated(void* block, std::size_t size) noexcept;

}  // namespace platform
