/*
 * Checks a DICOM element factory for explicit VR little endian by comparing encoded bytes. Small
 * helpers build headers and values by hand as byte vectors, a factory turns them into an element,
 * and the element is written back out and compared with the expected vector. The tests go through
 * the factory's three jobs in turn: reading from a byte range, converting elements held in other
 * encodings, and building new ones from values. Pixel Data has tests of its own because its VR
 * depends on image information that comes from a callback or from the enclosing item. The last
 * tests walk whole sample files, where each element's total size gives the start of the next one.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanLosslessDDEFactory.h"

using namespace QVN_dicom;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Owned = std::unique_ptr<iDDE>;
using Factory = TanExplicitDDEFactory<TanLEV>;

// The factory hands back a raw pointer that the caller must delete, so it goes straight into a
// unique_ptr. A refused element comes out as an empty pointer, which the tests compare with
// nullptr.
Owned Read(iDDEFactory& f, const Bytes& b) { return Owned(f.ReadElement(b.data(), b.data() + b.size())); }

// Write gets no buffer size, so TotalSize has to be exact: too small a value would let Write run
// past the vector, and too large a one would leave zero bytes at the end that show up in the
// comparison.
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

// Explicit short header (8 bytes) followed by the value.
Bytes Short(std::uint16_t g, std::uint16_t e, const char* vr, const Bytes& value) {
  // Tag and length go out low byte first, so group 0x0028 becomes 28 00. The length is cut to 16
  // bits, so a value must stay below 65536 bytes. No padding is added, which lets the tests make
  // odd lengths on purpose.
  Bytes b = {std::uint8_t(g), std::uint8_t(g >> 8), std::uint8_t(e), std::uint8_t(e >> 8), std::uint8_t(vr[0]),
             std::uint8_t(vr[1]), std::uint8_t(value.size()), std::uint8_t(value.size() >> 8)};
  return Cat({b, value});
}

// Low byte first: 30 becomes 1E 00 00 00.
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// Explicit long header (12 bytes) with a given length, then the value.
Bytes Long(std::uint16_t g, std::uint16_t e, const char* vr, std::uint32_t length, const Bytes& value = {}) {
  // The length is written as given and not checked against the value, so a header can carry
  // 0xFFFFFFFF with no value behind it. The two zeros after the VR are the reserved bytes.
  Bytes b = {std::uint8_t(g), std::uint8_t(g >> 8), std::uint8_t(e), std::uint8_t(e >> 8), std::uint8_t(vr[0]),
             std::uint8_t(vr[1]), 0, 0};
  return Cat({b, Le32(length), value});
}
// Takes the length from the value itself, for the usual case where the two agree.
Bytes Long(std::uint16_t g, std::uint16_t e, const char* vr, const Bytes& value) {
  return Long(g, e, vr, static_cast<std::uint32_t>(value.size()), value);
}

// Items and delimiters have no VR: four tag bytes in group FFFE, then a 32-bit length, 8 bytes in
// all.
Bytes ItemHeader(std::uint16_t element, std::uint32_t length) {
  return Cat({{0xFE, 0xFF, std::uint8_t(element), std::uint8_t(element >> 8)}, Le32(length)});
}
// Length 0xFFFFFFFF means undefined, so the content runs until a matching kItemEnd. A sequence of
// undefined length is closed by kSequenceEnd in the same way.
const Bytes kItemUndefined = ItemHeader(0xE000, 0xFFFFFFFF);
const Bytes kItemEnd = ItemHeader(0xE00D, 0);
const Bytes kSequenceEnd = ItemHeader(0xE0DD, 0);

// Stops at the first NUL, so a value padded with NUL has to be spelled out as a byte list.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Keeps the order of the list, so comparing the result checks the order of the children as well as
// their presence.
std::vector<std::uint32_t> Tags(const TanDDESet& list) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.At(i)->Tag());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading single elements

TEST(ExplicitDDEFactoryRead, ReadsEachVRWithItsHeaderKindAndWritesTheSameBytes) {
  // One element to read, with what its header and text should be. The length is the one in the
  // header, so it leaves out the header's own bytes and may be 0xFFFFFFFF.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* vr;
    std::uint32_t headerSize;
    std::uint32_t length;
    std::string text;  // GetText, when not empty
    Bytes written;     // when it differs from the bytes read
  };
  // Some values worked out: FE FF is 0xFFFE, which is -2 as a signed 16-bit number; F8 3F at the
  // top of eight bytes is the double 1.5; 00 02 07 gives 0x0200 = 512 with 07 left over but still
  // counted in the length of 3. Two cases are written differently from how they were read: nonzero
  // reserved bytes come back as zeros, and the unknown VR ZX comes back as UN. The
  // undefined-length OB is only its 12-byte header, so its total size is 12 although its length
  // field says 0xFFFFFFFF.
  const Case cases[] = {
      {"PN", Short(0x0010, 0x0010, "PN", Text("DOE^JOHN")), "PN", 8, 8, "DOE^JOHN", {}},
      {"LO odd length", Short(0x0008, 0x1030, "LO", Text("ABC")), "LO", 8, 3, "ABC", {}},
      {"US odd length keeps its last byte", Short(0x0028, 0x0010, "US", {0x00, 0x02, 0x07}), "US", 8, 3, "512", {}},
      {"SS", Short(0x0028, 0x0106, "SS", {0xFE, 0xFF}), "SS", 8, 2, "-2", {}},
      {"FD", Short(0x0018, 0x9087, "FD", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), "FD", 8, 8, "1.5", {}},
      {"AT", Short(0x0020, 0x5000, "AT", {0x28, 0x00, 0x10, 0x00}), "AT", 8, 4, "", {}},
      {"OB", Long(0x0002, 0x0001, "OB", {0x00, 0x01}), "OB", 12, 2, "", {}},
      {"OB reserved bytes ignored",
       Cat({{0x02, 0x00, 0x01, 0x00, 'O', 'B', 0x12, 0x34}, Le32(2), {0x00, 0x01}}), "OB", 12, 2, "",
       Long(0x0002, 0x0001, "OB", {0x00, 0x01})},
      {"OW", Long(0x0028, 0x1201, "OW", {1, 2, 3, 4}), "OW", 12, 4, "", {}},
      {"UT", Long(0x0040, 0xA160, "UT", Text("long")), "UT", 12, 4, "long", {}},
      {"UC", Long(0x0008, 0x0119, "UC", Text("AB\\CD ")), "UC", 12, 6, "AB\\CD", {}},
      {"UR", Long(0x0008, 0x0120, "UR", Text("urn:x ")), "UR", 12, 6, "", {}},
      {"OL", Long(0x0066, 0x0040, "OL", {1, 0, 0, 0}), "OL", 12, 4, "", {}},
      {"OD", Long(0x7FE0, 0x0009, "OD", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), "OD", 12, 8, "", {}},
      {"OV", Long(0x7FE0, 0x0001, "OV", {1, 2, 3, 4, 5, 6, 7, 8}), "OV", 12, 8, "", {}},
      {"SV", Long(0x0018, 0x6001, "SV", {1, 2, 3, 4, 5, 6, 7, 8}), "SV", 12, 8, "", {}},
      {"UV", Long(0x0018, 0x6002, "UV", {1, 2, 3, 4, 5, 6, 7, 8}), "UV", 12, 8, "", {}},
      {"undefined-length OB has an empty value", Long(0x0009, 0x1010, "OB", 0xFFFFFFFF), "OB", 12, 0xFFFFFFFF, "",
       {}},
      {"a VR this library does not know is UN with the long header",
       Long(0x0019, 0x1001, "ZX", {9, 8, 7}), "UN", 12, 3, "", Long(0x0019, 0x1001, "UN", {9, 8, 7})},
  };
  Factory f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned e = Read(f, c.bytes);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsValid());
    EXPECT_EQ(e->VRText(), c.vr);
    EXPECT_EQ(e->HeaderSize(), c.headerSize);
    EXPECT_EQ(e->Length(), c.length);
    // An empty `written` means the element must give back exactly the bytes it was read from.
    const Bytes& expected = c.written.empty() ? c.bytes : c.written;
    EXPECT_EQ(e->TotalSize(), expected.size());
    EXPECT_EQ(Encode(*e), expected);
    // An empty `text` means the text is not checked, not that it must be empty.
    if (!c.text.empty()) {
      EXPECT_EQ(e->GetText(), c.text);
    }
  }
}

TEST(ExplicitDDEFactoryRead, NumbersKeepWholeValuesAndTheBytesAfterThem) {
  Factory f;
  Owned us = Read(f, Short(0x0028, 0x0010, "US", {0x00, 0x02, 0x07}));
  ASSERT_NE(us, nullptr);
  // Three bytes hold one whole 16-bit value. The odd byte is no value of its own, yet it stays in
  // the element.
  EXPECT_EQ(us->Count(), 1);
  EXPECT_EQ(us->GetUShort(), 512);
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma in
  // the template argument list.
  EXPECT_NE((us->Cast<TanCVSingle<std::uint16_t, TanLEV>>()), nullptr);
  // A data set advances by TotalSize: the next element starts right after the odd byte.
  const Bytes two = Cat({Short(0x0028, 0x0010, "US", {0x00, 0x02, 0x07}), Short(0x0028, 0x0011, "US", {1, 0})});
  // The first element takes 8 + 3 = 11 bytes, so the second must be found at offset 11. Rounding
  // the odd length up or down would land inside or before its tag.
  Owned first = Read(f, two);
  ASSERT_NE(first, nullptr);
  Owned next(f.ReadElement(two.data() + first->TotalSize(), two.data() + two.size()));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Tag(), 0x00280011u);
}

// ---------------------------------------------------------------------------
// Converting

namespace {

using BEUShortDDE = TanDDE<ExplicitShortBEHeader, TanCVSingle<std::uint16_t, TanBEV>>;
using BEWordsDDE = TanDDE<ExplicitLongBEHeader, TanCVArray<std::uint16_t, TanBEV>>;

}  // namespace

TEST(ExplicitDDEFactoryConvert, ValuesAreCopiedPaddedOrByteSwapped) {
  Factory f;
  // Unlike reading, converting brings lengths to an even number: text gains a space, UI a NUL, and
  // the stray third byte of the US value is dropped. Sequences get their lengths computed from the
  // converted children. In the odd-group case "X" grows to "X ", so the element takes 8 + 2 = 10
  // bytes, which is the item length, and the sequence holds 8 + 10 = 18. An empty item leaves a
  // sequence length of 8, its header alone.
  const struct {
    const char* name;
    Bytes source;  // read with this factory, then converted
    Bytes expected;
  } read[] = {
      {"LO gains a space", Short(0x0008, 0x1030, "LO", Text("ABC")), Short(0x0008, 0x1030, "LO", Text("ABC "))},
      {"UI gains a NUL", Short(0x0008, 0x0016, "UI", Text("1.2.3")),
       Short(0x0008, 0x0016, "UI", {'1', '.', '2', '.', '3', 0})},
      {"US keeps whole values", Short(0x0028, 0x0010, "US", {0x00, 0x02, 0x07}),
       Short(0x0028, 0x0010, "US", {0x00, 0x02})},
      {"UT", Long(0x0040, 0xA160, "UT", Text("odd")), Long(0x0040, 0xA160, "UT", Text("odd "))},
      {"OL", Long(0x0066, 0x0040, "OL", {1, 2, 3, 4}), Long(0x0066, 0x0040, "OL", {1, 2, 3, 4})},
      {"SV", Long(0x0018, 0x6001, "SV", {1, 2, 3, 4, 5, 6, 7, 8}), Long(0x0018, 0x6001, "SV", {1, 2, 3, 4, 5, 6, 7, 8})},
      {"sequence of undefined length gets a defined one and no delimiter",
       Cat({Long(0x0008, 0x1140, "SQ", 0xFFFFFFFF), kItemUndefined, kItemEnd, kSequenceEnd}),
       Cat({Long(0x0008, 0x1140, "SQ", 8), ItemHeader(0xE000, 0)})},
      {"odd-group sequence keeps a defined length",
       Cat({Long(0x0009, 0x1010, "SQ", 0xFFFFFFFF), kItemUndefined, Short(0x0009, 0x1011, "LO", Text("X")), kItemEnd,
            kSequenceEnd}),
       Cat({Long(0x0009, 0x1010, "SQ", 18), ItemHeader(0xE000, 10), Short(0x0009, 0x1011, "LO", Text("X "))})},
  };
  for (const auto& c : read) {
    SCOPED_TRACE(c.name);
    Owned source = Read(f, c.source);
    ASSERT_NE(source, nullptr);
    Owned converted(f.ConvertElement(source.get()));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(Encode(*converted), c.expected);
    // Conversion must build a new element: padding or delimiter changes made in place would show
    // up here as a changed source.
    EXPECT_EQ(Encode(*source), c.source);  // the source is left as it was
  }

  // From big endian.
  BEUShortDDE rows(0x0028, 0x0010, VR_US, 0);
  // The big-endian element holds 512 as 02 00, and the converted one must hold 00 02. The number
  // stays the same while its bytes change order.
  rows.PushUShort(512);
  Owned us(f.ConvertElement(&rows));
  ASSERT_NE(us, nullptr);
  EXPECT_EQ(Encode(*us), Short(0x0028, 0x0010, "US", {0x00, 0x02}));

  const std::uint8_t words[] = {0x12, 0x34, 0xAB, 0xCD};  // 1234h, ABCDh in big-endian order
  // The swap works on each 16-bit word, not on the value as a whole: 12 34 AB CD becomes 34 12 CD
  // AB.
  BEWordsDDE lut(0x0028, 0x1201, VR_OW, 4u, words);
  Owned ow(f.ConvertElement(&lut));
  ASSERT_NE(ow, nullptr);
  EXPECT_EQ(Encode(*ow), Long(0x0028, 0x1201, "OW", {0x34, 0x12, 0xCD, 0xAB}));
}

TEST(ExplicitDDEFactoryConvert, RefusesWhatItCannotRepresent) {
  Factory f;
  // A numeric VR over a text value.
  TanDDE<ExplicitShortLEHeader, TanCharArray> wrongClass(0x0028, 0x0010, VR_US, 2u, "12");
  // The two characters would fit a 16-bit number, but the storage class holds text while the VR
  // says US, so the result is null and not a guess.
  EXPECT_EQ(f.ConvertElement(&wrongClass), nullptr);
  // Delimiters and null.
  Owned delimiter(f.NewItem(true));
  // An item built with undefined length has its end delimiter as its only child. Passed in
  // directly, the delimiter is refused; inside an item that is being converted it is just left
  // out.
  EXPECT_EQ(f.ConvertElement(delimiter->AsItem()->At(0)), nullptr);
  EXPECT_EQ(f.ConvertElement(nullptr), nullptr);
  // Too long for a 16-bit length: an implicit-style LT of 70000 bytes, UL of 20000 values.
  const std::string big(70000, 'x');
  // The implicit header has a 32-bit length, so the source itself is valid. Only the 16-bit length
  // of the explicit short header, at most 65535, stands in the way.
  TanDDE<ImplicitLEHeader, TanTextArray> comments(0x0020, 0x4000, VR_LT, std::string_view(big));
  EXPECT_EQ(f.ConvertElement(&comments), nullptr);
  TanDDE<ImplicitLEHeader, TanCVSingle<std::uint32_t, TanLEV>> longs(0x0018, 0x1063, VR_UL, 0);
  // 20000 values of 4 bytes make 80000 bytes, again more than 65535.
  for (int i = 0; i < 20000; ++i) longs.PushULong(static_cast<std::uint32_t>(i));
  EXPECT_EQ(f.ConvertElement(&longs), nullptr);
}

TEST(ExplicitDDEFactoryConvert, LUTDataTooLongForAShortHeaderBecomesOW) {
  Factory f;
  // 40000 values of 2 bytes are 80000 bytes, too many for US with its short header. In contrast to
  // the UL case above, this element changes its VR to OW, whose long header can hold the length,
  // and is not refused.
  TanDDE<ImplicitLEHeader, TanCVSingle<std::uint16_t, TanLEV>> lut(0x0028, 0x3006, VR_US, 0);
  for (int i = 0; i < 40000; ++i) lut.PushUShort(static_cast<std::uint16_t>(i * 3));
  Owned e(f.ConvertElement(&lut));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->IsValid());
  EXPECT_EQ(e->VR(), VR_OW);
  EXPECT_EQ(e->HeaderSize(), 12u);
  EXPECT_EQ(e->Length(), 80000u);
  std::uint16_t v = 0;
  // Reading the last value shows that nothing was cut off. 39999 * 3 = 119997 wraps to 54461 in 16
  // bits, both when it was pushed and in the expected value.
  e->GetUShortAt(v, 39999);
  EXPECT_EQ(v, static_cast<std::uint16_t>(39999 * 3));
}

TEST(ExplicitDDEFactoryConvert, ItemsLeaveOutGroupLengthsAndDelimitersAndGiveKnownUNItsVR) {
  // The children cover the different cases: a group length, a plain standard element, a private
  // creator, a private UN, a UN whose tag the dictionary knows, a UN whose tag it does not know,
  // and the item delimiter.
  const Bytes item = Cat({kItemUndefined, Short(0x0008, 0x0000, "UL", Le32(30)), Short(0x0008, 0x0016, "UI", Text("1.2")),
                          Short(0x0009, 0x0010, "LO", Text("ACME")), Long(0x0009, 0x1001, "UN", {1, 2}),
                          Long(0x0010, 0x1010, "UN", Text("042Y")), Long(0x0018, 0x9999, "UN", {3, 4}), kItemEnd});
  Factory f;
  Owned source = Read(f, item);
  ASSERT_NE(source, nullptr);
  Owned converted(f.ConvertElement(source.get()));
  ASSERT_NE(converted, nullptr);
  TanDDESet& children = *converted->AsItem();
  // The group length 0008,0000 and the delimiter are gone, and the rest keep their order.
  EXPECT_EQ(Tags(children), (std::vector<std::uint32_t>{0x00080016, 0x00090010, 0x00091001, 0x00101010, 0x00189999}));
  // Patient's Age held as UN takes its dictionary VR; the private and the
  // unknown element stay UN.
  EXPECT_EQ(children.Find(0x00101010)->VR(), VR_AS);
  EXPECT_EQ(children.Find(0x00101010)->GetText(), "042Y");
  EXPECT_EQ(children.Find(0x00091001)->VR(), VR_UN);
  EXPECT_EQ(children.Find(0x00189999)->VR(), VR_UN);
  // The source item had an undefined length. Without a delimiter the converted one needs a real
  // length, and it must match the bytes of its children after padding and VR changes.
  EXPECT_NE(converted->Length(), kUndefinedLength);
  EXPECT_EQ(converted->Length(), converted->AsItem()->ByteLength());
  // Asked to drop unknown standard elements, the item drops them as the data set does.
  f.FDropUnknown = true;
  // The same source converts again under the new setting. Only 0018,9999 disappears; the private
  // 0009,1001 stays although it is UN too.
  Owned dropped(f.ConvertElement(source.get()));
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(Tags(*dropped->AsItem()), (std::vector<std::uint32_t>{0x00080016, 0x00090010, 0x00091001, 0x00101010}));
}

TEST(ExplicitDDEFactoryConvert, AnUNSequenceBecomesUNBytesOfItsImplicitItems) {
  // The item length of 12 is 4 tag bytes, 4 length bytes and the 4 characters of "AB^C". Implicit
  // encoding has no VR between tag and length.
  const Bytes implicitItem = Cat({ItemHeader(0xE000, 12), {0x10, 0x00, 0x10, 0x00}, Le32(4), Text("AB^C")});
  const Bytes bytes = Cat({Long(0x0009, 0x1010, "UN", 0xFFFFFFFF), implicitItem, kSequenceEnd});
  Factory f;
  Owned un = Read(f, bytes);
  ASSERT_NE(un, nullptr);
  Owned converted(f.ConvertElement(un.get()));
  ASSERT_NE(converted, nullptr);
  // The UN value becomes the 8 + 12 = 20 bytes of the item, still in implicit encoding. The length
  // is now defined, so the sequence delimiter is dropped.
  EXPECT_EQ(Encode(*converted), Long(0x0009, 0x1010, "UN", implicitItem));
}

// ---------------------------------------------------------------------------
// Building

TEST(ExplicitDDEFactoryNew, ElementsTakeTheDictionaryVRAndTheirValues) {
  const std::uint8_t version[] = {0x00, 0x01};
  const std::uint8_t three[] = {1, 2, 3};
  // What the values mean depends on the VR. For a sequence or an item, a single 1 asks for
  // undefined length and brings the closing delimiter with it, while no values give length 0 and
  // no delimiter. Several text values are joined with the VR's own separator before padding: "A"
  // and "B" as PN give "A=B", three characters, then a space. Byte ranges of odd size get a zero
  // byte, so 1 2 3 becomes 1 2 3 0.
  const struct {
    const char* name;
    std::uint16_t group, element;
    std::vector<TanValueArg> values;
    Bytes expected;
  } cases[] = {
      {"OB from a byte range", 0x0002, 0x0001, {TanBytes{2, version}}, Long(0x0002, 0x0001, "OB", {0x00, 0x01})},
      {"empty PN", 0x0010, 0x0010, {}, Short(0x0010, 0x0010, "PN", {})},
      {"PN joined with =", 0x0010, 0x0010, {"A", "B"}, Short(0x0010, 0x0010, "PN", Text("A=B "))},
      {"CS joined with backslash", 0x0008, 0x0060, {"CT", "MR"}, Short(0x0008, 0x0060, "CS", Text("CT\\MR "))},
      {"US", 0x0028, 0x0010, {512}, Short(0x0028, 0x0010, "US", {0x00, 0x02})},
      {"SS two values", 0x0018, 0x9219, {-1, 2}, Short(0x0018, 0x9219, "SS", {0xFF, 0xFF, 0x02, 0x00})},
      {"FD", 0x0018, 0x9087, {1.5}, Short(0x0018, 0x9087, "FD", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
      {"LT without a text", 0x0020, 0x4000, {}, Short(0x0020, 0x4000, "LT", {})},
      {"LT", 0x0020, 0x4000, {"abc"}, Short(0x0020, 0x4000, "LT", Text("abc "))},
      {"UC, long header", 0x0008, 0x0119, {"X"}, Long(0x0008, 0x0119, "UC", Text("X "))},
      {"UR, long header", 0x0008, 0x0120, {"urn"}, Long(0x0008, 0x0120, "UR", Text("urn "))},
      {"OW padded", 0x0028, 0x1201, {TanBytes{3, three}}, Long(0x0028, 0x1201, "OW", {1, 2, 3, 0})},
      {"Pixel Data is OW", 0x7FE0, 0x0010, {TanBytes{3, three}}, Long(0x7FE0, 0x0010, "OW", {1, 2, 3, 0})},
      {"sequence of undefined length", 0x0008, 0x1140, {1},
       Cat({Long(0x0008, 0x1140, "SQ", 0xFFFFFFFF), kSequenceEnd})},
      {"sequence", 0x0008, 0x1140, {}, Long(0x0008, 0x1140, "SQ", 0u)},
      {"item of undefined length", 0xFFFE, 0xE000, {1}, Cat({kItemUndefined, kItemEnd})},
      {"private element is UN", 0x0009, 0x1001, {TanBytes{3, three}}, Long(0x0009, 0x1001, "UN", {1, 2, 3, 0})},
  };
  Factory f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned e(f.NewElement(c.group, c.element, TanValueArgs(c.values)));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsValid());
    EXPECT_EQ(Encode(*e), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Pixel Data conversion

namespace {

// Context for the callback below: the answer it should give, and a count of how often it was
// asked.
struct ImageInfo {
  std::int32_t bitsAllocated = 0;
  int calls = 0;
};

void FakeImageInfo(void* context, std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t& bitsAllocated,
                   std::string&, std::int32_t&, std::int32_t&) {
  auto* info = static_cast<ImageInfo*>(context);
  ++info->calls;
  // A negative value on entry is left as it is. The other reference parameters are never written,
  // so they keep what the caller put in them.
  if (bitsAllocated >= 0) bitsAllocated = info->bitsAllocated;
}

}  // namespace

TEST(ExplicitDDEFactoryPixelData, NativeDataIsCopiedAsOBOrOWByBitsAllocated) {
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  TanDDE<ImplicitLEHeader, TanOWArrayLE> owLE(0x7FE0, 0x0010, VR_OW, 4u, bytes);
  TanDDE<ExplicitLongBEHeader, TanOWArrayBE> owBE(0x7FE0, 0x0010, VR_OW, 4u, bytes);
  TanDDE<ImplicitLEHeader, TanOBArray> ob(0x7FE0, 0x0010, VR_OB, 4u, bytes);
  // The sources share the same four bytes but differ in header and word order. Bits allocated
  // choose the VR, whatever the source says: 8 gives OB, 16 gives OW. Word order is handled apart
  // from that, so big-endian 01 02 becomes 02 01 even when the result is OB. Without image
  // information the source's VR is kept.
  const struct {
    const char* name;
    iDDE* source;
    std::int32_t bitsAllocated;  // -1: no image information at all
    Bytes expected;
  } cases[] = {
      {"8 bits: OB", &owLE, 8, Long(0x7FE0, 0x0010, "OB", {1, 2, 3, 4})},
      {"16 bits: OW", &ob, 16, Long(0x7FE0, 0x0010, "OW", {1, 2, 3, 4})},
      {"big-endian words are swapped", &owBE, 16, Long(0x7FE0, 0x0010, "OW", {2, 1, 4, 3})},
      {"big-endian words at 8 bits are put in pixel order", &owBE, 8, Long(0x7FE0, 0x0010, "OB", {2, 1, 4, 3})},
      {"unknown bits keep OW", &owLE, -1, Long(0x7FE0, 0x0010, "OW", {1, 2, 3, 4})},
      {"unknown bits keep OB", &ob, -1, Long(0x7FE0, 0x0010, "OB", {1, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh factory for each case, so that a callback set in one cannot answer in the next.
    Factory f;
    ImageInfo info{c.bitsAllocated};
    // The callback is a function paired with a context pointer. `info` must therefore live until
    // the conversion is over.
    if (c.bitsAllocated >= 0) f.FOnGetImageInfo = {&FakeImageInfo, &info};
    Owned e(f.ConvertElement(c.source));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Encode(*e), c.expected);
  }
}

TEST(ExplicitDDEFactoryPixelData, PixelDataOfAnItemTakesTheItemsAttributes) {
  // The item says 8 bits; the data set (callback) would say 16.
  const Bytes item = Cat({kItemUndefined, Short(0x0028, 0x0100, "US", {8, 0}),
                          Long(0x7FE0, 0x0010, "OW", {1, 2, 3, 4}), kItemEnd});
  Factory f;
  ImageInfo info{16};
  f.FOnGetImageInfo = {&FakeImageInfo, &info};
  Owned source = Read(f, item);
  ASSERT_NE(source, nullptr);
  Owned converted(f.ConvertElement(source.get()));
  ASSERT_NE(converted, nullptr);
  iDDE* pixels = converted->AsItem()->Find(0x7FE00010);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->VR(), VR_OB);
  // Zero calls show that the 8 bits came from the item's own 0028,0100 and that the callback was
  // not even asked.
  EXPECT_EQ(info.calls, 0);
  // After the conversion these two members must be null and false again, so the factory holds no
  // pointer to an element of this item when it is used next.
  EXPECT_EQ(f.FPixelTarget, nullptr);
  EXPECT_FALSE(f.FPixelInItem);
}

TEST(ExplicitDDEFactoryPixelData, EncapsulatedDataIsNotConverted) {
  TanLosslessDDEFactory lossless;
  // One fragment of four bytes. The lossless factory can build encapsulated Pixel Data from it,
  // which the explicit factory then refuses with null.
  const TanBytes frames[] = {{4, "abcd"}};
  Owned encapsulated(lossless.NewPixelDataFromFragments(VR_OB, 1, frames));
  ASSERT_NE(encapsulated, nullptr);
  Factory f;
  EXPECT_EQ(f.ConvertElement(encapsulated.get()), nullptr);
}

// ---------------------------------------------------------------------------
// Real files: every element read and written back byte for byte.

namespace {

std::string TestDataPath(const std::string& name) {
  // The first directory wins when both have the name. If neither has it, the result is an empty
  // path, which callers must check or notice through an empty file.
  for (const char* dir : {"/files/", "/derived/"}) {
    const std::string path = std::string(ORVENIX_TESTDATA) + dir + name;
    if (std::ifstream(path).good()) return path;
  }
  return {};
}

Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream buffer iterators copy every byte, whitespace included. A file that cannot be opened
  // gives an empty vector and no error.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the file from `position` element by element, comparing each element's
// encoding with the bytes it came from; stops after group 0002 when `metaOnly`.
// Returns the position reached.
const std::uint8_t* WalkElements(iDDEFactory& f, const Bytes& file, const std::uint8_t* position, bool metaOnly,
                                 std::string* transferSyntax) {
  const std::uint8_t* end = file.data() + file.size();
  while (position < end) {
    // The group is the first two bytes of the tag, low byte first, so 02 00 is group 0002.
    if (metaOnly && (position[0] | position[1] << 8) != 0x0002) break;
    Owned e(f.ReadElement(position, end));
    if (!e) {
      // ADD_FAILURE is non-fatal, which lets this function return a position and lets a caller
      // expect the failure for a damaged file.
      ADD_FAILURE() << "no element at offset " << (position - file.data());
      return position;
    }
    const Bytes encoded = Encode(*e);
    // Compares only as many bytes as the element encodes to; what follows in the file belongs to
    // the next element.
    if (!std::equal(encoded.begin(), encoded.end(), position)) {
      ADD_FAILURE() << "element " << e->TagText() << " encodes differently";
      return position;
    }
    if (transferSyntax && e->Tag() == 0x00020010) *transferSyntax = e->GetText();
    position += e->TotalSize();
  }
  return position;
}

// Files with preamble and meta group among the shared samples, of the given transfer syntaxes, below a size.
std::vector<std::string> SampleFiles(const std::vector<std::string>& syntaxes, long maxSize) {
  std::vector<std::string> names;
  std::ifstream manifest(std::string(ORVENIX_TESTDATA) + "/MANIFEST.tsv");
  std::string line;
  // The first line holds column titles and is skipped.
  std::getline(manifest, line);
  while (std::getline(manifest, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    // The order of the checks matters: the cell count guards the indexing, and the size is parsed
    // only for part10 rows, because std::stol throws on text that is not a number.
    if (cells.size() < 8 || cells[5] != "part10" || std::stol(cells[4]) > maxSize) continue;
    for (const std::string& s : syntaxes)
      if (cells[7] == s) names.push_back(cells[0]);
  }
  return names;
}

}  // namespace

TEST(ExplicitDDEFactoryFiles, SampleFilesReadWholeAndWriteBackUnchanged) {
  // Files whose lengths run past their end: the element concerned is refused.
  const std::set<std::string> corrupt = {
      "pydicom__test_files_MR_truncated.dcm",            // Pixel Data longer than the rest of the file
      "pydicom__test_files_dicomdirtests_DICOMDIR-nooffset",  // last record item longer than the file
  };
  const std::vector<std::string> names = SampleFiles({"1.2.840.10008.1.2.1"}, 1500000);
  // Guards against a missing or mostly unmatched manifest, with which the loop below would pass
  // while testing little or nothing.
  ASSERT_GT(names.size(), 50u);
  Factory f;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = TestDataPath(name);
    ASSERT_FALSE(path.empty());
    const Bytes file = ReadWholeFile(path);
    // The 128-byte preamble and the four characters "DICM" make 132 bytes. This check comes first
    // because the comparison below reads up to that offset.
    ASSERT_GT(file.size(), 132u);
    ASSERT_EQ(std::memcmp(file.data() + 128, "DICM", 4), 0);
    const std::uint8_t* end = file.data() + file.size();
    if (corrupt.count(name)) {
      // Expects exactly one non-fatal failure with this text, so a damaged file must stop at the
      // refused element and not at one that encodes differently.
      EXPECT_NONFATAL_FAILURE(WalkElements(f, file, file.data() + 132, false, nullptr), "no element");
    } else {
      // Reaching the end means that the total sizes add up to the whole file, with no bytes
      // skipped or left over.
      EXPECT_EQ(WalkElements(f, file, file.data() + 132, false, nullptr), end);
    }
  }
}

TEST(ExplicitDDEFactoryFiles, UNSequenceFileReadsAsNestedSequences) {
  // Its data set is one private UN element of undefined length whose items
  // hold implicit VR sequences two levels deep.
  const Bytes file = ReadWholeFile(TestDataPath("pydicom__test_files_UN_sequence.dcm"));
  // Also catches a missing file: the empty path gives an empty vector, and the test stops here.
  ASSERT_GT(file.size(), 132u);
  Factory meta;
  const std::uint8_t* end = file.data() + file.size();
  // The explicit factory reads only the meta group. The walk stops at the first element of another
  // group, where the data set begins.
  const std::uint8_t* dataSet = WalkElements(meta, file, file.data() + 132, true, nullptr);
  TanLosslessDDEFactory lossless;
  Owned un(lossless.ReadElement(dataSet, end));
  ASSERT_NE(un, nullptr);
  EXPECT_EQ(un->Tag(), 0x4453100Cu);
  EXPECT_EQ(un->VR(), VR_UN);
  // One element covers the entire data set. This also means that its encoding is as long as the
  // range compared on the next line.
  EXPECT_EQ(dataSet + un->TotalSize(), end);
  EXPECT_TRUE(std::equal(dataSet, end, Encode(*un).begin()));

  // From here the test goes down through the nesting, item by item: 0008,1115 holds 0008,1199,
  // which holds the UID in 0008,1155. Each lookup is checked for null before the next step uses
  // it.
  TanDDEItemValue* item = un->AsSequence()->At(0)->AsItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Find(0x0020000D)->GetText(), "1.2.840.113619.2.327.3.185221411.476.1398588725.795");
  iDDE* series = item->Find(0x00081115);
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->VR(), VR_SQ);
  iDDE* sop = series->AsSequence()->At(0)->AsItem()->Find(0x00081199);
  ASSERT_NE(sop, nullptr);
  iDDE* instance = sop->AsSequence()->At(0)->AsItem()->Find(0x00081155);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetText(), "1.2.840.113619.2.327.3.185221411.476.1398588726.278.80");
}
