/*
 * Hands out ids from a shared atomic counter, skipping the zero that follows a wrap.
 */
#include "records/runtime/TabRequestIds.h"

#include <atomic>

std::uint32_t TabRequestIds::Next()
{
    static std::atomic<std::uint32_t> counter{0};
    std::uint32_t id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0) id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}
