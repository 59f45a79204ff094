#include "platform/RecycledBlocks.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

// A kept block is poisoned under AddressSanitizer, so that a use after free
// is caught as it would be for a block given back.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace platform {

namespace {

constexpr std::size_t kMaxBlocks = 4;
constexpr std::size_t kMaxBytes = std::size_t{96} << 20;

struct Kept {
    void* block = nullptr;
    std::size_t usable = 0;
};

struct Store {
    std::mutex lock;
    Kept blocks[kMaxBlocks];
    std::size_t bytes = 0;
};

Store& TheStore()
{
    static Store* store = new Store;  // never destroyed: blocks may be freed during exit
    return *store;
}

// A kept block of at least `size` usable bytes and not more than twice that,
// the smallest such one; null when none fits.
void* TakeKept(std::size_t size)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    Kept* best = nullptr;
    for (Kept& k : s.blocks)
        if (k.block && k.usable >= size && k.usable / 2 <= size && (!best || k.usable < best->usable)) best = &k;
    if (!best) return nullptr;
    void* block = best->block;
    s.bytes -= best->usable;
    ASAN_UNPOISON_MEMORY_REGION(block, best->usable);
    *best = Kept{};
    return block;
}

}  // namespace

unsigned char* AllocateZeroedBlock(std::size_t size) noexcept
{
    if (size >= kRecycledBlockMinimum)
        if (void* block = TakeKept(size)) {
            std::memset(block, 0, size);
            return static_cast<unsigned char*>(block);
        }
    return static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : size, 1));
}

unsigned char* AllocateBlock(std::size_t size) noexcept
{
    if (size >= kRecycledBlockMinimum)
        if (void* block = TakeKept(size)) return static_cast<unsigned char*>(block);
    return static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
}

void FreeRecycledBlock(void* block) noexcept
{
    if (!block) return;
    const std::size_t usable = ::malloc_usable_size(block);
    if (usable >= kRecycledBlockMinimum && usable <= kMaxBytes) {
        Store& s = TheStore();
        std::lock_guard<std::mutex> guard(s.lock);
        for (Kept& k : s.blocks)
            if (!k.block && s.bytes + usable <= kMaxBytes) {
                k = Kept{block, usable};
                s.bytes += usable;
                ASAN_POISON_MEMORY_REGION(block, usable);
                return;
            }
    }
    std::free(block);
}

void ReleaseRecycledBlocks() noexcept
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    for (Kept& k : s.blocks) {
        if (k.block) ASAN_UNPOISON_MEMORY_REGION(k.block, k.usable);
        std::free(k.block);
        k = Kept{};
    }
    s.bytes = 0;
}

std::size_t RecycledBlockCount() noexcept
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    std::size_t n = 0;
    for (const Kept& k : s.blocks) n += k.block ? 1 : 0;
    return n;
}

}  // namespace platform
