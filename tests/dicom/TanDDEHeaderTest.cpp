/*
 * Checks the header that precedes a data element's value: tag, VR and length, 8 bytes long or 12
 * in the long explicit form. Headers are built from wire bytes or from numbers, read through their
 * accessors and written back, in both byte orders. The last test covers their text forms.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dicom/elements/TanDDEHeader.h"

using namespace QVN_dicom;

namespace {
// Pointers do not convert to unsigned char, so the braces select the vector's range constructor,
// which narrows each int to a byte.
std::vector<unsigned char> Bytes(std::initializer_list<int> b) { return {b.begin(), b.end()}; }
}  // namespace

TEST(TanDDEHeader, TagNumbersOrderUnsigned) {
  const unsigned char le[] = {0xE0, 0x7F, 0x10, 0x00};
  const unsigned char be[] = {0x7F, 0xE0, 0x00, 0x10};
  EXPECT_EQ(MakeTagLE(le), 0x7FE00010u);
  EXPECT_EQ(MakeTagBE(be), 0x7FE00010u);
  EXPECT_GT(MakeTag(0xFFFE, 0xE0DD), MakeTag(0xFFFE, 0xE00D));
  // As a signed 32-bit number 0xFFFEE000 would be negative and sort before pixel data at
  // 0x7FE00010; the order relies on unsigned tags.
  EXPECT_GT(MakeTag(0xFFFE, 0xE000), MakeTag(0x7FE0, 0x0010));
}

// Implicit headers carry no VR, so it follows from tag and length: 0009,1010 is "SQ" with
// undefined length but "UN" with length 4. Items get the lower-case "no".
TEST(TanDDEHeader, ImplicitKindTakesVRFromDictionary) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::uint16_t group, element;
    std::uint32_t length;
    const char* vr;
  } cases[] = {
      {Bytes({0x09, 0x00, 0x10, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}), 0x0009, 0x1010, 0xFFFFFFFFu, "SQ"},
      {Bytes({0x09, 0x00, 0x10, 0x10, 0x04, 0x00, 0x00, 0x00}), 0x0009, 0x1010, 4, "UN"},
      {Bytes({0x09, 0x00, 0x10, 0x00, 0x04, 0x00, 0x00, 0x00}), 0x0009, 0x0010, 4, "LO"},
      {Bytes({0xFE, 0xFF, 0x00, 0xE0, 0xFF, 0xFF, 0xFF, 0xFF}), 0xFFFE, 0xE000, 0xFFFFFFFFu, "no"},
      {Bytes({0x28, 0x00, 0x10, 0x00, 0x02, 0x00, 0x00, 0x00}), 0x0028, 0x0010, 2, "US"},
  };
  for (const auto& c : cases) {
    ImplicitLEHeader h(c.bytes.data());
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.Group(), c.group);
    EXPECT_EQ(h.Element(), c.element);
    EXPECT_EQ(h.Length(), c.length);
    EXPECT_EQ(h.FVR.Text(), c.vr);
    unsigned char out[8];
    h.Write(out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 8), c.bytes);
  }
  // Big-endian item kind: delimiters keep "no".
  const auto be = Bytes({0xFF, 0xFE, 0xE0, 0xDD, 0x00, 0x00, 0x00, 0x00});
  ImplicitBEHeader bh(be.data());
  EXPECT_EQ(bh.Tag(), 0xFFFEE0DDu);
  EXPECT_EQ(bh.FVR.Text(), "no");
}

TEST(TanDDEHeader, ExplicitKindsRoundTripInBothOrders) {
  // Bytes 6 and 7 are reserved. They hold AB CD here to show that reading ignores them and writing
  // puts zeros there. The length 00 10 00 00 is 0x1000, or 4096.
  const auto longLE = Bytes({0xE0, 0x7F, 0x10, 0x00, 0x4F, 0x42, 0xAB, 0xCD, 0x00, 0x10, 0x00, 0x00});
  ExplicitLongLEHeader h(longLE.data());
  EXPECT_EQ(h.Tag(), 0x7FE00010u);
  EXPECT_EQ(h.FVR.Text(), "OB");
  EXPECT_EQ(h.Length(), 4096u);
  unsigned char out[12];
  h.Write(out);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 12),
            Bytes({0xE0, 0x7F, 0x10, 0x00, 0x4F, 0x42, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00}));

  // The short form has two length bytes right after the VR. The VR letters keep their order in big
  // endian, while the numbers are swapped.
  const auto shortBE = Bytes({0x00, 0x28, 0x00, 0x10, 0x55, 0x53, 0x00, 0x02});
  ExplicitShortBEHeader b(shortBE.data());
  EXPECT_EQ(b.Group(), 0x0028);
  EXPECT_EQ(b.Element(), 0x0010);
  EXPECT_EQ(b.FVR.Text(), "US");
  EXPECT_EQ(b.Length(), 2u);
  unsigned char out8[8];
  b.Write(out8);
  EXPECT_EQ(std::vector<unsigned char>(out8, out8 + 8), shortBE);

  // From numbers: the big-endian kinds store wire order, the VR unchanged.
  ExplicitLongBEHeader n(0x7FE0, 0x0010, VR_OW, 0x01020304);
  n.Write(out);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 12),
            Bytes({0x7F, 0xE0, 0x00, 0x10, 'O', 'W', 0x00, 0x00, 0x01, 0x02, 0x03, 0x04}));
}

TEST(TanDDEHeader, TextForms) {
  // Only 0xFFFFFFFF prints in hexadecimal with an "h", as the mark of undefined length; one less
  // is an ordinary decimal number. In the 16-bit form 0xFFFF is a plain 65535.
  ImplicitLEHeader undefined(0x0008, 0x1140, VR_SQ, 0xFFFFFFFFu);
  EXPECT_EQ(undefined.FLength.Text(), "FFFFFFFFh");
  ImplicitLEHeader big(0x0008, 0x1140, VR_SQ, 0xFFFFFFFEu);
  EXPECT_EQ(big.FLength.Text(), "4294967294");
  ExplicitShortLEHeader shortMax(0x0008, 0x0016, VR_UI, 0xFFFF);
  EXPECT_EQ(shortMax.FLength.Text(), "65535");
  EXPECT_EQ(shortMax.FTag.Text(), "0008,0016");
  ExplicitShortBEHeader be(0x7FE0, 0x0010, VR_OW, 0);
  EXPECT_EQ(be.FTag.FGroup.Text(), "7FE0");
  // The first letter sits in the low byte: 0x5153 is 0x53 'S', then 0x51 'Q'.
  EXPECT_EQ(VRCodeText(0x5153), "SQ");
  EXPECT_EQ(VRCodeText(0x6F6E), "no");
  EXPECT_EQ(MakeVRCode("UN"), 0x4E55);
  EXPECT_EQ(MakeVRCode("OB"), 0x424F);
}
