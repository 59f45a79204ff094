// Byte-order policies and the value field that holds one number in wire order.
//
// Numbers of headers and numeric values stay exactly as they stand in the
// encoded stream; TanLEV reads and writes them unchanged (little endian is the
// host order), TanBEV reverses the bytes on every read and write.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QVN_dicom {

template <class T>
inline T ReverseBytes(T value) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "2, 4 or 8 bytes");
  if constexpr (sizeof(T) == 2) {
    std::uint16_t u;
    std::memcpy(&u, &value, 2);
    u = static_cast<std::uint16_t>((u >> 8) | (u << 8));
    std::memcpy(&value, &u, 2);
  } else if constexpr (sizeof(T) == 4) {
    std::uint32_t u;
    std::memcpy(&u, &value, 4);
    u = __builtin_bswap32(u);
    std::memcpy(&value, &u, 4);
  } else {
    std::uint64_t u;
    std::memcpy(&u, &value, 8);
    u = __builtin_bswap64(u);
    std::memcpy(&value, &u, 8);
  }
  return value;
}

// Little-endian policy: the held bytes are the host number.
template <class T>
struct TanLEV {
  static constexpr bool kBigEndian = false;
  static T ToHost(T wire) { return wire; }
  static T ToWire(T host) { return host; }
};

// Big-endian policy: the held bytes are reversed on every access.
template <class T>
struct TanBEV {
  static constexpr bool kBigEndian = true;
  static T SwapBytes(T value) { return ReverseBytes(value); }
  static T ToHost(T wire) { return SwapBytes(wire); }
  static T ToWire(T host) { return SwapBytes(host); }
};

// One number of type T held as its wire bytes under the policy BO. Held as raw
// bytes, so a byte-reversed float never passes through a floating-point register.
template <class T, template <class> class BO>
class TanVF {
 public:
  using value_type = T;
  TanVF() { std::memset(FBytes, 0, sizeof FBytes); }
  explicit TanVF(T host) { Set(host); }

  T Get() const { return BO<T>::ToHost(Wire()); }
  void Set(T host) { SetWire(BO<T>::ToWire(host)); }
  T Wire() const {
    T v;
    std::memcpy(&v, FBytes, sizeof(T));
    return v;
  }
  void SetWire(T wire) { std::memcpy(FBytes, &wire, sizeof(T)); }
  const unsigned char* Bytes() const { return FBytes; }
  void LoadBytes(const unsigned char* p) { std::memcpy(FBytes, p, sizeof(T)); }
  void StoreBytes(unsigned char* p) const { std::memcpy(p, FBytes, sizeof(T)); }

 private:
  unsigned char FBytes[sizeof(T)];
};

static_assert(sizeof(TanVF<double, TanBEV>) == 8, "a value field holds exactly its number");

}  // namespace QVN_dicom
