/*
 * Stores pointers in a fixed circle of slots under one mutex. Push fills the slot at the write
 * index and PopFront clears the one at the read index, each index wrapping to 0 after the last
 * slot. A read index of -1 marks the ring as empty.
 */
#include "records/runtime/TabRingBuffer.h"

TabRingBuffer::TabRingBuffer(std::int32_t capacity)
    : FItems(capacity > 0 ? static_cast<std::size_t>(capacity) : 0, nullptr),
      FCapacity(capacity > 0 ? capacity : 0) {}

bool TabRingBuffer::Push(void* item) {
    std::lock_guard<std::mutex> guard(FLock);
    if (item == nullptr || FCount >= FCapacity) return false;
    FItems[static_cast<std::size_t>(FWriteIndex)] = item;
    if (FReadIndex == -1) FReadIndex = FWriteIndex;
    FWriteIndex = FWriteIndex + 1 == FCapacity ? 0 : FWriteIndex + 1;
    ++FCount;
    return true;
}

void TabRingBuffer::PopFront() {
    std::lock_guard<std::mutex> guard(FLock);
    if (FReadIndex == -1) return;
    FItems[static_cast<std::size_t>(FReadIndex)] = nullptr;
    FReadIndex = FReadIndex + 1 == FCapacity ? 0 : FReadIndex + 1;
    --FCount;
    if (FCount == 0) FReadIndex = -1;
}

void* TabRingBuffer::Get(std::int32_t i) const {
    std::lock_guard<std::mutex> guard(FLock);
    if (FReadIndex == -1 || i < 0 || i >= FCapacity) return nullptr;
    // With capacity 4 and the head in slot 3, i = 2 gives 5, which wraps to slot 1.
    std::int32_t slot = FReadIndex + i;
    if (slot >= FCapacity) slot -= FCapacity;
    return FItems[static_cast<std::size_t>(slot)];
}

std::int32_t TabRingBuffer::GetCount() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FCount;
}
