/*
 * Wraps an anonymous mmap and its munmap, turning MAP_FAILED into null so that callers have a
 * single failure value to test.
 */
#include "platform/PopulatedMemory.h"

#include <sys/mman.h>

namespace platform {

void* MapPopulated(std::size_t size) noexcept
{
    if (size == 0) return nullptr;
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void UnmapPopulated(void* block, std::size_t size) noexcept
{
    if (block) ::munmap(block, size);
}

}  // namespace platform
