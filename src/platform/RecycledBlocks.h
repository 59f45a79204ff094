// Zero-filled blocks from malloc, with the large ones kept for reuse: a block
// of a megabyte or more that is freed stays mapped (a few of them, bounded in
// bytes) and serves the next request of about its size. On virtual machines
// each first touch of a fresh page costs a fault into the host, and returning
// a block to the system makes every core drop its mappings; a buffer of
// several megabytes made and freed per network message spent most of its
// time there. Blocks stay ordinary malloc blocks: realloc and free work on
// them.
#pragma once

#include <cstddef>

namespace platform {

// Blocks of at least this many bytes are kept for reuse when freed.
inline constexpr std::size_t kRecycledBlockMinimum = std::size_t{1} << 20;

// `size` zero bytes (at least one byte is allocated), or null when there is
// not enough memory.
unsigned char* AllocateZeroedBlock(std::size_t size) noexcept;
// `size` bytes left as they are (a kept block holds what it last held), for
// a caller that writes every byte before reading any; null when there is not
// enough memory.
unsigned char* AllocateBlock(std::size_t size) noexcept;
// Frees a block of AllocateZeroedBlock, AllocateBlock, malloc or realloc; a large one may be
// kept for a later AllocateZeroedBlock.
void FreeRecycledBlock(void* block) noexcept;
// Frees the kept blocks.
void ReleaseRecycledBlocks() noexcept;
// The number of blocks kept for reuse.
std::size_t RecycledBlockCount() noexcept;

}  // namespace platform
