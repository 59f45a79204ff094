#pragma once
// A fixed-size ring of pointers, safe to use from several threads: every
// operation holds the ring's mutex for its whole duration. The ring owns
// neither the pointers nor what they point to.

#include <cstdint>
#include <mutex>
#include <vector>

class TabRingBuffer {
public:
    explicit TabRingBuffer(std::int32_t capacity);
    ~TabRingBuffer() = default;
    TabRingBuffer(const TabRingBuffer&) = delete;
    TabRingBuffer& operator=(const TabRingBuffer&) = delete;

    // Appends the item behind the last one. A full ring refuses the item and
    // returns false, leaving its contents unchanged; so does a null item,
    // which the ring uses to mark free slots.
    bool Push(void* item);
    // Removes the head (the oldest item); nothing on an empty ring.
    void PopFront();
    // The i-th item from the head (0: the head); null when the ring is empty
    // or i is outside 0 .. capacity - 1.
    void* Get(std::int32_t i) const;
    // Number of items held.
    std::int32_t GetCount() const;
    std::int32_t Capacity() const { return FCapacity; }

private:
    std::vector<void*> FItems;
    std::int32_t FWriteIndex = 0;
    std::int32_t FReadIndex = -1;
    std::int32_t FCapacity;
    std::int32_t FCount = 0;
    mutable std::mutex FLock;
};
