/*
 * Keeps a byte block with a size and a position, where the block is either owned or merely
 * adopted. Assign replaces the block, Append and Truncate resize it and turn an adopted block into
 * an owned copy, and Clone builds on Assign. New memory is obtained before the fields are touched,
 * so a failed allocation leaves the old contents in place. The cursor points into the block and is
 * recomputed whenever the block moves.
 */
#include "records/patients/TanBufferObject.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/RecycledBlocks.h"

namespace {

std::atomic<long> gLiveObjects{0};
std::atomic<long> gLiveBlocks{0};
std::atomic<TanBufferObject::AllocationFilter> gFilter{nullptr};

bool Allowed(std::size_t bytes)
{
    TanBufferObject::AllocationFilter filter = gFilter.load(std::memory_order_acquire);
    return filter == nullptr || filter(bytes);
}

constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, which is what lets Clone test for it.
void* TanBufferObject::operator new(std::size_t size) noexcept
{
    if (!Allowed(size)) return nullptr;
    void* memory = std::malloc(size);
    if (memory) gLiveObjects.fetch_add(1, std::memory_order_relaxed);
    return memory;
}

void TanBufferObject::operator delete(void* memory) noexcept
{
    if (!memory) return;
    std::free(memory);
    gLiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

long TanBufferObject::LiveObjects() { return gLiveObjects.load(); }
long TanBufferObject::LiveBlocks() { return gLiveBlocks.load(); }

void TanBufferObject::SetAllocationFilter(AllocationFilter filter) { gFilter.store(filter, std::memory_order_release); }

unsigned char* TanBufferObject::AllocBlock(std::size_t n, bool zeroed)
{
    // A block of at least one byte, so that an empty owned block is distinct.
    if (!Allowed(n)) return nullptr;
    // A block written whole at once (a file read) need not be cleared first.
    unsigned char* block = zeroed ? platform::AllocateZeroedBlock(n) : platform::AllocateBlock(n);
    if (block) gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void TanBufferObject::FreeBlock(unsigned char* block)
{
    if (!block) return;
    platform::FreeRecycledBlock(block);
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

void TanBufferObject::Reset()
{
    FBuffer = nullptr;
    FCursor = nullptr;
    FSize = 0;
    FPosition = 0;
    FOwnsBuffer = false;
}

void TanBufferObject::Seek(std::uint32_t position)
{
    // With size 10, position 12 becomes 10 and the cursor stands one past the last byte.
    FPosition = position >= FSize ? FSize : position;
    FCursor = FBuffer ? FBuffer + FPosition : nullptr;
}

void TanBufferObject::Clear()
{
    if (FOwnsBuffer) FreeBlock(FBuffer);
    Reset();
}

bool TanBufferObject::AssignForWriting(std::uint32_t n)
{
    return Assign(n, nullptr, false);
}

bool TanBufferObject::Assign(std::uint32_t n, unsigned char* block)
{
    return Assign(n, block, true);
}

bool TanBufferObject::Assign(std::uint32_t n, unsigned char* block, bool zeroed)
{
    unsigned char* target = block;
    if (!target) {
        target = AllocBlock(n, zeroed);
        if (!target) return false;
    }
    Clear();
    FBuffer = target;
    FCursor = target;
    FSize = n;
    FPosition = 0;
    // Tests the argument, since target is non-null in both cases by now.
    FOwnsBuffer = block == nullptr;
    return true;
}

bool TanBufferObject::Append(std::uint32_t n, const void* source) { return Append(n, source, true); }

bool TanBufferObject::AppendForWriting(std::uint32_t n) { return Append(n, nullptr, false); }

bool TanBufferObject::Append(std::uint32_t n, const void* source, bool zeroed)
{
    if (n == 0) return true;
    // Summed in 64 bits: 4294967290 + 10 gives 4294967300 and is refused, where 32 bits would wrap
    // to 4.
    const std::uint64_t newSize = static_cast<std::uint64_t>(FSize) + n;
    if (newSize > kMaxSize) return false;
    const auto* src = static_cast<const unsigned char*>(source);
    // Bytes of this very buffer are copied from where they end up.
    const bool fromSelf = src && FBuffer && src >= FBuffer && src < FBuffer + FSize;
    // The offset is kept because realloc may move the block and leave src pointing into freed
    // memory.
    const std::size_t selfOffset = fromSelf ? static_cast<std::size_t>(src - FBuffer) : 0;

    unsigned char* block = nullptr;
    if (FOwnsBuffer && FBuffer) {
        // realloc bypasses AllocBlock, so the filter is asked here. The block count stays as it
        // is, one block replacing another.
        if (!Allowed(newSize)) return false;
        block = static_cast<unsigned char*>(std::realloc(FBuffer, newSize));
        if (!block) return false;
    } else {
        block = AllocBlock(newSize, zeroed);
        if (!block) return false;
        // An empty buffer may have a null FBuffer, which memcpy must not be given.
        if (FSize) std::memcpy(block, FBuffer, FSize);
    }
    if (fromSelf) src = block + selfOffset;
    if (src)
        std::memmove(block + FSize, src, n);
    else if (zeroed)
        std::memset(block + FSize, 0, n);
    FBuffer = block;
    FOwnsBuffer = true;
    FSize = static_cast<std::uint32_t>(newSize);
    FCursor = FBuffer + FPosition;
    return true;
}

bool TanBufferObject::Truncate(std::uint32_t n)
{
    // Removing exactly the whole size also ends here, so realloc is never asked for zero bytes.
    if (n >= FSize) {
        Clear();
        return false;
    }
    const std::uint32_t newSize = FSize - n;
    unsigned char* block = nullptr;
    if (FOwnsBuffer) {
        if (!Allowed(newSize)) return false;
        block = static_cast<unsigned char*>(std::realloc(FBuffer, newSize));
        if (!block) return false;
    } else {
        block = AllocBlock(newSize);
        if (!block) return false;
        std::memcpy(block, FBuffer, newSize);
    }
    FBuffer = block;
    FOwnsBuffer = true;
    FSize = newSize;
    // Size 10 and position 8 with 5 bytes removed leave both at 5.
    if (FPosition > newSize) FPosition = newSize;
    FCursor = FBuffer + FPosition;
    return true;
}

std::unique_ptr<TanBufferObject> TanBufferObject::Clone(bool deep) const
{
    std::unique_ptr<TanBufferObject> copy(new TanBufferObject);
    if (!copy) return nullptr;
    if (!FBuffer) return copy;
    if (deep) {
        if (!copy->AssignForWriting(FSize)) return nullptr;
        std::memcpy(copy->FBuffer, FBuffer, FSize);
    } else {
        // The copy does not own this block, so it must not be used after this buffer frees or
        // moves it.
        copy->Assign(FSize, FBuffer);
    }
    copy->Seek(FPosition);
    return copy;
}
