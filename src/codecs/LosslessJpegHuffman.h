// Huffman tables of the lossless JPEG codec: the table as a DHT segment carries
// it, the encoder's code lookup, the decoder's lookup tables, and the
// construction of an optimal table from symbol counts.
//
// The symbols are difference categories 0 to 16. A category s from 1 to 15 is
// followed by s additional bits; category 16 stands for the difference 32768.
#pragma once

#include <array>
#include <cstdint>

namespace codecs {

inline constexpr int kLosslessCategories = 17;  // categories 0..16

// Code counts per length and symbols in code order, as in a DHT segment.
struct LosslessJpegHuffmanSpec {
  std::array<std::uint8_t, 17> counts{};  // counts[l] = codes of length l (1..16); counts[0] = 0
  std::array<std::uint8_t, 256> symbols{};
  int symbolCount = 0;

  // The canonical code of each symbol entry (sizes[k], codes[k] for k <
  // symbolCount). False when the counts do not form a prefix code (a length
  // holds more codes than it can).
  bool GenerateCodes(std::array<std::uint8_t, 256>& sizes, std::array<std::uint16_t, 256>& codes) const;
};

// Code and code length of each category, for writing.
struct LosslessJpegHuffmanEncodeTable {
  std::array<std::uint16_t, kLosslessCategories> code{};
  std::array<std::uint8_t, kLosslessCategories> size{};  // 0: category has no code

  bool Build(const LosslessJpegHuffmanSpec& spec);
};

// Decoding tables. A lookup on the next kFastBits bits resolves every code of
// up to kFastBits bits; when the code and its additional bits together fit, the
// entry holds the finished difference.
struct LosslessJpegHuffmanDecodeTable {
  static constexpr int kFastBits = 12;

  // Entry layout: bits 0-7 the number of bits to consume (0: look further);
  // bit 15 set: bits 16-31 hold the difference as a signed 16-bit number;
  // otherwise bits 8-12 hold the category whose additional bits follow.
  // Bit 14 set marks a short code whose symbol is no category.
  static constexpr std::uint32_t kComplete = 0x8000;
  static constexpr std::uint32_t kInvalid = 0x4000;

  std::array<std::uint32_t, 1u << kFastBits> fast{};
  std::array<std::int32_t, 18> maxCode{};      // last code of each length, -1 when none
  std::array<std::int32_t, 17> valueOffset{};  // symbol index = code + valueOffset[length]
  std::array<std::uint8_t, 256> symbols{};
  int symbolCount = 0;

  // `category16Bits` is the number of additional bits after category 16: 0 in
  // standard streams, 16 in the signed form. False for a table that is no prefix code.
  bool Build(const LosslessJpegHuffmanSpec& spec, int category16Bits);
};

// Builds the optimal table for the given category counts (code lengths limited
// to 16, no code of all one-bits). Categories with a zero count get no code.
// False only when the construction fails.
bool BuildOptimalHuffmanSpec(const std::array<std::int64_t, kLosslessCategories>& counts,
                             LosslessJpegHuffmanSpec& spec);

}  // namespace codecs
