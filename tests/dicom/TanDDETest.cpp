/*
 * Builds DICOM data elements by combining a header type with a value type in the TanDDE template,
 * then compares their accessors and encoded bytes with byte sequences written out by hand. Values
 * are filled through the iDDE interface or changed directly in FDDEValue, and sizes and lengths
 * are read back from the element, which shows the header following its value. Encode supplies the
 * bytes for the comparisons.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dicom/elements/TanDDE.h"

using namespace QVN_dicom;

namespace {

// Write receives a bare pointer and no size, so the buffer has to be allocated from TotalSize
// first.
std::vector<unsigned char> Encode(const iDDE& e) {
  std::vector<unsigned char> out(e.TotalSize());
  e.Write(out.data());
  return out;
}


}  // namespace

TEST(TanDDE, UnsignedShortInEveryHeaderKind) {
  using BEUS = TanDDE<ExplicitShortBEHeader, TanCVSingle<std::uint16_t, TanBEV>>;
  using LEUS = TanDDE<ExplicitShortLEHeader, TanCVSingle<std::uint16_t, TanLEV>>;
  using IMUS = TanDDE<ImplicitLEHeader, TanCVSingle<std::uint16_t, TanLEV>>;
  // The last argument creates no value: after a single push the length is 2 bytes, not 4.
  std::unique_ptr<iDDE> be(new BEUS(0x0028, 0x0010, VR_US, 1));
  std::unique_ptr<iDDE> le(new LEUS(0x0028, 0x0010, VR_US, 1));
  std::unique_ptr<iDDE> im(new IMUS(0x0028, 0x0010, VR_US, 1));
  for (iDDE* e : {be.get(), le.get(), im.get()}) {
    // 512 is 0x0200, so its two bytes differ and a swapped byte order shows in the encodings
    // below.
    e->PushUShort(512);
    // Both header kinds take 8 bytes: tag 4, VR 2 and length 2 when explicit, tag 4 and length 4
    // when implicit. The value adds 2.
    EXPECT_EQ(e->TotalSize(), 10u);
    EXPECT_EQ(e->Group(), 0x0028);
    EXPECT_EQ(e->Element(), 0x0010);
    EXPECT_EQ(e->Tag(), 0x00280010u);
    EXPECT_EQ(e->Length(), 2u);
    EXPECT_EQ(e->GetUShort(), 512);
    // Reached through the part interfaces, the same answers.
    EXPECT_EQ(static_cast<iVL*>(e)->Length(), 2u);
    EXPECT_EQ(static_cast<iVR*>(e)->VR(), VR_US);
    EXPECT_EQ(e->FTagPart()->FElementPart()->Element(), 0x0010);
    EXPECT_EQ(e->FHeaderPart()->FVLPart()->LengthText(), "2");
  }
  EXPECT_EQ(Encode(*be), (std::vector<unsigned char>{0x00, 0x28, 0x00, 0x10, 'U', 'S', 0x00, 0x02, 0x02, 0x00}));
  EXPECT_EQ(Encode(*le), (std::vector<unsigned char>{0x28, 0x00, 0x10, 0x00, 'U', 'S', 0x02, 0x00, 0x00, 0x02}));
  EXPECT_EQ(Encode(*im), (std::vector<unsigned char>{0x28, 0x00, 0x10, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02}));
}

TEST(TanDDE, BigEndianHeaderFromWireBytes) {
  const unsigned char wire[] = {0x7F, 0xE0, 0x00, 0x10, 'O', 'W', 0, 0, 0, 0, 0, 4, 1, 2, 3, 4};
  // The long header covers 12 bytes (tag 4, VR 2, reserved 2, length 4), so the value starts at
  // wire + 12.
  TanDDE<ExplicitLongBEHeader, TanOWArrayBE> e(ExplicitLongBEHeader(wire), kAsRead, VR_OW, wire + 12, 4u);
  EXPECT_EQ(e.Group(), 0x7FE0);
  EXPECT_EQ(e.Element(), 0x0010);
  EXPECT_EQ(e.GroupText(), "7FE0");
  EXPECT_EQ(e.TagText(), "7FE0,0010");
  EXPECT_EQ(e.HeaderSize(), 12u);
  std::uint16_t w = 0;
  e.GetUShortAt(w, 1);
  // Index 1 counts words, not bytes: it selects bytes 3 and 4, read high byte first.
  EXPECT_EQ(w, 0x0304);
  EXPECT_EQ(Encode(e), std::vector<unsigned char>(wire, wire + 16));
}

TEST(TanDDE, DelimitersAndLongHeader) {
  TanDelimiterDDE le(0xFFFE, 0xE00D, VR_no);
  TanDelimiterDDEBE be(0xFFFE, 0xE00D, VR_no);
  EXPECT_EQ(le.TotalSize(), 8u);
  EXPECT_EQ(Encode(le), (std::vector<unsigned char>{0xFE, 0xFF, 0x0D, 0xE0, 0, 0, 0, 0}));
  EXPECT_EQ(Encode(be), (std::vector<unsigned char>{0xFF, 0xFE, 0xE0, 0x0D, 0, 0, 0, 0}));
  EXPECT_EQ(le.VRText(), "no");

  TanDDE<ExplicitLongLEHeader, TanOBArray> ob(0x0009, 0x1001, VR_OB, 2u, "ab");
  EXPECT_EQ(ob.HeaderSize(), 12u);
  EXPECT_EQ(ob.TotalSize(), 14u);
  auto bytes = Encode(ob);
  // The long form has two reserved bytes after the VR, which must be written as zero.
  EXPECT_EQ(bytes[6], 0);
  EXPECT_EQ(bytes[7], 0);
}

TEST(TanDDE, UndefinedLengthSequenceFollowsContent) {
  TanDDE<ExplicitLongLEHeader, TanDDESequenceValue> sq(0x0008, 0x1140, VR_SQ);
  sq.SetUndefinedLength();
  sq.FDDEValue.Append(new TanDelimiterDDE(0xFFFE, 0xE0DD, VR_no));
  sq.FDDEValue.InsertSorted(new TanItemDDE(0xFFFE, 0xE000, VR_no));
  EXPECT_EQ(sq.Length(), 0xFFFFFFFFu);
  EXPECT_EQ(sq.LengthText(), "FFFFFFFFh");
  EXPECT_EQ(sq.TotalSize(), 12u + 8u + 8u);
  sq.FDDEValue.EraseAt(0);
  // The undefined length lasts while an entry remains; only emptying the sequence turns it into 0.
  EXPECT_EQ(sq.Length(), 0xFFFFFFFFu);
  EXPECT_EQ(sq.TotalSize(), 12u + 8u);
  sq.FDDEValue.Clear();
  EXPECT_EQ(sq.Length(), 0u);
}

TEST(TanDDE, ValidityNameAndShortLengthLimit) {
  TanDDE<ExplicitShortLEHeader, TanCharArray> name(0x0010, 0x0010, VR_PN, 3u, "Doe");
  EXPECT_TRUE(name.IsValid());
  EXPECT_EQ(name.Length(), 4u);
  EXPECT_NE(name.Name().find("Patient"), std::string::npos);
  TanDDE<ExplicitShortLEHeader, TanCharArray> retired(0x0020, 0x3105, VR_UN, 0u);
  EXPECT_EQ(retired.Name().rfind("RETIRED - ", 0), 0u);

  name.FDDEValue.FValid = false;
  EXPECT_TRUE(name.IsHeaderValid());
  EXPECT_FALSE(name.IsValid());
  name.FDDEValue.FValid = true;

  // A value too long for the 16-bit length makes the element invalid instead of
  // wrapping its length.
  name.SetText(std::string(70000, 'x'));
  // Cut to 16 bits, 70000 would read as 4464.
  EXPECT_FALSE(name.IsValid());
  name.SetText("Roe");
  EXPECT_TRUE(name.IsValid());
  EXPECT_EQ(name.Length(), 4u);
}
