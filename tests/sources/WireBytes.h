// Message bodies written byte by byte for the tests, straight from the wire
// layout (1-byte text length, 4-byte little-endian buffer length, words and
// longs little-endian), without the product's coder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

struct Bytes {
  std::vector<std::uint8_t> data;

  Bytes& Byte(std::uint8_t v) { data.push_back(v); return *this; }
  Bytes& Word(std::uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
  Bytes& Long(std::uint32_t v) { return Word(v & 0xFFFF).Word(v >> 16); }
  Bytes& Raw(std::string_view s) { data.insert(data.end(), s.begin(), s.end()); return *this; }
  Bytes& Raw(const std::vector<std::uint8_t>& s) { data.insert(data.end(), s.begin(), s.end()); return *this; }
  Bytes& S(std::string_view s) { return Byte(static_cast<std::uint8_t>(s.size())).Raw(s); }
  Bytes& B(const std::vector<std::uint8_t>& s) { return Long(static_cast<std::uint32_t>(s.size())).Raw(s); }
  Bytes& Texts(int n, std::string_view s = "") { for (int i = 0; i < n; ++i) S(s); return *this; }
};

// A return block: request id, port, address 127.0.0.1.
inline std::vector<std::uint8_t> Block(std::uint32_t id, std::uint16_t port = 0x0A04) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id >> 16),
          static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(port >> 8),
          127, 0, 0, 1};
}

// The bytes as lower-case hexadecimal text, as the fake archive prints them.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace wire
