// Storage of the numbers of a numeric value: up to 8 bytes of them inside the
// object (one US, UL, FL or FD, two UL, four US: most values), more on the
// heap. The part of std::vector's interface the numeric values use; T must be
// trivially copyable. Growing beyond what memory allows throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace QVN_dicom {

template <class T>
class TanSmallValues {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  static constexpr std::uint32_t kInline = sizeof(T) <= 8 ? 8 / sizeof(T) : 0;

  TanSmallValues() = default;
  TanSmallValues(const TanSmallValues& other) { *this = other; }
  TanSmallValues& operator=(const TanSmallValues& other) {
    if (this == &other) return *this;
    FSize = 0;
    reserve(other.FSize);
    if (other.FSize) std::memcpy(static_cast<void*>(data()), other.data(), other.FSize * sizeof(T));
    FSize = other.FSize;
    return *this;
  }
  ~TanSmallValues() {
    if (OnHeap()) ::operator delete(FStore.heap);
  }

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  T* data() { return OnHeap() ? FStore.heap : reinterpret_cast<T*>(FStore.inline_); }
  const T* data() const { return OnHeap() ? FStore.heap : reinterpret_cast<const T*>(FStore.inline_); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + FSize; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + FSize; }

  void reserve(std::size_t n) {
    if (n <= FCapacity) return;
    if (n > 0xFFFFFFFFu / sizeof(T)) throw std::bad_alloc();
    T* grown = static_cast<T*>(::operator new(n * sizeof(T)));
    if (FSize) std::memcpy(static_cast<void*>(grown), data(), FSize * sizeof(T));
    if (OnHeap()) ::operator delete(FStore.heap);
    FStore.heap = grown;
    FCapacity = static_cast<std::uint32_t>(n);
  }
  // New values are value-initialised.
  void resize(std::size_t n) {
    reserve(n);
    for (std::size_t i = FSize; i < n; ++i) new (data() + i) T();
    FSize = static_cast<std::uint32_t>(n);
  }
  template <class... A>
  T& emplace_back(A&&... args) {
    if (FSize == FCapacity) reserve(FCapacity < 4 ? 8 : std::size_t{FCapacity} * 2);
    T* slot = new (data() + FSize) T(static_cast<A&&>(args)...);
    ++FSize;
    return *slot;
  }
  void clear() { FSize = 0; }

 private:
  bool OnHeap() const { return FCapacity > kInline; }

  union Store {
    T* heap;
    alignas(T) unsigned char inline_[8];
  } FStore{};
  std::uint32_t FSize = 0;
  std::uint32_t FCapacity = kInline;
};

// The bytes after the last whole number of a value (fewer than 8).
class TanTrailingBytes {
 public:
  void assign(const char* bytes, std::size_t n) {
    FSize = static_cast<unsigned char>(n < sizeof FBytes ? n : sizeof FBytes);
    if (FSize) std::memcpy(FBytes, bytes, FSize);
  }
  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const char* data() const { return FBytes; }
  void clear() { FSize = 0; }

 private:
  char FBytes[7] = {};
  unsigned char FSize = 0;
};

}  // namespace QVN_dicom
