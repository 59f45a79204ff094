#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/LargeBuffer.h"

namespace {

using platform::AllocateBytes;
using platform::FreeBytes;
using platform::kLargeBufferMinimum;

TEST(LargeBuffer, NoBytesGiveNull) {
  EXPECT_EQ(AllocateBytes(0), nullptr);
  FreeBytes(nullptr, 0);
  FreeBytes(nullptr, kLargeBufferMinimum);
}

TEST(LargeBuffer, BuffersOfEverySizeHoldWhatIsWritten) {
  for (std::size_t size : {std::size_t{1}, std::size_t{4095}, kLargeBufferMinimum - 1, kLargeBufferMinimum,
                           kLargeBufferMinimum + 1, (std::size_t{2} << 20) * 5 + 12345}) {
    unsigned char* bytes = AllocateBytes(size);
    ASSERT_NE(bytes, nullptr) << size;
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    bool same = true;
    for (std::size_t i = 0; i < size; ++i) same = same && bytes[i] == static_cast<unsigned char>(i * 7);
    EXPECT_TRUE(same) << size;
    FreeBytes(bytes, size);
  }
}

TEST(LargeBuffer, LargeBuffersStartOnAHugePageBoundary) {
  unsigned char* bytes = AllocateBytes(kLargeBufferMinimum * 3);
  ASSERT_NE(bytes, nullptr);
  // Under AddressSanitizer they come from operator new[] like small ones.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % (std::uintptr_t{2} << 20), 0u);
#endif
  std::memset(bytes, 0xAB, kLargeBufferMinimum * 3);
  EXPECT_EQ(bytes[kLargeBufferMinimum * 3 - 1], 0xAB);
  FreeBytes(bytes, kLargeBufferMinimum * 3);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
void ReleaseHeldBlocks() { __sanitizer_purge_allocator(); }
#else
void ReleaseHeldBlocks() {}
#endif

// Lines of /proc/self/maps: one per mapping of the process.
int MappingCount() {
  std::ifstream maps("/proc/self/maps");
  int lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

TEST(LargeBuffer, FreeingReleasesTheWholeMapping) {
  const int before = MappingCount();
  for (int i = 0; i < 64; ++i) {
    const std::size_t size = kLargeBufferMinimum + static_cast<std::size_t>(i) * 4097;
    unsigned char* bytes = AllocateBytes(size);
    ASSERT_NE(bytes, nullptr);
    bytes[0] = 1;
    bytes[size - 1] = 2;
    FreeBytes(bytes, size);
  }
  // Under AddressSanitizer the buffers come from its allocator, which holds
  // freed blocks back for a while to catch late uses: they are handed back first.
  ReleaseHeldBlocks();
  // A few for the allocator's own arenas at most; 64 buffers left mapped would
  // show far more.
  EXPECT_LE(MappingCount(), before + 16);
}

}  // namespace
