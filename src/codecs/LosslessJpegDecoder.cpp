/*
 * Decodes a lossless JPEG frame, coded in one scan, into packed samples of one byte or two
 * little-endian bytes. Decode has ReadHeaders collect the tables and the frame and scan fields
 * into members; DecodeScan then works row by row, with BitReader supplying bits and a row function
 * chosen by predictor and form. Two forms can be tried: the standard one, and a signed one where
 * category 16 carries 16 extra bits and predictors 5 to 7 use signed neighbours. DecodeScan starts
 * afresh from those members, so it can run twice on one stream, but only after ReadHeaders
 * succeeded.
 */
#include "codecs/LosslessJpegDecoder.h"

#include <bit>
#include <cstring>
#include <utility>

#if defined(__GNUC__) || defined(__clang__)
#define LJ_INLINE inline __attribute__((always_inline))
#define LJ_NOINLINE __attribute__((noinline))
// The double negation turns any true value into 1, the value the built-in is told to expect.
#define LJ_LIKELY(x) __builtin_expect(!!(x), 1)
#else
#define LJ_INLINE inline
#define LJ_NOINLINE
#define LJ_LIKELY(x) (x)
#endif

namespace codecs {
namespace {

using Table = LosslessJpegHuffmanDecodeTable;
constexpr int kFastBits = Table::kFastBits;

// Markers that end the search for tables: frames (SOFn, JPG), SOI, EOI, SOS.
bool IsStopMarker(int code) {
  // C4 and CC are left out, so ProcessMarkers reads or skips them as segments. C8 does stop the
  // search; ReadHeaders reads no frame from it and answers kMismatch.
  return (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC) || code == 0xD8 || code == 0xD9 ||
         code == 0xDA;
}

// Bits of the entropy-coded segment, most significant first, left-aligned in
// a 64-bit accumulator. Stuffed FF 00 pairs yield FF. At a marker or at the end
// of the input the reader feeds zero bits and counts them in padBits, so a
// decode that used bits the stream does not hold can be told afterwards
// (bits < padBits).
struct BitReader {
  std::uint64_t acc = 0;
  int bits = 0;
  // Counted within one restart interval, as ReadRestartMarker clears it; bits - padBits is the
  // number of real bits still unread.
  int padBits = 0;
  const std::uint8_t* pos = nullptr;
  const std::uint8_t* end = nullptr;

  // Makes at least 32 bits available.
  LJ_INLINE void Fill() {
    // 32 bits cover the longest difference, a 16-bit code with 16 extra bits, so one fill per
    // sample is enough.
    if (bits < 32) Refill();
  }

