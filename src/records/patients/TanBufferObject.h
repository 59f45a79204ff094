#pragma once
// The growable byte buffer: message fields of buffer type, message routes
// (stacks of 4-byte addresses), the source address of a series and the bytes
// of files and file ranges. Its users read and write the bytes directly
// through the public fields; the buffer manages the block: adopt, allocate,
// grow, shrink, move the position, copy, free.
//
// Sizes are checked: no operation lets the size pass 2^32 - 1, and an
// allocation that fails leaves the buffer as it was and is reported by the
// result. Live buffer objects and owned blocks are counted program-wide by
// atomic counters, so buffers may be created and freed on any thread (one
// buffer is used by one thread at a time).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class TanBufferObject {
public:
    // Decides whether an allocation of `bytes` may go ahead; tests install
    // one to make allocations fail. Null (the default) lets all go ahead.
    using AllocationFilter = bool (*)(std::size_t bytes);

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    TanBufferObject() { Reset(); }
    ~TanBufferObject() { Clear(); }
    TanBufferObject(const TanBufferObject&) = delete;
    TanBufferObject& operator=(const TanBufferObject&) = delete;

    // Sets every field to zero without freeing anything.
    void Reset();
    // Moves the position to `position`, or to the end when it lies beyond.
    void Seek(std::uint32_t position);
    // Empties the buffer, then adopts `block` (not owned, nothing copied) or,
    // without one, owns a new zero-filled block of n bytes; position 0.
    // False, with the buffer unchanged, when no block results.
    bool Assign(std::uint32_t n, unsigned char* block = nullptr);
    // As Assign without a block, but the new block's bytes are left as the
    // allocator gives them: for a caller that writes all n bytes at once (a
    // file read), saving the zero-fill.
    bool AssignForWriting(std::uint32_t n);
    // Adds n bytes at the end: a copy of `source`, or zeros without one. The
    // position stays; an adopted block is first copied into an owned one.
    // False, with the buffer unchanged, when the size would pass 2^32 - 1 or
    // the allocation fails. Appending 0 bytes changes nothing.
    bool Append(std::uint32_t n, const void* source = nullptr);
    // As Append without a source, but the new bytes are left as the
    // allocator gives them: for a caller that writes them all next (a body
    // growing as its bytes arrive), saving the zero-fill.
    bool AppendForWriting(std::uint32_t n);
    // Removes the last n bytes. When n is at least the size the buffer is
    // emptied and false returned; false, with the buffer unchanged, when the
    // smaller block cannot be allocated.
    bool Truncate(std::uint32_t n);
    // Frees an owned block and resets the fields; an adopted block is left to
    // its owner.
    void Clear();
    // A new buffer: with `deep`, owning a copy of the bytes at the same
    // position; without, adopting this buffer's block. Null when an
    // allocation fails.
    std::unique_ptr<TanBufferObject> Clone(bool deep = true) const;

    unsigned char* FBuffer;
    unsigned char* FCursor;
    std::uint32_t FSize;
    std::uint32_t FPosition;
    bool FOwnsBuffer;

    static long LiveObjects();
    static long LiveBlocks();
    static void SetAllocationFilter(AllocationFilter filter);

private:
    unsigned char* AllocBlock(std::size_t n, bool zeroed = true);
    bool Assign(std::uint32_t n, unsigned char* block, bool zeroed);
    bool Append(std::uint32_t n, const void* source, bool zeroed);
    void FreeBlock(unsigned char* block);
};
