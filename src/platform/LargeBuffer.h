// Byte buffers for large values (pixel data of many frames). A large buffer is
// mapped from the system on its own, aligned to 2 MiB and, where the system
// offers transparent huge pages, backed by them: filling 100 MiB then takes
// about fifty page faults instead of some 25,000. Small buffers come from
// operator new[].
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace platform {

// Buffers of at least this many bytes are mapped on their own.
inline constexpr std::size_t kLargeBufferMinimum = std::size_t{4} << 20;

// `size` bytes (not cleared), or null when there is not enough memory. A size
// of 0 gives null.
unsigned char* AllocateBytes(std::size_t size) noexcept;
// Releases a buffer of AllocateBytes; `size` must be the size it was made with.
void FreeBytes(unsigned char* bytes, std::size_t size) noexcept;

// An allocator for containers of trivial elements over AllocateBytes: large
// arrays get huge pages, and elements made without a value (resize) are left
// uninitialised, to be written by their user.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        unsigned char* bytes = AllocateBytes(n * sizeof(T));
        if (!bytes) throw std::bad_alloc();
        return reinterpret_cast<T*>(bytes);
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeBytes(reinterpret_cast<unsigned char*>(p), n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace platform
