// Explicit VR big endian element factory: reading wire-order elements, converting
// to and from the little-endian syntaxes, building new elements, native Pixel
// Data, and agreement with DCMTK on real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanIOD.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"

using namespace QVN_dicom;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Owned = std::unique_ptr<iDDE>;
using BigEndian = TanExplicitDDEFactory<TanBEV>;
using LittleEndian = TanExplicitDDEFactory<TanLEV>;

Owned Read(iDDEFactory& f, const Bytes& b) { return Owned(f.ReadElement(b.data(), b.data() + b.size())); }

Bytes Encode(const iDDE& e) {
  Bytes out(e.TotalSize());
  e.Write(out.data());
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

Bytes Be16(std::uint16_t v) { return {std::uint8_t(v >> 8), std::uint8_t(v)}; }
Bytes Be32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes Le16(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

bool LongHeader(const char* vr) {
  static const char* kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO",
                                 "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
  for (const char* s : kShort)
    if (vr[0] == s[0] && vr[1] == s[1]) return false;
  return true;
}

// One explicit VR element; the header takes the value's length unless
// `length` is given. Numbers inside the value are the caller's.
Bytes Element(bool bigEndian, std::uint16_t g, std::uint16_t e, const char* vr, const Bytes& value,
              std::optional<std::uint32_t> length = std::nullopt) {
  const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(value.size()));
  auto u16 = bigEndian ? Be16 : Le16;
  auto u32 = bigEndian ? Be32 : Le32;
  const Bytes letters = {std::uint8_t(vr[0]), std::uint8_t(vr[1])};
  if (LongHeader(vr)) return Cat({u16(g), u16(e), letters, {0, 0}, u32(n), value});
  return Cat({u16(g), u16(e), letters, u16(static_cast<std::uint16_t>(n)), value});
}
Bytes BE(std::uint16_t g, std::uint16_t e, const char* vr, const Bytes& value,
         std::optional<std::uint32_t> length = std::nullopt) {
  return Element(true, g, e, vr, value, length);
}
Bytes LE(std::uint16_t g, std::uint16_t e, const char* vr, const Bytes& value,
         std::optional<std::uint32_t> length = std::nullopt) {
  return Element(false, g, e, vr, value, length);
}

// Item and delimiter headers: (FFFE,element) and a 32-bit length.
Bytes BeItem(std::uint16_t element, std::uint32_t length) { return Cat({Be16(0xFFFE), Be16(element), Be32(length)}); }
Bytes LeItem(std::uint16_t element, std::uint32_t length) { return Cat({Le16(0xFFFE), Le16(element), Le32(length)}); }
constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

// The words of a word array of either byte order, as host numbers.
std::vector<std::uint32_t> Words(const iDDE& e) {
  std::vector<std::uint32_t> out;
  auto take = [&](const auto* w) {
    for (unsigned i = 0; i < w->Count(); ++i) out.push_back(w->At(i));
  };
  if (const auto* w = e.Cast<TanOWArrayBE>()) take(w);
  else if (const auto* w = e.Cast<TanOWArrayLE>()) take(w);
  else if (const auto* w = e.Cast<TanOFArrayBE>()) take(w);
  else if (const auto* w = e.Cast<TanOFArrayLE>()) take(w);
  return out;
}

template <class V>
bool Holds(const iDDE& e) {
  return e.Cast<V>() != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading single elements

TEST(BigEndianDDEFactoryRead, ElementsKeepTheirWireBytesAndReadInHostOrder) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* vr;
    std::uint32_t headerSize;
    std::uint32_t length;
    bool (*holds)(const iDDE&);
    std::string text;                  // GetText, when not empty
    std::vector<std::uint32_t> words;  // word-array values, when not empty
    Bytes written;                     // when it differs from the bytes read
  };
  const Case cases[] = {
      {"US", {0x00, 0x28, 0x00, 0x10, 0x55, 0x53, 0x00, 0x02, 0x02, 0x00}, "US", 8, 2,
       Holds<TanCVSingle<std::uint16_t, TanBEV>>, "512", {}, {}},
      {"US of odd length keeps its last byte", {0x00, 0x28, 0x00, 0x10, 0x55, 0x53, 0x00, 0x03, 0x02, 0x00, 0x07},
       "US", 8, 3, Holds<TanCVSingle<std::uint16_t, TanBEV>>, "512", {}, {}},
      {"SS", BE(0x0028, 0x0106, "SS", {0xFF, 0xFE}), "SS", 8, 2, Holds<TanCVSingle<std::int16_t, TanBEV>>, "-2", {},
       {}},
      {"UL two values", BE(0x0018, 0x9219, "UL", Cat({Be32(65536), Be32(2)})), "UL", 8, 8,
       Holds<TanCVSingle<std::uint32_t, TanBEV>>, "65536|2", {}, {}},
      {"SL", BE(0x0018, 0x6020, "SL", Be32(static_cast<std::uint32_t>(-100000))), "SL", 8, 4,
       Holds<TanCVSingle<std::int32_t, TanBEV>>, "-100000", {}, {}},
      {"FL", BE(0x0010, 0x9431, "FL", {0x3F, 0x00, 0x00, 0x00}), "FL", 8, 4, Holds<TanCVSingle<float, TanBEV>>, "0.5",
       {}, {}},
      {"FD", BE(0x0018, 0x602C, "FD", {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), "FD", 8, 8, Holds<TanCVSingle<double, TanBEV>>,
       "1.5", {}, {}},
      {"SV", BE(0x0018, 0x6001, "SV", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}), "SV", 12, 8,
       [](const iDDE& e) {
         const auto* v = e.Cast<TanCVSingle<std::int64_t, TanBEV>>();
         return v && v->Count() == 1 && v->At(0) == -2;
       },
       "", {}, {}},
      {"AT", BE(0x0028, 0x0009, "AT", {0x30, 0x04, 0x00, 0x0C}), "AT", 8, 4, Holds<TanOWArrayBE>, "",
       {0x3004, 0x000C}, {}},
      {"OB", {0x00, 0x09, 0x10, 0x10, 0x4F, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02}, "OB", 12, 2,
       Holds<TanOBArray>, "", {}, {}},
      {"OB with reserved bytes 12 34",
       {0x00, 0x09, 0x10, 0x10, 0x4F, 0x42, 0x12, 0x34, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02}, "OB", 12, 2,
       Holds<TanOBArray>, "", {}, BE(0x0009, 0x1010, "OB", {0x01, 0x02})},
      {"OW lookup table data", BE(0x0028, 0x1201, "OW", {0x12, 0x34, 0xAB, 0xCD}), "OW", 12, 4, Holds<TanOWArrayBE>,
       "", {0x1234, 0xABCD}, {}},
      {"OW Pixel Data",
       {0x7F, 0xE0, 0x00, 0x10, 0x4F, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04}, "OW", 12, 4,
       Holds<TanOWArrayBE>, "", {0x0102, 0x0304}, {}},
      {"Pixel Data as UN is read by its VR", BE(0x7FE0, 0x0010, "UN", {1, 2, 3, 4}), "UN", 12, 4, Holds<TanOBArray>,
       "", {}, {}},
      {"OW of undefined length has an empty value", BE(0x0009, 0x1010, "OW", {}, kUndefined), "OW", 12, kUndefined,
       Holds<TanOWArrayBE>, "", {}, {}},
      {"OF", BE(0x0064, 0x0009, "OF", {0x3F, 0x80, 0x00, 0x00}), "OF", 12, 4, Holds<TanOFArrayBE>, "",
       {0x3F800000}, {}},
      {"OL", BE(0x0066, 0x0040, "OL", {0x00, 0x00, 0x01, 0x02}), "OL", 12, 4, Holds<TanOFArrayBE>, "", {0x0102}, {}},
      {"PN", BE(0x0010, 0x0010, "PN", Text("DOE^JOHN")), "PN", 8, 8, Holds<TanCharArray>, "DOE^JOHN", {}, {}},
      {"LT", BE(0x0020, 0x4000, "LT", Text("abc")), "LT", 8, 3, Holds<TanTextArray>, "abc", {}, {}},
      {"UT", BE(0x0040, 0xA160, "UT", Text("long")), "UT", 12, 4, Holds<TanTextArray>, "long", {}, {}},
      {"UN", BE(0x0009, 0x1011, "UN", {9, 8, 7}), "UN", 12, 3, Holds<TanOBArray>, "", {}, {}},
      {"a VR this library does not know is UN with the long header", BE(0x0019, 0x1001, "ZX", {9, 8, 7}), "UN", 12,
       3, Holds<TanOBArray>, "", {}, BE(0x0019, 0x1001, "UN", {9, 8, 7})},
      {"empty item", {0xFF, 0xFE, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00}, "no", 8, 0, Holds<TanDDEItemValue>, "", {}, {}},
  };
  BigEndian f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned e = Read(f, c.bytes);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsValid());
    EXPECT_TRUE(c.holds(*e));
    EXPECT_EQ(e->VR(), MakeVRCode(c.vr));
    EXPECT_EQ(e->HeaderSize(), c.headerSize);
    EXPECT_EQ(e->Length(), c.length);
    const Bytes& expected = c.written.empty() ? c.bytes : c.written;
    EXPECT_EQ(e->TotalSize(), expected.size());
    EXPECT_EQ(Encode(*e), expected);
    if (!c.text.empty()) {
      EXPECT_EQ(e->GetText(), c.text);
    }
    EXPECT_EQ(Words(*e), c.words);
  }
}