  LJ_INLINE void Refill() {
    if (LJ_LIKELY(end - pos >= 8)) {
      std::uint64_t w;
      std::memcpy(&w, pos, 8);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
      // No FF among the next eight bytes: take whole bytes at once.
      const std::uint64_t x = ~w;
      // Complementing turns an FF byte into zero, and the expression is nonzero exactly when x has
      // a zero byte.
      if (((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) == 0) {
        // As many whole bytes as fit: with 20 bits held k is 5, the bytes go in below those 20 and
        // bits becomes 60. With fewer than 32 bits held k is 4 to 7, so neither shift reaches 64.
        const int k = (63 - bits) >> 3;
        acc |= (w >> (64 - 8 * k)) << (64 - 8 * k - bits);
        pos += k;
        bits += 8 * k;
        return;
      }
    }
    RefillSlow();
  }

  LJ_NOINLINE void RefillSlow() {
    // Fills to at least 57 bits. pos stays on a marker, or on a lone FF at the end, so later calls
    // feed zeros too and ReadRestartMarker can start its search from there.
    while (bits <= 56) {
      std::uint32_t c = 0;
      if (pos < end && (*pos != 0xFF || (end - pos >= 2 && pos[1] == 0x00))) {
        c = *pos;
        pos += c == 0xFF ? 2 : 1;
      } else {
        padBits += 8;
      }
      acc |= static_cast<std::uint64_t>(c) << (56 - bits);
      bits += 8;
    }
  }

  LJ_INLINE std::uint32_t Take(int n) {
    // n = 0 would shift by 64, which is undefined; DecodeLongCode therefore returns before this
    // for category 0.
    const auto v = static_cast<std::uint32_t>(acc >> (64 - n));
    acc <<= n;
    bits -= n;
    return v;
  }
};

LJ_INLINE int Extend(std::uint32_t v, int category) {
  const int value = static_cast<int>(v);
  // A clear top bit marks a negative difference. For category 3, v = 5 stays 5, while v = 2 has 1
  // - 8 added and becomes -5.
  const int positive = (value >> (category - 1)) & 1;
  return value + ((positive - 1) & (1 - (1 << category)));
}

// Codes longer than the lookup, and invalid codes (which set `bad`).
template <bool SignedForm>
LJ_NOINLINE int DecodeLongCode(BitReader& br, const Table& t, bool& bad) {
  const std::uint32_t entry = t.fast[br.acc >> (64 - kFastBits)];
  if (entry & Table::kInvalid) {
    bad = true;
    return 0;
  }
  // Adds one bit at a time until the code is no larger than the largest code of its length. The
  // length test comes first, so maxCode is not read beyond 16.
  int length = kFastBits + 1;
  auto code = static_cast<std::int32_t>(br.acc >> (64 - length));
  while (length <= 16 && code > t.maxCode[length]) {
    ++length;
    code = static_cast<std::int32_t>(br.acc >> (64 - length));
  }
  if (length > 16) {
    bad = true;
    return 0;
  }
  // valueOffset turns the code into its place among the symbols; the range test keeps a malformed
  // table from reading past them.
  const int index = code + t.valueOffset[length];
  if (index < 0 || index >= t.symbolCount || t.symbols[index] > 16) {
    bad = true;
    return 0;
  }
  const int category = t.symbols[index];
  br.Take(length);
  if (category == 0) return 0;
  // The standard form codes 32768 with no extra bits. The 16 raw bits of the signed form need no
  // sign extension, since the sum is cut to 16 bits.
  if (category == 16) return SignedForm ? static_cast<int>(br.Take(16)) : 32768;
  return Extend(br.Take(category), category);
}

// One difference. The result is added to the prediction modulo 2^16.
template <bool SignedForm>
LJ_INLINE int DecodeDifference(BitReader& br, const Table& t, bool& bad) {
  br.Fill();
  const std::uint32_t entry = t.fast[br.acc >> (64 - kFastBits)];
  // The low byte is the number of bits to drop; 0 means the lookup could not settle the code,
  // which goes to DecodeLongCode.
  const int n = static_cast<int>(entry & 0xFF);
  if (LJ_LIKELY(entry & Table::kComplete)) {
    br.acc <<= n;
    br.bits -= n;
    // A complete entry has the difference in its upper half, and n covers code and extra bits
    // together. The signed shift keeps the sign: FFFB there gives -5.
    return static_cast<std::int32_t>(entry) >> 16;
  }
  if (n != 0) {
    br.acc <<= n;
    br.bits -= n;
    // Here n covers the code alone; bits 8 to 12 give the category, whose extra bits are still in
    // the stream.
    const int category = static_cast<int>(entry >> 8) & 0x1F;
    if (SignedForm && category == 16) return static_cast<int>(br.Take(16));
    return Extend(br.Take(category), category);
  }
  return DecodeLongCode<SignedForm>(br, t, bad);
}

// Predictor selection values 1-7; 0 (and values above 7) predict 0. Kinds 15-17
// are 5-7 with the neighbours read as signed 16-bit numbers (the signed form).
template <int Kind>
LJ_INLINE int Predict(int a, int b, int c) {
  // a is the left neighbour, b the one above, c the one above left. With a = 100, b = 104, c =
  // 101, kind 5 gives 100 + (3 >> 1) = 101.
  if constexpr (Kind == 1) return a;
  if constexpr (Kind == 2) return b;
  if constexpr (Kind == 3) return c;
  if constexpr (Kind == 4) return a + b - c;
  if constexpr (Kind == 5) return a + ((b - c) >> 1);
  if constexpr (Kind == 6) return b + ((a - c) >> 1);
  if constexpr (Kind == 7) return (a + b) >> 1;
  if constexpr (Kind >= 15) {
    // The sign matters once a value is halved: for a = 65535 and b = 1 kind 7 predicts 32768, but
    // kind 17 reads a as -1 and predicts 0.
    const int sa = static_cast<std::int16_t>(a);
    const int sb = static_cast<std::int16_t>(b);
    const int sc = static_cast<std::int16_t>(c);
    if constexpr (Kind == 15) return sa + ((sb - sc) >> 1);
    if constexpr (Kind == 16) return sb + ((sa - sc) >> 1);
    if constexpr (Kind == 17) return (sa + sb) >> 1;
  }
  return 0;
}

using RowDecoder = void (*)(BitReader&, const Table* const*, int, std::uint16_t*, const std::uint16_t*, int, int,
                            bool&);

// First row of the scan or of a restart interval: each sample predicted from
// its left neighbour, the first from `initial`.
template <bool SignedForm>
void DecodeFirstRowSingle(BitReader& in, const Table* const* tables, int, std::uint16_t* cur, const std::uint16_t*,
                          int width, int initial, bool& bad) {
  // Works on a copy of the reader, which must be stored back after the loop so that the next row
  // goes on at the right bit.
  BitReader br = in;
  const Table& t = *tables[0];
  bool failed = false;
  int a = initial;
  for (int x = 0; x < width; ++x) {
    // The mask wraps the sample before it serves as the next prediction: 65535 plus a difference
    // of 2 gives 1.
    a = (a + DecodeDifference<SignedForm>(br, t, failed)) & 0xFFFF;
    cur[x] = static_cast<std::uint16_t>(a);
  }
  in = br;
  bad |= failed;
}

template <int Kind, bool SignedForm>
void DecodeRowSingle(BitReader& in, const Table* const* tables, int, std::uint16_t* cur, const std::uint16_t* prev,
                     int width, int, bool& bad) {
  BitReader br = in;
  const Table& t = *tables[0];
  bool failed = false;
  // The first sample of a later row is predicted from the one above it, whatever Kind is; prev[0]
  // then serves as the upper left neighbour of x = 1.
  int c = prev[0];
  int a = (c + DecodeDifference<SignedForm>(br, t, failed)) & 0xFFFF;
  cur[0] = static_cast<std::uint16_t>(a);
  for (int x = 1; x < width; ++x) {
    const int b = prev[x];
    a = (Predict<Kind>(a, b, c) + DecodeDifference<SignedForm>(br, t, failed)) & 0xFFFF;
    cur[x] = static_cast<std::uint16_t>(a);
    // The sample above this one is the upper left neighbour of the next, which saves a second read
    // of prev.
    c = b;
  }
  in = br;
  bad |= failed;
}

template <bool SignedForm>
void DecodeFirstRowMulti(BitReader& in, const Table* const* tables, int ns, std::uint16_t* cur, const std::uint16_t*,
                         int width, int initial, bool& bad) {
  BitReader br = in;
  bool failed = false;
  // Components are interleaved sample by sample, each with its own table, and each starts from
  // `initial`.
  for (int k = 0; k < ns; ++k) cur[k] = static_cast<std::uint16_t>(initial + DecodeDifference<SignedForm>(br, *tables[k], failed));
  for (int x = 1; x < width; ++x) {
    std::uint16_t* p = cur + x * ns;
    // The left neighbour of the same component lies ns samples back; the cast does the wrap to 16
    // bits.
    for (int k = 0; k < ns; ++k) p[k] = static_cast<std::uint16_t>(p[k - ns] + DecodeDifference<SignedForm>(br, *tables[k], failed));
  }
  in = br;
  bad |= failed;
}

template <int Kind, bool SignedForm>
void DecodeRowMulti(BitReader& in, const Table* const* tables, int ns, std::uint16_t* cur, const std::uint16_t* prev,
                    int width, int, bool& bad) {
  BitReader br = in;
  bool failed = false;
  // As in DecodeRowSingle, the first column takes its prediction from the row above for every
  // Kind.
  for (int k = 0; k < ns; ++k) cur[k] = static_cast<std::uint16_t>(prev[k] + DecodeDifference<SignedForm>(br, *tables[k], failed));
  for (int x = 1; x < width; ++x) {
    std::uint16_t* p = cur + x * ns;
    const std::uint16_t* q = prev + x * ns;
    for (int k = 0; k < ns; ++k) {
      // With three components, the green sample at p[1] looks at p[-2], q[1] and q[-2], so
      // components do not mix.
      const int prediction = Predict<Kind>(p[k - ns], q[k], q[k - ns]);
      p[k] = static_cast<std::uint16_t>(prediction + DecodeDifference<SignedForm>(br, *tables[k], failed));
    }
  }
  in = br;
  bad |= failed;
}

// DecodeScan passes `kind` already raised by 10 for signed 5 to 7; anything not listed predicts 0
// after the first column.
template <bool SignedForm>
RowDecoder PickRowDecoder(int kind, bool single) {
  switch (kind) {
    case 1: return single ? DecodeRowSingle<1, SignedForm> : DecodeRowMulti<1, SignedForm>;
    case 2: return single ? DecodeRowSingle<2, SignedForm> : DecodeRowMulti<2, SignedForm>;
    case 3: return single ? DecodeRowSingle<3, SignedForm> : DecodeRowMulti<3, SignedForm>;
    case 4: return single ? DecodeRowSingle<4, SignedForm> : DecodeRowMulti<4, SignedForm>;
    case 5: return single ? DecodeRowSingle<5, SignedForm> : DecodeRowMulti<5, SignedForm>;
    case 6: return single ? DecodeRowSingle<6, SignedForm> : DecodeRowMulti<6, SignedForm>;
    case 7: return single ? DecodeRowSingle<7, SignedForm> : DecodeRowMulti<7, SignedForm>;
    case 15: return single ? DecodeRowSingle<15, SignedForm> : DecodeRowMulti<15, SignedForm>;
    case 16: return single ? DecodeRowSingle<16, SignedForm> : DecodeRowMulti<16, SignedForm>;
    case 17: return single ? DecodeRowSingle<17, SignedForm> : DecodeRowMulti<17, SignedForm>;
    default: return single ? DecodeRowSingle<0, SignedForm> : DecodeRowMulti<0, SignedForm>;
  }
}

// Finds the restart marker that ends an interval; false when the input ends
// first or the marker is not the expected RSTn.
bool ReadRestartMarker(BitReader& br, int& expected) {
  // Drops the filler bits that complete the last byte of the interval, along with any zero
  // padding. pos has not gone past the marker, because both refills stop before one.
  br.acc = 0;
  br.bits = 0;
  br.padBits = 0;
  const std::uint8_t* p = br.pos;
  int code = 0;
  while (true) {
    while (p < br.end && *p != 0xFF) ++p;
    while (p < br.end && *p == 0xFF) ++p;
    if (p >= br.end) return false;
    code = *p++;
    if (code != 0x00) break;
  }
  // Markers count from D0 to D7 and start over: after D7 was matched, expected goes from 7 to 0.
  if (code != 0xD0 + expected) return false;
  expected = (expected + 1) & 7;
  br.pos = p;
  return true;
}

// `shift` undoes the point transform. A two-byte sample goes out low byte first on any machine:
// 0x0ABC with shift 2 becomes 0x2AF0, written as F0 2A.
void WriteRow(const std::uint16_t* row, std::size_t count, int shift, int bytesPerSample, std::uint8_t* dst) {
  if (bytesPerSample == 2) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto v = static_cast<std::uint16_t>(row[i] << shift);
      dst[2 * i] = static_cast<std::uint8_t>(v);
      dst[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) dst[i] = static_cast<std::uint8_t>(row[i] << shift);
  }
}

}  // namespace

// Reads big-endian numbers from the stream; every read is checked against the end.
class LosslessJpegDecoder::ByteCursor {
 public:
  ByteCursor(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {}

  bool Byte(int& value) {
    if (pos_ >= size_) return false;
    value = data_[pos_++];
    return true;
  }
  bool Word(int& value) {
    // The position is compared first so that the subtraction cannot wrap; a failed read leaves the
    // cursor where it was.
    if (pos_ >= size_ || size_ - pos_ < 2) return false;
    value = data_[pos_] << 8 | data_[pos_ + 1];
    pos_ += 2;
    return true;
  }
  bool Skip(std::size_t n) {
    if (pos_ > size_ || n > size_ - pos_) return false;
    pos_ += n;
    return true;
  }
  std::size_t Position() const { return pos_; }

  // Finds the next marker: skips bytes up to an FF, fill bytes FF, and stuffed
  // FF 00 pairs. False at the end of the input.
  bool NextMarker(int& code) {
    int b = 0;
    while (true) {
      do {
        if (!Byte(b)) return false;
      } while (b != 0xFF);
      do {
        if (!Byte(b)) return false;
      } while (b == 0xFF);
      if (b != 0x00) {
        code = b;
        return true;
      }
    }
  }

  // Skips a marker segment by its length field.
  bool SkipSegment() {
    int length = 0;
    if (!Word(length)) return false;
    // A length of 2 or less has no content to skip, and the marker search simply goes on from
    // here.
    return length <= 2 || Skip(static_cast<std::size_t>(length - 2));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_;
};

LosslessJpegDecoder::Result LosslessJpegDecoder::Decode(const std::uint8_t* stream, std::size_t streamSize, int columns,
                                                        int rows, int components, int bytesPerSample,
                                                        std::uint8_t* out, std::size_t outSize) {
  // Four components is the most the per-component arrays hold.
  if (stream == nullptr || out == nullptr || columns <= 0 || rows <= 0 || components < 1 || components > 4 ||
      (bytesPerSample != 1 && bytesPerSample != 2))
    return Result::kFailed;
  // Counted in 64 bits, as 65535 x 65535 samples alone nearly fill 32. Larger dimensions cannot
  // equal the 16-bit fields of the header, so ReadHeaders turns them down before anything is
  // written.
  const std::uint64_t needed = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows) *
                               static_cast<std::uint64_t>(components) * static_cast<std::uint64_t>(bytesPerSample);
  if (outSize < needed) return Result::kFailed;
  bytesPerSample_ = bytesPerSample;

  const Result headers = ReadHeaders(stream, streamSize, columns, rows, components);
  if (headers != Result::kDecoded) return headers;

  switch (DecodeScan(Form::kStandard, out)) {
    case ScanResult::kClean:
      return Result::kDecoded;
    case ScanResult::kTrailingData: {
      // Complete, but with entropy-coded data left over: a stream in the old
      // form reads exactly to its end; keep the standard result otherwise.
      std::vector<std::uint8_t> other(static_cast<std::size_t>(needed));
      // The trial has its own buffer, so a signed reading that fails or also leaves data over does
      // not disturb the samples in `out`.
      if (DecodeScan(Form::kSigned, other.data()) == ScanResult::kClean) std::memcpy(out, other.data(), other.size());
      return Result::kDecoded;
    }
    case ScanResult::kFailed:
      break;
  }
  // The failed attempt may have left rows in `out`; this one writes again from the first row. Data
  // left over is accepted here, and after kFailed the content of `out` is not to be used.
  return DecodeScan(Form::kSigned, out) == ScanResult::kFailed ? Result::kFailed : Result::kDecoded;
}

// Reads the segments between markers (tables, restart interval, others
// skipped) up to a frame, scan or image marker, whose code it returns.
bool LosslessJpegDecoder::ProcessMarkers(ByteCursor& in, int& code) {
  while (true) {
    if (!in.NextMarker(code)) return false;
    // TEM and RSTn have no length field, so they must not reach SkipSegment.
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xDB) return false;  // quantisation tables: a DCT stream
    // The cursor is left just after the marker, with the segment's length still to be read by
    // ReadHeaders.
    if (IsStopMarker(code)) return true;
    if (code == 0xC4) {
      if (!ReadHuffmanTables(in)) return false;
    } else if (code == 0xDD) {
      int length = 0;
      int interval = 0;
      // The length is 4: its own two bytes and the two of the interval. An interval of 0 turns
      // restarts off.
      if (!in.Word(length) || length != 4 || !in.Word(interval)) return false;
      restartInterval_ = interval;
    } else if (!in.SkipSegment()) {
      return false;
    }
  }
}

// A DHT segment: one or more tables, each wholly inside the segment.
bool LosslessJpegDecoder::ReadHuffmanTables(ByteCursor& in) {
  int length = 0;
  if (!in.Word(length)) return false;
  // The length field counts itself, hence the 2; what remains is table data.
  int remaining = length - 2;
  while (remaining > 0) {
    int tableId = 0;
    if (!in.Byte(tableId)) return false;
    LosslessJpegHuffmanSpec spec;
    int total = 0;
    for (int l = 1; l <= 16; ++l) {
      int count = 0;
      if (!in.Byte(count)) return false;
      spec.counts[l] = static_cast<std::uint8_t>(count);
      total += count;
    }
    // Class 0 (lossless) and numbers 0 to 3 only.
    if (total > 256 || 17 + total > remaining || tableId > 3) return false;
    // total has been checked against 256 and the rest of the segment, so the symbols fit their
    // array and stay inside this segment.
    for (int k = 0; k < total; ++k) {
      int symbol = 0;
      if (!in.Byte(symbol)) return false;
      spec.symbols[k] = static_cast<std::uint8_t>(symbol);
    }
    spec.symbolCount = total;
    // A later table with the same number replaces the earlier one.
    specs_[tableId] = spec;
    specDefined_[tableId] = true;
    // One byte of number, 16 counts and the symbols: a table of 12 symbols takes 29 bytes.
    remaining -= 17 + total;
  }
  return true;
}

LosslessJpegDecoder::Result LosslessJpegDecoder::ReadHeaders(const std::uint8_t* stream, std::size_t size, int columns,
                                                             int rows, int components) {
  stream_ = stream;
  streamSize_ = size;
  // Clears what an earlier stream left. The zero width also makes a frame of a type not read below
  // end as kMismatch, since Decode demands positive columns.
  precision_ = width_ = height_ = frameComponentCount_ = 0;
  scanCount_ = predictor_ = pointTransform_ = restartInterval_ = 0;
  specDefined_.fill(false);

  if (size < 2 || stream[0] != 0xFF || stream[1] != 0xD8) return Result::kFailed;
  ByteCursor in(stream, size, 2);

  int code = 0;
  if (!ProcessMarkers(in, code)) return Result::kFailed;
  if (code == 0xC0 || code == 0xC1 || code == 0xC3) {
    int length = 0, count = 0;
    if (!in.Word(length) || !in.Byte(precision_) || !in.Word(height_) || !in.Word(width_) || !in.Byte(count))
      return Result::kFailed;
    if (width_ <= 0 || height_ <= 0 || count <= 0 || precision_ < 2 || precision_ > 16 || length != 8 + 3 * count)
      return Result::kFailed;
    // Up to 255 components are read through but four at most stored; a larger count then fails the
    // comparison with `components`, so later loops stay within the array.
    frameComponentCount_ = count;
    for (int k = 0; k < count; ++k) {
      int id = 0, sampling = 0, quantTable = 0;
      if (!in.Byte(id) || !in.Byte(sampling) || !in.Byte(quantTable)) return Result::kFailed;
      if (k < 4) frameComponents_[k] = FrameComponent{id, sampling};
    }
  }
  if (width_ != columns || height_ != rows || frameComponentCount_ != components) return Result::kMismatch;

  if (!ProcessMarkers(in, code)) return Result::kFailed;
  if (code != 0xDA) return Result::kMismatch;

  int length = 0;
  if (!in.Word(length) || !in.Byte(scanCount_)) return Result::kFailed;
  // Two bytes of length, one of count, two per component and three closing bytes: 12 for three
  // components.
  if (scanCount_ < 1 || scanCount_ > 4 || length != 6 + 2 * scanCount_) return Result::kFailed;
  std::array<bool, 4> used{};
  for (int k = 0; k < scanCount_; ++k) {
    int id = 0, tables = 0;
    if (!in.Byte(id) || !in.Byte(tables)) return Result::kFailed;
    int match = -1;
    for (int i = 0; i < frameComponentCount_ && match < 0; ++i)
      if (frameComponents_[i].id == id) match = i;
    // Each frame component once: the scan must cover exactly the frame.
    if (match < 0 || used[match]) return Result::kFailed;
    used[match] = true;
    // The upper four bits choose the table for the differences; the range is checked further down,
    // once the header is read.
    scanTable_[k] = tables >> 4;
  }
  int spectralEnd = 0, approximation = 0;
  if (!in.Byte(predictor_) || !in.Byte(spectralEnd) || !in.Byte(approximation)) return Result::kFailed;
  pointTransform_ = approximation & 0x0F;
  // Remembered as a position so that DecodeScan can start over from it for the second form.
  entropyStart_ = in.Position();

  // The components of the scan are distinct and all belong to the frame, so equal counts mean that
  // none is left out.
  if (scanCount_ != frameComponentCount_) return Result::kFailed;
  for (int i = 0; i < frameComponentCount_; ++i)
    if (frameComponents_[i].sampling != 0x11) return Result::kFailed;
  // Keeps the exponent of DecodeScan's starting prediction, precision - transform - 1, from going
  // negative.
  if (pointTransform_ >= precision_) return Result::kFailed;
  for (int k = 0; k < scanCount_; ++k)
    if (scanTable_[k] > 3 || !specDefined_[scanTable_[k]]) return Result::kFailed;
  // Restart intervals are counted in samples (MCUs) and must cover whole rows.
  if (restartInterval_ > 0 && restartInterval_ % width_ != 0) return Result::kFailed;
  return Result::kDecoded;
}

LosslessJpegDecoder::ScanResult LosslessJpegDecoder::DecodeScan(Form form, std::uint8_t* out) {
  const bool signedForm = form == Form::kSigned;
  // The tables must be built for the same form as the row functions, or they would disagree on the
  // bits that follow category 16.
  const int category16Bits = signedForm ? 16 : 0;

  // Decoding tables for the table numbers the scan uses.
  tableSlot_.fill(-1);
  // Components sharing a table number share a slot: numbers 0, 2, 0 give slots 0, 1, 0, and two
  // tables are built.
  int slots = 0;
  for (int k = 0; k < scanCount_; ++k)
    if (tableSlot_[scanTable_[k]] < 0) tableSlot_[scanTable_[k]] = slots++;
  tables_.resize(static_cast<std::size_t>(slots));
  for (int t = 0; t < 4; ++t)
    if (tableSlot_[t] >= 0 && !tables_[tableSlot_[t]].Build(specs_[t], category16Bits)) return ScanResult::kFailed;
  std::array<const Table*, 4> tables{};
  // These pointers go into tables_, so it must keep its size until the rows are done.
  for (int k = 0; k < scanCount_; ++k) tables[k] = &tables_[tableSlot_[scanTable_[k]]];

  const int ns = scanCount_;
  const std::size_t rowSamples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(ns);
  // Two rows are enough, as a prediction looks no further back than the row above.
  rowBuffer_.assign(2 * rowSamples, 0);
  std::uint16_t* cur = rowBuffer_.data();
  std::uint16_t* prev = cur + rowSamples;

  int kind = predictor_ >= 1 && predictor_ <= 7 ? predictor_ : 0;
  // Only 5 to 7 halve a value; for 1 to 4 signed and unsigned neighbours give the same result
  // modulo 2^16, so they need no kind of their own.
  if (signedForm && kind >= 5) kind += 10;
  const bool single = ns == 1;
  const RowDecoder firstRow = single ? (signedForm ? DecodeFirstRowSingle<true> : DecodeFirstRowSingle<false>)
                                     : (signedForm ? DecodeFirstRowMulti<true> : DecodeFirstRowMulti<false>);
  const RowDecoder otherRow = signedForm ? PickRowDecoder<true>(kind, single) : PickRowDecoder<false>(kind, single);

  BitReader br;
  br.pos = stream_ + entropyStart_;
  br.end = stream_ + streamSize_;
  // The middle of the sample range after the point transform: 12 bits give 2048, and with a
  // transform of 2 they give 512.
  const int initial = 1 << (precision_ - pointTransform_ - 1);
  // Exact, because ReadHeaders demands whole rows: a width of 512 and an interval of 1024 restart
  // every 2 rows. Without an interval it is 0.
  const int restartRows = restartInterval_ / width_;
  int nextRestart = 0;
  bool bad = false;
  const std::size_t rowBytes = rowSamples * static_cast<std::size_t>(bytesPerSample_);

  for (int r = 0; r < height_; ++r) {
    bool first = r == 0;
    if (restartRows > 0 && r > 0 && r % restartRows == 0) {
      if (br.bits < br.padBits || !ReadRestartMarker(br, nextRestart)) return ScanResult::kFailed;
      // After a restart the prediction begins again from `initial`, without looking at the row
      // above.
      first = true;
    }
    (first ? firstRow : otherRow)(br, tables.data(), ns, cur, prev, width_, initial, bad);
    // A bad code, or bits used past the end of the entropy-coded data.
    if (bad || br.bits < br.padBits) return ScanResult::kFailed;
    WriteRow(cur, rowSamples, pointTransform_, bytesPerSample_, out + static_cast<std::size_t>(r) * rowBytes);
    // The finished row becomes the one above; the older buffer is overwritten next.
    std::swap(cur, prev);
  }

  // More than the final partial byte left before the next marker?
  if (br.bits - br.padBits >= 8) return ScanResult::kTrailingData;
  // Input that does not stand at a marker still holds coded data, be it a plain byte or a stuffed
  // FF 00.
  if (br.pos < br.end && (br.pos[0] != 0xFF || (br.end - br.pos >= 2 && br.pos[1] == 0x00)))
    return ScanResult::kTrailingData;
  return ScanResult::kClean;
}

}  // namespace codecs