// ---------------------------------------------------------------------------
// Converting between byte orders

TEST(BigEndianDDEFactoryConvert, ValuesCrossByteOrdersAndComeBackUnchanged) {
  // Each pair is the same element in both byte orders: little endian read and
  // converted gives the big-endian bytes, and the other way round.
  const struct {
    const char* name;
    Bytes little, big;
  } cases[] = {
      {"US", LE(0x0028, 0x0010, "US", {0x34, 0x12, 0x00, 0x02}), BE(0x0028, 0x0010, "US", {0x12, 0x34, 0x02, 0x00})},
      {"SS", LE(0x0028, 0x0106, "SS", {0xFE, 0xFF}), BE(0x0028, 0x0106, "SS", {0xFF, 0xFE})},
      {"UL", LE(0x0018, 0x9219, "UL", Le32(0x01020304)), BE(0x0018, 0x9219, "UL", Be32(0x01020304))},
      {"SL", LE(0x0018, 0x6020, "SL", Le32(0xFFFE7960)), BE(0x0018, 0x6020, "SL", Be32(0xFFFE7960))},
      {"FL", LE(0x0010, 0x9431, "FL", {0, 0, 0, 0x3F}), BE(0x0010, 0x9431, "FL", {0x3F, 0, 0, 0})},
      {"FD", LE(0x0018, 0x602C, "FD", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
       BE(0x0018, 0x602C, "FD", {0x3F, 0xF8, 0, 0, 0, 0, 0, 0})},
      {"FL signalling NaN keeps its bits", LE(0x0010, 0x9431, "FL", {0x01, 0x00, 0x80, 0x7F}),
       BE(0x0010, 0x9431, "FL", {0x7F, 0x80, 0x00, 0x01})},
      {"FD signalling NaN keeps its bits", LE(0x0018, 0x602C, "FD", {0x01, 0, 0, 0, 0, 0, 0xF0, 0x7F}),
       BE(0x0018, 0x602C, "FD", {0x7F, 0xF0, 0, 0, 0, 0, 0, 0x01})},
      {"SV", LE(0x0018, 0x6001, "SV", {1, 2, 3, 4, 5, 6, 7, 8}), BE(0x0018, 0x6001, "SV", {8, 7, 6, 5, 4, 3, 2, 1})},
      {"AT", LE(0x0028, 0x0009, "AT", {0x04, 0x30, 0x0C, 0x00}), BE(0x0028, 0x0009, "AT", {0x30, 0x04, 0x00, 0x0C})},
      {"OW", LE(0x0028, 0x1201, "OW", {0x34, 0x12, 0xCD, 0xAB}), BE(0x0028, 0x1201, "OW", {0x12, 0x34, 0xAB, 0xCD})},
      {"OF", LE(0x0064, 0x0009, "OF", {0, 0, 0x80, 0x3F, 1, 2, 3, 4}),
       BE(0x0064, 0x0009, "OF", {0x3F, 0x80, 0, 0, 4, 3, 2, 1})},
      {"OL", LE(0x0066, 0x0040, "OL", {1, 2, 3, 4}), BE(0x0066, 0x0040, "OL", {4, 3, 2, 1})},
      {"OD", LE(0x7FE0, 0x0009, "OD", {1, 2, 3, 4, 5, 6, 7, 8}), BE(0x7FE0, 0x0009, "OD", {8, 7, 6, 5, 4, 3, 2, 1})},
      {"LO", LE(0x0008, 0x1030, "LO", Text("ABCD")), BE(0x0008, 0x1030, "LO", Text("ABCD"))},
      {"LT", LE(0x0020, 0x4000, "LT", Text("x\\y ")), BE(0x0020, 0x4000, "LT", Text("x\\y "))},
      {"UT", LE(0x0040, 0xA160, "UT", Text("text")), BE(0x0040, 0xA160, "UT", Text("text"))},
      {"OB", LE(0x0009, 0x1010, "OB", {1, 2, 3, 4}), BE(0x0009, 0x1010, "OB", {1, 2, 3, 4})},
      {"UN", LE(0x0009, 0x1011, "UN", {1, 2, 3, 4}), BE(0x0009, 0x1011, "UN", {1, 2, 3, 4})},
      {"sequence with numbers inside",
       Cat({LE(0x0028, 0x3010, "SQ", {}, 22), LeItem(0xE000, 14), LE(0x0028, 0x3002, "US", {0, 1, 0, 0, 16, 0})}),
       Cat({BE(0x0028, 0x3010, "SQ", {}, 22), BeItem(0xE000, 14), BE(0x0028, 0x3002, "US", {1, 0, 0, 0, 0, 16})})},
  };
  BigEndian big;
  LittleEndian little;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned fromLittle = Read(little, c.little);
    Owned fromBig = Read(big, c.big);
    ASSERT_TRUE(fromLittle && fromBig);
    EXPECT_EQ(fromLittle->GetText(), fromBig->GetText());
    EXPECT_EQ(Words(*fromLittle), Words(*fromBig));

    Owned toBig(big.ConvertElement(fromLittle.get()));
    ASSERT_NE(toBig, nullptr);
    EXPECT_EQ(Encode(*toBig), c.big);
    Owned toLittle(little.ConvertElement(fromBig.get()));
    ASSERT_NE(toLittle, nullptr);
    EXPECT_EQ(Encode(*toLittle), c.little);
    Owned backToBig(big.ConvertElement(toLittle.get()));
    ASSERT_NE(backToBig, nullptr);
    EXPECT_EQ(Encode(*backToBig), c.big);
    Owned copied(big.ConvertElement(fromBig.get()));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Encode(*copied), c.big);
    // The sources are left as they were.
    EXPECT_EQ(Encode(*fromLittle), c.little);
    EXPECT_EQ(Encode(*fromBig), c.big);
  }
}

TEST(BigEndianDDEFactoryConvert, OddLengthsArePaddedAndImplicitStructuresGetDefinedLengths) {
  TanImplicitDDEFactory implicit;
  BigEndian f;
  const struct {
    const char* name;
    Bytes source;  // implicit VR little endian
    Bytes expected;
  } cases[] = {
      {"LO gains a space", Cat({Le16(0x0008), Le16(0x1030), Le32(3), Text("ABC")}),
       BE(0x0008, 0x1030, "LO", Text("ABC "))},
      {"UI gains a NUL", Cat({Le16(0x0008), Le16(0x0016), Le32(5), Text("1.2.3")}),
       BE(0x0008, 0x0016, "UI", {'1', '.', '2', '.', '3', 0})},
      {"OB gains a NUL", Cat({Le16(0x0002), Le16(0x0001), Le32(3), {1, 2, 3}}), BE(0x0002, 0x0001, "OB", {1, 2, 3, 0})},
      {"OW words are reversed", Cat({Le16(0x0028), Le16(0x1201), Le32(4), {0x34, 0x12, 0xCD, 0xAB}}),
       BE(0x0028, 0x1201, "OW", {0x12, 0x34, 0xAB, 0xCD})},
      {"sequences and items of undefined length get defined ones, without delimiters",
       Cat({Le16(0x0008), Le16(0x1140), Le32(kUndefined), LeItem(0xE000, kUndefined), Le16(0x0008), Le16(0x1150),
            Le32(4), {'1', '.', '2', 0}, Le16(0x0028), Le16(0x0010), Le32(2), {0x00, 0x02}, LeItem(0xE00D, 0),
            LeItem(0xE0DD, 0)}),
       Cat({BE(0x0008, 0x1140, "SQ", {}, 30), BeItem(0xE000, 22), BE(0x0008, 0x1150, "UI", {'1', '.', '2', 0}),
            BE(0x0028, 0x0010, "US", {0x02, 0x00})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned source = Read(implicit, c.source);
    ASSERT_NE(source, nullptr);
    Owned converted(f.ConvertElement(source.get()));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(Encode(*converted), c.expected);
  }
}

TEST(BigEndianDDEFactoryConvert, ItemsLeaveOutGroupLengthsAndDelimitersAndGiveKnownUNItsVR) {
  const Bytes item = Cat({LeItem(0xE000, kUndefined), LE(0x0008, 0x0000, "UL", Le32(30)),
                          LE(0x0008, 0x0016, "UI", Text("1.2 ")), LE(0x0009, 0x0010, "LO", Text("ACME")),
                          LE(0x0010, 0x1010, "UN", Text("042Y")), LeItem(0xE00D, 0)});
  LittleEndian little;
  Owned source = Read(little, item);
  ASSERT_NE(source, nullptr);
  BigEndian f;
  Owned converted(f.ConvertElement(source.get()));
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(Encode(*converted), Cat({BeItem(0xE000, 36), BE(0x0008, 0x0016, "UI", Text("1.2 ")),
                                      BE(0x0009, 0x0010, "LO", Text("ACME")), BE(0x0010, 0x1010, "AS", Text("042Y"))}));
}

TEST(BigEndianDDEFactoryConvert, RefusesOrRehousesWhatItCannotHold) {
  BigEndian f;
  // A numeric VR over a text value; delimiters; null.
  TanDDE<ExplicitShortLEHeader, TanCharArray> wrongClass(0x0028, 0x0010, VR_US, 2u, "12");
  EXPECT_EQ(f.ConvertElement(&wrongClass), nullptr);
  Owned delimiter(f.NewItem(true));
  EXPECT_EQ(f.ConvertElement(delimiter->AsItem()->At(0)), nullptr);
  EXPECT_EQ(f.ConvertElement(nullptr), nullptr);
  // Too long for a 16-bit length: never written with a wrapped length.
  const std::string big(70000, 'x');
  TanDDE<ImplicitLEHeader, TanTextArray> comments(0x0020, 0x4000, VR_LT, std::string_view(big));
  EXPECT_EQ(f.ConvertElement(&comments), nullptr);
  TanDDE<ImplicitLEHeader, TanCVSingle<std::uint32_t, TanLEV>> longs(0x0018, 0x1063, VR_UL, 0);
  for (int i = 0; i < 20000; ++i) longs.PushULong(static_cast<std::uint32_t>(i));
  EXPECT_EQ(f.ConvertElement(&longs), nullptr);

  // LUT data too long for US becomes OW, big-endian words, and converts back.
  TanDDE<ImplicitLEHeader, TanCVSingle<std::uint16_t, TanLEV>> lut(0x0028, 0x3006, VR_US, 0);
  for (int i = 0; i < 40000; ++i) lut.PushUShort(static_cast<std::uint16_t>(i * 3 + 1));
  Owned ow(f.ConvertElement(&lut));
  ASSERT_NE(ow, nullptr);
  EXPECT_TRUE(ow->IsValid());
  EXPECT_EQ(ow->VR(), VR_OW);
  EXPECT_EQ(ow->HeaderSize(), 12u);
  EXPECT_EQ(ow->Length(), 80000u);
  const Bytes encoded = Encode(*ow);
  EXPECT_EQ(Bytes(encoded.begin() + 12, encoded.begin() + 16), Cat({Be16(1), Be16(4)}));
  LittleEndian little;
  Owned back(little.ConvertElement(ow.get()));
  ASSERT_NE(back, nullptr);
  const std::vector<std::uint32_t> words = Words(*back);
  ASSERT_EQ(words.size(), 40000u);
  for (int i = 0; i < 40000; ++i) ASSERT_EQ(words[i], static_cast<std::uint16_t>(i * 3 + 1)) << i;
}

// ---------------------------------------------------------------------------
// Building

TEST(BigEndianDDEFactoryNew, ElementsTakeTheDictionaryVRAndBigEndianNumbers) {
  const std::uint8_t three[] = {1, 2, 3};
  const std::uint8_t four[] = {1, 2, 3, 4};
  const struct {
    const char* name;
    std::uint16_t group, element;
    std::vector<TanValueArg> values;
    Bytes expected;
  } cases[] = {
      {"US", 0x0028, 0x0010, {512}, {0x00, 0x28, 0x00, 0x10, 0x55, 0x53, 0x00, 0x02, 0x02, 0x00}},
      {"SS two values", 0x0018, 0x9219, {-1, 2}, BE(0x0018, 0x9219, "SS", {0xFF, 0xFF, 0x00, 0x02})},
      {"UL", 0x0008, 0x0000, {65536}, BE(0x0008, 0x0000, "UL", Be32(65536))},
      {"SL", 0x0018, 0x6020, {-2}, BE(0x0018, 0x6020, "SL", Be32(0xFFFFFFFE))},
      {"FL", 0x0010, 0x9431, {0.5}, BE(0x0010, 0x9431, "FL", {0x3F, 0, 0, 0})},
      {"FD", 0x0018, 0x602C, {1.5}, BE(0x0018, 0x602C, "FD", {0x3F, 0xF8, 0, 0, 0, 0, 0, 0})},
      {"empty US", 0x0028, 0x0010, {}, BE(0x0028, 0x0010, "US", {})},
      {"PN joined with =", 0x0010, 0x0010, {"A", "B"}, BE(0x0010, 0x0010, "PN", Text("A=B "))},
      {"CS joined with backslash", 0x0008, 0x0060, {"CT", "MR"}, BE(0x0008, 0x0060, "CS", Text("CT\\MR "))},
      {"LT", 0x0020, 0x4000, {"abc"}, BE(0x0020, 0x4000, "LT", Text("abc "))},
      {"LT without a text", 0x0020, 0x4000, {}, BE(0x0020, 0x4000, "LT", {})},
      {"AS without a text", 0x0010, 0x1010, {}, BE(0x0010, 0x1010, "AS", {})},
      {"UT without a text", 0x0040, 0xA160, {}, BE(0x0040, 0xA160, "UT", {})},
      {"OB padded", 0x0002, 0x0001, {TanBytes{3, three}}, BE(0x0002, 0x0001, "OB", {1, 2, 3, 0})},
      {"OW bytes are taken as big-endian words", 0x0028, 0x1201, {TanBytes{4, four}},
       BE(0x0028, 0x1201, "OW", {1, 2, 3, 4})},
      {"AT bytes are taken as big-endian words", 0x0028, 0x0009, {TanBytes{4, four}},
       BE(0x0028, 0x0009, "AT", {1, 2, 3, 4})},
      {"OF", 0x0064, 0x0009, {TanBytes{4, four}}, BE(0x0064, 0x0009, "OF", {1, 2, 3, 4})},
      {"Pixel Data is OW", 0x7FE0, 0x0010, {TanBytes{4, four}}, BE(0x7FE0, 0x0010, "OW", {1, 2, 3, 4})},
      {"private element is UN", 0x0009, 0x1001, {TanBytes{3, three}}, BE(0x0009, 0x1001, "UN", {1, 2, 3, 0})},
      {"sequence of undefined length", 0x0008, 0x1140, {1},
       Cat({BE(0x0008, 0x1140, "SQ", {}, kUndefined), BeItem(0xE0DD, 0)})},
      {"sequence", 0x0008, 0x1140, {}, BE(0x0008, 0x1140, "SQ", {})},
      {"item of undefined length", 0xFFFE, 0xE000, {1}, Cat({BeItem(0xE000, kUndefined), BeItem(0xE00D, 0)})},
  };
  BigEndian f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned e(f.NewElement(c.group, c.element, TanValueArgs(c.values)));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsValid());
    EXPECT_EQ(Encode(*e), c.expected);
  }
  Owned pixels(f.NewElement(0x7FE0, 0x0010, {TanBytes{4, four}}));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(Words(*pixels), (std::vector<std::uint32_t>{0x0102, 0x0304}));
  Owned rows(f.NewElement(0x0028, 0x0010, {512}));
  EXPECT_EQ(rows->GetUShort(), 512);
}

// ---------------------------------------------------------------------------
// Native Pixel Data

namespace {

struct BitsAllocated {
  std::int32_t value;
};

void BitsAllocatedInfo(void* context, std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t& bitsAllocated,
                       std::string&, std::int32_t&, std::int32_t&) {
  if (bitsAllocated >= 0) bitsAllocated = static_cast<BitsAllocated*>(context)->value;
}

}  // namespace

TEST(BigEndianDDEFactoryPixelData, NativeDataTakesThisByteOrderAndOBOrOWByBitsAllocated) {
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  TanDDE<ImplicitLEHeader, TanOWArrayLE> owLittle(0x7FE0, 0x0010, VR_OW, 4u, bytes);
  TanDDE<ExplicitLongBEHeader, TanOWArrayBE> owBig(0x7FE0, 0x0010, VR_OW, 4u, bytes);
  TanDDE<ExplicitLongLEHeader, TanOBArray> ob(0x7FE0, 0x0010, VR_OB, 4u, bytes);
  const struct {
    const char* name;
    iDDE* source;
    std::int32_t bitsAllocated;  // 0: nothing known
    Bytes expected;
  } cases[] = {
      {"little-endian words at 16 bits are reversed", &owLittle, 16, BE(0x7FE0, 0x0010, "OW", {2, 1, 4, 3})},
      {"big-endian words at 16 bits are copied", &owBig, 16, BE(0x7FE0, 0x0010, "OW", {1, 2, 3, 4})},
      {"a byte stream at 16 bits holds little-endian samples", &ob, 16, BE(0x7FE0, 0x0010, "OW", {2, 1, 4, 3})},
      {"little-endian words at 8 bits are already in pixel order", &owLittle, 8,
       BE(0x7FE0, 0x0010, "OB", {1, 2, 3, 4})},
      {"big-endian words at 8 bits are put in pixel order", &owBig, 8, BE(0x7FE0, 0x0010, "OB", {2, 1, 4, 3})},
      {"bytes at 8 bits are copied", &ob, 8, BE(0x7FE0, 0x0010, "OB", {1, 2, 3, 4})},
      {"unknown bits keep OW, in this byte order", &owLittle, 0, BE(0x7FE0, 0x0010, "OW", {2, 1, 4, 3})},
      {"unknown bits keep OB", &ob, 0, BE(0x7FE0, 0x0010, "OB", {1, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BigEndian f;
    BitsAllocated info{c.bitsAllocated};
    if (c.bitsAllocated) f.FOnGetImageInfo = {&BitsAllocatedInfo, &info};
    Owned e(f.ConvertElement(c.source));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Encode(*e), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Real files

namespace {

std::string SamplePath(const std::string& name) {
  for (const char* dir : {"/files/", "/derived/"}) {
    const std::string path = std::string(ORVENIX_TESTDATA) + dir + name;
    if (std::ifstream(path).good()) return path;
  }
  return {};
}

Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trimmed(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 0x20) ++i;
  return s.substr(i);
}

// Rows of a tab-separated table with a header line, as column name -> cell.
std::vector<std::map<std::string, std::string>> ReadTable(const std::string& path) {
  std::vector<std::map<std::string, std::string>> rows;
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> names;
  auto split = [](const std::string& l) {
    std::vector<std::string> cells;
    std::string cell;
    std::stringstream row(l);
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    return cells;
  };
  if (std::getline(in, line)) names = split(line);
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ReferencePixels(const std::string& name) {
  static const auto table = ReadTable(std::string(ORVENIX_TESTDATA) + "/REFERENCE.tsv");
  for (const auto& row : table)
    if (row.at("name") == name) return row.count("reference_canon") ? row.at("reference_canon") : std::string();
  return {};
}

// Standard output of a shell command, and its exit status.
int Run(const std::string& command, std::string* out = nullptr) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 65536> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    if (out) out->append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool HaveDcmtk() { return Run("command -v dcmconv && command -v dcmdump && command -v dcmdjpeg") == 0; }

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bigendian-XXXXXX").string();
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// A Part 10 file: its bytes, where the data set starts and the syntax of the data set.
struct Part10 {
  Bytes bytes;
  std::size_t dataSet = 0;
  std::string syntax;
};

std::optional<Part10> LoadPart10(const std::string& path) {
  Part10 file{ReadWholeFile(path), 0, {}};
  if (file.bytes.size() < 132 || std::memcmp(file.bytes.data() + 128, "DICM", 4) != 0) return std::nullopt;
  LittleEndian meta;
  const std::uint8_t* end = file.bytes.data() + file.bytes.size();
  std::size_t p = 132;
  while (p + 4 <= file.bytes.size() && (file.bytes[p] | file.bytes[p + 1] << 8) == 0x0002) {
    Owned e(meta.ReadElement(file.bytes.data() + p, end));
    if (!e) return std::nullopt;
    if (e->Tag() == 0x00020010) file.syntax = Trimmed(e->GetText());
    p += e->TotalSize();
  }
  file.dataSet = p;
  return file;
}

std::unique_ptr<iDDEFactory> FactoryFor(const std::string& syntax) {
  if (syntax == "1.2.840.10008.1.2") return std::make_unique<TanImplicitDDEFactory>();
  if (syntax == "1.2.840.10008.1.2.1") return std::make_unique<LittleEndian>();
  if (syntax == "1.2.840.10008.1.2.2") return std::make_unique<BigEndian>();
  return nullptr;
}

using DataSet = std::vector<Owned>;

// Reads a data set element by element to the end of the file; every element
// must encode to exactly the bytes it was read from.
DataSet ReadDataSet(const Part10& file) {
  DataSet set;
  std::unique_ptr<iDDEFactory> f = FactoryFor(file.syntax);
  if (!f) {
    ADD_FAILURE() << "no factory for " << file.syntax;
    return set;
  }
  const std::uint8_t* p = file.bytes.data() + file.dataSet;
  const std::uint8_t* end = file.bytes.data() + file.bytes.size();
  while (p < end) {
    Owned e(f->ReadElement(p, end));
    if (!e) {
      ADD_FAILURE() << "no element at offset " << (p - file.bytes.data());
      break;
    }
    const Bytes encoded = Encode(*e);
    if (!e->IsValid() || !std::equal(encoded.begin(), encoded.end(), p)) {
      ADD_FAILURE() << "element " << e->TagText() << " does not encode to the bytes it was read from";
      break;
    }
    p += e->TotalSize();
    set.push_back(std::move(e));
  }
  return set;
}

iDDE* FindIn(const DataSet& set, std::uint32_t tag) {
  for (const Owned& e : set)
    if (e->Tag() == tag) return e.get();
  return nullptr;
}

std::int32_t UShortOf(const DataSet& set, std::uint32_t tag, std::int32_t absent) {
  iDDE* e = FindIn(set, tag);
  return e ? e->GetUShort() : absent;
}

std::int32_t BitsAllocatedOf(const DataSet& set) { return UShortOf(set, 0x00280100, 0); }

// A factory of the given kind that takes Bits Allocated from `set`.
template <class F>
struct ConverterFor {
  explicit ConverterFor(const DataSet& set) : info{BitsAllocatedOf(set)} {
    factory.FOnGetImageInfo = {&BitsAllocatedInfo, &info};
  }
  BitsAllocated info;
  F factory;
};

// The Pixel Data as an explicit little-endian factory converts it: samples in
// pixel order, multi-byte samples little endian.
Bytes LittleEndianPixels(const DataSet& set) {
  iDDE* pixels = FindIn(set, 0x7FE00010);
  if (!pixels) return {};
  ConverterFor<LittleEndian> little(set);
  Owned converted(little.factory.ConvertElement(pixels));
  if (!converted || !converted->Data()) return {};
  return Bytes(converted->Data(), converted->Data() + converted->ByteLength());
}

// First 16 hexadecimal digits of the SHA-256 of the image's pixels, cut to
// rows x columns x frames x samples x bits allocated / 8.
std::string PixelHash(const DataSet& set, const TempDir& dir) {
  Bytes pixels = LittleEndianPixels(set);
  iDDE* framesElement = FindIn(set, 0x00280008);
  const std::uint64_t frames =
      std::max<std::uint64_t>(framesElement ? std::stoull("0" + Trimmed(framesElement->GetText())) : 1, 1);
  const std::uint64_t size = static_cast<std::uint64_t>(UShortOf(set, 0x00280010, 0)) *
                             UShortOf(set, 0x00280011, 0) * frames *
                             UShortOf(set, 0x00280002, 1) * BitsAllocatedOf(set) / 8;
  if (pixels.size() > size) pixels.resize(size);
  // Colour by plane becomes colour by pixel.
  const std::uint64_t samples = UShortOf(set, 0x00280002, 1), width = BitsAllocatedOf(set) / 8;
  if (samples > 1 && UShortOf(set, 0x00280006, 0) == 1 && width > 0 && pixels.size() == size) {
    const std::uint64_t plane = size / frames / samples, frame = plane * samples;
    Bytes interleaved(size);
    for (std::uint64_t i = 0; i + width <= size; i += width) {
      const std::uint64_t f = i / frame, within = i % frame, s = within / plane, pixel = (within % plane) / width;
      std::memcpy(&interleaved[f * frame + (pixel * samples + s) * width], &pixels[i], width);
    }
    pixels = std::move(interleaved);
  }
  const std::string path = dir.File("pixels.raw");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()),
                                              static_cast<std::streamsize>(pixels.size()));
  std::string out;
  if (Run("sha256sum " + Quote(path), &out) != 0) return {};
  return out.substr(0, 16);
}

}  // namespace

TEST(BigEndianDDEFactoryFiles, SampleFilesReadWholeWriteBackAndGiveTheReferencePixels) {
  std::vector<std::map<std::string, std::string>> samples;
  for (auto& row : ReadTable(std::string(ORVENIX_TESTDATA) + "/MANIFEST.tsv"))
    if (row["part10"] == "part10" && row["transfer_syntax"] == "1.2.840.10008.1.2.2") samples.push_back(row);
  ASSERT_GE(samples.size(), 10u);
  TempDir dir;
  for (auto& sample : samples) {
    SCOPED_TRACE(sample["name"]);
    const std::optional<Part10> file = LoadPart10(SamplePath(sample["name"]));
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->syntax, "1.2.840.10008.1.2.2");
    const DataSet set = ReadDataSet(*file);
    // The image attributes the manifest lists, read through the typed access.
    for (const auto& [column, tag] : {std::pair<const char*, std::uint32_t>{"Rows", 0x00280010},
                                      {"Columns", 0x00280011}, {"BitsAllocated", 0x00280100},
                                      {"BitsStored", 0x00280101}}) {
      if (!sample[column].empty()) {
        EXPECT_EQ(std::to_string(UShortOf(set, tag, -1)), sample[column]) << column;
      }
    }
    const std::string reference = ReferencePixels(sample["name"]);
    if (!reference.empty()) {
      EXPECT_EQ(PixelHash(set, dir), reference);
    }
  }
}

// ---------------------------------------------------------------------------
// Agreement with DCMTK

namespace {

// A sample, the DCMTK step that makes a little-endian Part 10 file of it (none:
// the sample is one), and what it brings.
struct Conversion {
  const char* sample;
  const char* prepare;
  const char* covers;
};
const Conversion kConversions[] = {
    {"pydicom__test_files_CT_small.dcm", nullptr, "FD, FL, SL, SS, private elements, a sequence"},
    {"pydicom__test_files_MR_small_implicit.dcm", nullptr, "an implicit VR source, Window Center"},
    {"pydicom__test_files_rtdose_1frame.dcm", nullptr, "32-bit pixels, AT, nested sequences"},
    {"pydicom__test_files_reportsi_with_empty_number_tags.dcm", nullptr, "OF, empty numbers"},
    {"pydicom__test_files_liver_1frame.dcm", nullptr, "1-bit pixels, functional group sequences"},
    {"pydicom__palettes_hotiron.dcm", nullptr, "palette LUT data in OW"},
    {"pydicom__test_files_SC_rgb_small_odd.dcm", nullptr, "odd lengths, 8-bit RGB in OB"},
    {"pydicom__test_files_SC_rgb_small_odd.dcm", "dcmconv +ti", "8-bit RGB in OW words"},
    {"derived__MONO8__jpll_p14_sv1.dcm", "dcmdjpeg +te", "VOI LUT data in US"},
    {"pydicom__test_files_UN_sequence.dcm", "dcmconv +te", "a private sequence read from UN"},
};

// Makes `out` from `in` with a DCMTK command ("dcmconv +tb" and the like).
bool Make(const std::string& command, const std::string& in, const std::string& out) {
  return Run(command + " " + Quote(in) + " " + Quote(out)) == 0;
}

// The little-endian file of a conversion, made in `dir` when needed.
std::string LittleEndianSource(const Conversion& c, const TempDir& dir) {
  const std::string sample = SamplePath(c.sample);
  if (!c.prepare) return sample;
  const std::string out = dir.File("source.dcm");
  return Make(c.prepare, sample, out) ? out : std::string();
}

// One element as a dump shows it: tag, VR and, for numbers and words, the values.
struct Row {
  std::uint32_t tag = 0;
  std::string vr;
  std::vector<double> values;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  os << std::hex << r.tag << std::dec << " " << r.vr << " [";
  for (std::size_t i = 0; i < r.values.size() && i < 8; ++i) os << (i ? " " : "") << r.values[i];
  return os << (r.values.size() > 8 ? " ...]" : "]");
}

// VRs whose values are compared: numbers, words and bytes, and numbers as text.
bool ComparesValues(const std::string& vr) {
  for (const char* v : {"US", "SS", "UL", "SL", "FL", "FD", "OW", "OF", "AT", "OB", "UN", "DS", "IS"})
    if (vr == v) return true;
  return false;
}

bool IsNumberText(const std::string& vr) { return vr == "DS" || vr == "IS"; }

void AppendNumberTexts(const std::string& text, std::vector<double>& out) {
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, '\\')) out.push_back(std::strtod(Trimmed(item).c_str(), nullptr));
}

template <class T>
bool AppendSet(const iDDE& e, std::vector<double>& out) {
  auto take = [&](const auto* s) {
    for (int i = 0; i < s->Count(); ++i) out.push_back(static_cast<double>(s->At(i)));
  };
  if (const auto* s = e.Cast<TanValueSet<T, TanBEV>>()) return take(s), true;
  if (const auto* s = e.Cast<TanValueSet<T, TanLEV>>()) return take(s), true;
  return false;
}

// The elements of a data set depth first, as dcmdump lists them (items and
// delimiters left out).
void CollectRows(const iDDE& e, std::vector<Row>& rows) {
  if (e.Tag() == kItemTag) {
    if (const auto* list = e.Cast<TanDDEItemValue>())
      for (int i = 0; i < list->Count(); ++i) CollectRows(*list->At(i), rows);
    return;
  }
  if ((e.Tag() >> 16) == 0xFFFE) return;
  Row row{e.Tag(), e.VRText(), {}};
  if (ComparesValues(row.vr) && e.Tag() != 0x7FE00010 && e.Length() != kUndefinedLength) {
    if (IsNumberText(row.vr)) {
      if (e.Length()) AppendNumberTexts(e.GetText(), row.values);
    } else if (row.vr == "OF") {
      for (std::uint32_t w : Words(e)) row.values.push_back(std::bit_cast<float>(w));
    } else if (const auto* bytes = e.Cast<TanOBArray>()) {
      for (std::uint32_t i = 0; i < bytes->FLength; ++i) row.values.push_back(bytes->FData[i]);
    } else if (!(AppendSet<std::uint16_t>(e, row.values) || AppendSet<std::int16_t>(e, row.values) ||
                 AppendSet<std::uint32_t>(e, row.values) || AppendSet<std::int32_t>(e, row.values) ||
                 AppendSet<float>(e, row.values) || AppendSet<double>(e, row.values))) {
      for (std::uint32_t w : Words(e)) row.values.push_back(w);
    }
  }
  rows.push_back(row);
  if (const auto* list = e.Cast<TanDDESequenceValue>())
    for (int i = 0; i < list->Count(); ++i) CollectRows(*list->At(i), rows);
}

// dcmdump's listing of the data set in the same form.
std::vector<Row> DumpRows(const std::string& path) {
  std::string text;
  if (Run("dcmdump -q +L " + Quote(path), &text) != 0) ADD_FAILURE() << "dcmdump failed on " << path;
  std::vector<Row> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t open = line.find('(');
    if (open == std::string::npos || line.size() < open + 15 || line[open + 5] != ',' || line[open + 10] != ')')
      continue;
    const std::uint32_t tag = static_cast<std::uint32_t>(std::stoul(line.substr(open + 1, 4), nullptr, 16) << 16 |
                                                         std::stoul(line.substr(open + 6, 4), nullptr, 16));
    if ((tag >> 16) == 0x0002 || (tag >> 16) == 0xFFFE) continue;
    Row row{tag, line.substr(open + 12, 2), {}};
    if (row.vr == "up") row.vr = "UL";  // DCMTK's name for the UL offsets of a DICOMDIR
    std::string value = line.substr(open + 15);
    value = Trimmed(value.substr(0, value.rfind('#')));
    if (ComparesValues(row.vr) && tag != 0x7FE00010 && value.rfind("(no value", 0) != 0 &&
        value.rfind("(Sequence", 0) != 0) {
      if (IsNumberText(row.vr)) {
        AppendNumberTexts(value.substr(1, value.size() - 2), row.values);  // inside the brackets
      } else if (row.vr == "AT") {
        for (std::size_t p = value.find('('); p != std::string::npos; p = value.find('(', p + 1)) {
          row.values.push_back(std::stoul(value.substr(p + 1, 4), nullptr, 16));
          row.values.push_back(std::stoul(value.substr(p + 6, 4), nullptr, 16));
        }
      } else {
        std::stringstream items(value);
        std::string item;
        const bool hex = row.vr == "OW" || row.vr == "OB" || row.vr == "UN";
        while (std::getline(items, item, '\\'))
          row.values.push_back(hex ? static_cast<double>(std::stoul(item, nullptr, 16))
                                   : std::strtod(item.c_str(), nullptr));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Reals as dumps print them: equal to their first 6 significant digits.
bool SameValues(const Row& a, const Row& b) {
  if (a.tag != b.tag || a.vr != b.vr || a.values.size() != b.values.size()) return false;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    const double x = a.values[i], y = b.values[i];
    if (std::isnan(x) && std::isnan(y)) continue;
    if (std::fabs(x - y) > 1e-6 * std::max(std::fabs(x), std::fabs(y))) return false;
  }
  return true;
}

}  // namespace

TEST(BigEndianDDEFactoryDcmtk, BigEndianFilesReadWithDcmdumpsValuesAndTheReferencePixels) {
  ASSERT_TRUE(HaveDcmtk()) << "DCMTK is needed: the test command installs it";
  struct File {
    std::string label, sample;
    const Conversion* conversion;
  };
  std::vector<File> files;
  for (const Conversion& c : kConversions) files.push_back({std::string(c.sample) + ": " + c.covers, c.sample, &c});
  for (auto& row : ReadTable(std::string(ORVENIX_TESTDATA) + "/MANIFEST.tsv"))
    if (row["part10"] == "part10" && row["transfer_syntax"] == "1.2.840.10008.1.2.2" && std::stol(row["size"]) < 400000)
      files.push_back({row["name"], row["name"], nullptr});
  for (const File& file : files) {
    SCOPED_TRACE(file.label);
    TempDir dir;
    std::string path = SamplePath(file.sample);
    if (file.conversion) {
      const std::string source = LittleEndianSource(*file.conversion, dir);
      path = dir.File("big.dcm");
      ASSERT_TRUE(Make("dcmconv +tb", source, path));
    }
    const std::optional<Part10> big = LoadPart10(path);
    ASSERT_TRUE(big.has_value());
    ASSERT_EQ(big->syntax, "1.2.840.10008.1.2.2");
    const DataSet set = ReadDataSet(*big);
    std::vector<Row> ours;
    for (const Owned& e : set) CollectRows(*e, ours);
    const std::vector<Row> dump = DumpRows(path);
    ASSERT_EQ(ours.size(), dump.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_PRED2(SameValues, ours[i], dump[i]);
    const std::string reference = ReferencePixels(file.sample);
    if (!reference.empty()) {
      EXPECT_EQ(PixelHash(set, dir), reference);
    }
  }
}

namespace {

// Encodings of a data set's elements by tag, group lengths and Pixel Data left out.
std::map<std::uint32_t, Bytes> EncodingsByTag(const DataSet& set) {
  std::map<std::uint32_t, Bytes> out;
  for (const Owned& e : set)
    if (e->Element() != 0 && e->Tag() != 0x7FE00010) out[e->Tag()] = Encode(*e);
  return out;
}

DataSet ConvertAll(iDDEFactory& f, const DataSet& source) {
  DataSet out;
  for (const Owned& e : source) {
    Owned converted(f.ConvertElement(e.get()));
    if (!converted) {
      ADD_FAILURE() << "element " << e->TagText() << " did not convert";
      continue;
    }
    out.push_back(std::move(converted));
  }
  return out;
}

void ExpectSameElements(const DataSet& ours, const DataSet& dcmtk) {
  const auto a = EncodingsByTag(ours), b = EncodingsByTag(dcmtk);
  for (const auto& [tag, bytes] : a) {
    auto other = b.find(tag);
    if (other == b.end()) {
      ADD_FAILURE() << std::hex << "element " << tag << " only in ours";
    } else {
      EXPECT_EQ(bytes, other->second) << std::hex << "element " << tag;
    }
  }
  for (const auto& [tag, bytes] : b)
    if (!a.count(tag)) ADD_FAILURE() << std::hex << "element " << tag << " only in DCMTK's";
  EXPECT_EQ(LittleEndianPixels(ours), LittleEndianPixels(dcmtk));
}

}  // namespace

TEST(BigEndianDDEFactoryDcmtk, ConversionsAgreeWithDcmconvAndDcmtkReadsWhatIsWritten) {
  ASSERT_TRUE(HaveDcmtk()) << "DCMTK is needed: the test command installs it";
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(std::string(c.sample) + ": " + c.covers);
    TempDir dir;
    const std::string source = LittleEndianSource(c, dir);
    const std::string big = dir.File("big.dcm"), little = dir.File("little.dcm");
    // Without group lengths, which DCMTK recalculates and items here leave out.
    ASSERT_TRUE(Make("dcmconv +tb -g", source, big));
    ASSERT_TRUE(Make("dcmconv +te -g", big, little));
    const std::optional<Part10> sourceFile = LoadPart10(source), bigFile = LoadPart10(big),
                                littleFile = LoadPart10(little);
    ASSERT_TRUE(sourceFile && bigFile && littleFile);
    const DataSet sourceSet = ReadDataSet(*sourceFile), bigSet = ReadDataSet(*bigFile),
                  littleSet = ReadDataSet(*littleFile);

    // Little to big endian: what dcmconv +tb writes. An implicit source takes
    // its VRs from a dictionary, where DCMTK's may choose otherwise.
    ConverterFor<BigEndian> toBig(sourceSet);
    const DataSet ourBig = ConvertAll(toBig.factory, sourceSet);
    if (sourceFile->syntax != "1.2.840.10008.1.2") ExpectSameElements(ourBig, bigSet);
    // Big to little endian: what dcmconv +te writes.
    ConverterFor<LittleEndian> toLittle(bigSet);
    ExpectSameElements(ConvertAll(toLittle.factory, bigSet), littleSet);

    // Our big-endian data set behind DCMTK's meta group: DCMTK reads it back
    // to the source's pixels.
    Bytes file(bigFile->bytes.begin(), bigFile->bytes.begin() + static_cast<std::ptrdiff_t>(bigFile->dataSet));
    for (const Owned& e : ourBig) {
      const Bytes encoded = Encode(*e);
      file.insert(file.end(), encoded.begin(), encoded.end());
    }
    const std::string ours = dir.File("ours.dcm"), readBack = dir.File("readback.dcm");
    std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    ASSERT_TRUE(Make("dcmconv +te", ours, readBack));
    const std::optional<Part10> readBackFile = LoadPart10(readBack);
    ASSERT_TRUE(readBackFile.has_value());
    const DataSet readBackSet = ReadDataSet(*readBackFile);
    EXPECT_EQ(readBackSet.size(), sourceSet.size());
    EXPECT_EQ(LittleEndianPixels(readBackSet), LittleEndianPixels(sourceSet));
  }
}

// ---------------------------------------------------------------------------
// Whole data sets through the data-set factories

namespace {

std::vector<Bytes> Encodings(const TanDDESet& set) {
  std::vector<Bytes> out;
  for (int i = 0; i < set.Count(); ++i) out.push_back(Encode(*set.At(i)));
  return out;
}

std::unique_ptr<TanIOD> Converted(std::uint8_t code, TanIOD& source) {
  std::unique_ptr<iIODFactory> factory = TanIODFactory::Make(code);
  std::unique_ptr<TanIOD> target(factory->NewIOD());
  EXPECT_TRUE(factory->ConvertIOD(*target, source, false)) << factory->GetLastError();
  return target;
}

}  // namespace

TEST(BigEndianDDEFactoryDataSets, BigEndianDataSetsConvertToTheOtherSyntaxesAndBack) {
  for (auto& row : ReadTable(std::string(ORVENIX_TESTDATA) + "/MANIFEST.tsv")) {
    if (row["part10"] != "part10" || row["transfer_syntax"] != "1.2.840.10008.1.2.2" ||
        std::stol(row["size"]) > 2000000)
      continue;
    SCOPED_TRACE(row["name"]);
    const std::optional<Part10> file = LoadPart10(SamplePath(row["name"]));
    ASSERT_TRUE(file.has_value());
    std::unique_ptr<iIODFactory> factory = TanIODFactory::Make(3);
    std::unique_ptr<TanIOD> read(factory->NewIOD());
    ASSERT_EQ(read->GetType(), 3);
    std::uint32_t length = static_cast<std::uint32_t>(file->bytes.size() - file->dataSet);
    ASSERT_TRUE(factory->ReadIOD(*read, file->bytes.data() + file->dataSet, length, false)) << factory->GetLastError();
    EXPECT_EQ(length, file->bytes.size() - file->dataSet);

    // Big endian made anew (defined lengths, no group lengths) is what coming
    // back from explicit little endian gives, byte for byte.
    const std::unique_ptr<TanIOD> big = Converted(3, *read);
    const std::unique_ptr<TanIOD> little = Converted(2, *read);
    const std::unique_ptr<TanIOD> fromLittle = Converted(3, *little);
    EXPECT_EQ(Encodings(*fromLittle), Encodings(*big));
    // Through implicit VR the VRs come from the dictionary; the pixels stay.
    const std::unique_ptr<TanIOD> implicit = Converted(1, *read);
    const std::unique_ptr<TanIOD> fromImplicit = Converted(3, *implicit);
    iDDE* before = big->Find(0x7FE00010);
    iDDE* after = fromImplicit->Find(0x7FE00010);
    ASSERT_EQ(before != nullptr, after != nullptr);
    if (before) {
      EXPECT_EQ(Encode(*after), Encode(*before));
    }
  }
}

TEST(BigEndianDDEFactoryDataSets, FilesSavedInBigEndianReadInDcmtkWithTheSourcesValuesAndPixels) {
  ASSERT_TRUE(HaveDcmtk()) << "DCMTK is needed: the test command installs it";
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(std::string(c.sample) + ": " + c.covers);
    TempDir dir;
    const std::string source = LittleEndianSource(c, dir);
    TanDicomFileObject in;
    ASSERT_EQ(in.ReadFile(source), "");
    TanDicomFileObject out;
    out.FData.SetType(3);
    std::unique_ptr<iIODFactory> factory = TanIODFactory::Make(3);
    ASSERT_TRUE(factory->ConvertIOD(out.FData, in.FData, false)) << factory->GetLastError();
    const std::string saved = dir.File("saved.dcm"), readBack = dir.File("readback.dcm");
    ASSERT_TRUE(out.Save(saved)) << out.GetSaveError();

    // DCMTK lists what was saved with the values held, and converts it to the
    // source's pixels.
    std::vector<Row> ours;
    for (int i = 0; i < out.FData.Count(); ++i) CollectRows(*out.FData.At(i), ours);
    const std::vector<Row> dump = DumpRows(saved);
    ASSERT_EQ(ours.size(), dump.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_PRED2(SameValues, ours[i], dump[i]);
    ASSERT_TRUE(Make("dcmconv +te", saved, readBack));
    const std::optional<Part10> sourceFile = LoadPart10(source), readBackFile = LoadPart10(readBack);
    ASSERT_TRUE(sourceFile && readBackFile);
    EXPECT_EQ(LittleEndianPixels(ReadDataSet(*readBackFile)), LittleEndianPixels(ReadDataSet(*sourceFile)));
  }
}
