/*
 * Tests the value classes by themselves, without an element around them: byte buffers, texts and
 * sets of numbers. Reports hooks into a value's length callback and keeps the lengths in order, so
 * the tests can check how often a change was announced as well as its size. CheckCounter counts
 * failed checks for as long as it is in scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicom/elements/TanCVArray.h"
#include "dicom/elements/TanCharArray.h"
#include "dicom/elements/TanValueSet.h"
#include "dicom/elements/TanVRCode.h"
#include "platform/Check.h"

using namespace QVN_dicom;

namespace {

// Records the length reports of a value.
struct Reports {
  std::vector<std::uint32_t> lengths;
  // The callback is a function pointer plus an owner pointer, so this must be static and cast the
  // owner back.
  static void On(void* owner, std::uint32_t n) { static_cast<Reports*>(owner)->lengths.push_back(n); }
  // The value keeps the address of this object, which therefore must not move while attached.
  void Attach(TanValueBasis& v) { v.FOnLengthChanged = {&Reports::On, this}; }
};

int g_checks = 0;
void CountCheck(const char*, const char*, int) { ++g_checks; }

// The counter restarts at construction and the observer is removed at destruction, so two of these
// must not overlap.
struct CheckCounter {
  CheckCounter() {
    g_checks = 0;
    platform::SetCheckObserver(&CountCheck);
  }
  ~CheckCounter() { platform::SetCheckObserver(nullptr); }
};

}  // namespace

TEST(TanValueBuffer, NewValuesArePaddedByVR) {
  TanCharArray lo(VR_LO, 5, "ABCDE");
  // A new value of odd length grows to an even one: 5 becomes 6. The pad is a space for LO and a
  // zero byte for UI, while VR_no gets none.
  EXPECT_EQ(lo.FLength, 6u);
  EXPECT_EQ(lo.FData[5], ' ');
  TanCharArray ui(VR_UI, 5, "1.2.3");
  EXPECT_EQ(ui.FLength, 6u);
  EXPECT_EQ(ui.FData[5], 0);
  TanOBArray item(VR_no, 5, "ABCDE");
  EXPECT_EQ(item.FLength, 5u);
  // Data marked as read keeps its odd length, so it is not altered by loading.
  TanCharArray read(kAsRead, VR_LO, "ABCDE", 5);
  EXPECT_EQ(read.FLength, 5u);
  TanCharArray empty(VR_CS, 0);
  EXPECT_EQ(empty.FData, nullptr);
  EXPECT_TRUE(empty.FValid);
}

TEST(TanValueBuffer, SetLengthRefillsAndReports) {
  TanCharArray cs(VR_CS, 4, "ABCD");
  Reports r;
  r.Attach(cs);
  EXPECT_TRUE(cs.SetLength(4));  // same length: refilled, nothing reported
  // Setting a length discards the old content, even when the size is unchanged, so text must be
  // written afterwards.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cs.FData), 4), "    ");
  EXPECT_TRUE(r.lengths.empty());
  EXPECT_TRUE(cs.SetLength(0));
  EXPECT_EQ(cs.FData, nullptr);
  EXPECT_TRUE(cs.SetLength(0));  // re-establishes the empty value and reports again
  EXPECT_EQ(r.lengths, (std::vector<std::uint32_t>{0, 0}));
  // The undefined length is no size: refused, value unchanged.
  EXPECT_TRUE(cs.SetLength(2));
  EXPECT_FALSE(cs.SetLength(0xFFFFFFFFu));
  // The refusal still clears the valid flag, although the length stays 2.
  EXPECT_FALSE(cs.FValid);
  EXPECT_EQ(cs.FLength, 2u);
}

TEST(TanCharArray, TextPartsAndAppend) {
  TanCharArray cs(VR_CS, 0);
  Reports r;
  r.Attach(cs);
  cs.SetText("ABC");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cs.FData), cs.FLength), "ABC ");
  // One report arrives, and it carries the padded length 4 rather than the 3 characters given.
  EXPECT_EQ(r.lengths, std::vector<std::uint32_t>{4});

  TanCharArray parts(kAsRead, VR_CS, "A\\B\\", 4);
  // Two separators make three parts, the last one empty.
  EXPECT_EQ(parts.Count(), 3);
  EXPECT_EQ(parts.Value(0), "A");
  EXPECT_EQ(parts.Value(2), "");
  EXPECT_EQ(parts.Value(7), "");
  EXPECT_EQ(TanCharArray(VR_CS, 0).Count(), 0);

  TanCharArray a(kAsRead, VR_LO, "A ", 2);
  // The pad space of the old text is dropped before the separator is added; otherwise it would end
  // up inside the first part.
  a.Append("B");
  EXPECT_EQ(a.ToText(), "A\\B");
  TanCharArray e(VR_LO, 0);
  e.Append("B");
  EXPECT_EQ(e.ToText(), "B");
  TanCharArray pn(VR_PN, 0);
  pn.FSeparator = '=';
  pn.Append("A");
  pn.Append("B");
  EXPECT_EQ(pn.ToText(), "A=B");
}

TEST(TanCVArray, ByteArrayTextShowsFirst70Bytes) {
  std::string hundred(100, 'x');
  TanOBArray ob(kAsRead, VR_OB, hundred.data(), 100);
  EXPECT_EQ(ob.ToText(), std::string(70, 'x'));
  TanTextArray lt(VR_LT, std::string(" long text  "));
  EXPECT_EQ(lt.ToText(), "long text");
}

TEST(TanCVArray, OffsetTablePushAndPop) {
  TanOFArrayLE table(VR_no, 0);
  Reports r;
  r.Attach(table);
  table.PushBack(7);
  // Each entry takes 4 bytes, stored low byte first.
  EXPECT_EQ(r.lengths, std::vector<std::uint32_t>{4});
  EXPECT_EQ(std::vector<unsigned char>(table.FData, table.FData + 4), (std::vector<unsigned char>{7, 0, 0, 0}));
  table.PushBack(9);
  std::uint32_t v = 0;
  EXPECT_TRUE(table.PopFront(v));
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(table.Count(), 1u);
  // After the pop the remaining entry has moved to index 0.
  EXPECT_EQ(table.At(0), 9u);
  EXPECT_TRUE(table.PopFront(v));
  EXPECT_EQ(r.lengths.back(), 0u);
  // Created only now, so that the two refused calls below are the only ones counted.
  CheckCounter checks;
  EXPECT_FALSE(table.PopFront(v));  // empty: refused
  EXPECT_EQ(table.At(3), 0u);       // out of range: neutral
  EXPECT_EQ(g_checks, 2);
}

TEST(TanCVArray, BigEndianWords) {
  TanOWArrayBE ow(VR_OW, 4);
  ow.SetAt(0, 0x1234);
  EXPECT_EQ(ow.FData[0], 0x12);
  EXPECT_EQ(ow.FData[1], 0x34);
  // At undoes the storage order, so callers work with plain numbers whatever the byte order.
  EXPECT_EQ(ow.At(0), 0x1234);
}

TEST(TanValueSet, TextOfNumbers) {
  TanCVSingle<std::uint16_t, TanLEV> us(VR_US, 0);
  EXPECT_EQ(us.ToText(), "");
  for (int i = 1; i <= 3; ++i) us.PushBack(static_cast<std::uint16_t>(i));
  EXPECT_EQ(us.ToText(), "1|2|3");

  auto textOf = [](int n) {
    TanCVSingle<std::uint32_t, TanLEV> ul(VR_UL, n);
    for (int i = 0; i < n; ++i) ul.PushBack(1);
    return ul.ToText();
  };
  std::string all45;
  for (int i = 0; i < 45; ++i) all45 += i ? "|1" : "1";
  // 45 one-digit values are shown in full: 45 digits and 44 bars, 89 characters.
  EXPECT_EQ(textOf(45), all45);
  std::string first46;
  for (int i = 0; i < 46; ++i) first46 += "1|";
  // From 46 values on, the text is 46 values with their bars and then dots, so 46 and 100 values
  // read the same.
  EXPECT_EQ(textOf(46), first46 + "...");
  EXPECT_EQ(textOf(100), first46 + "...");

  TanCVSingle<float, TanLEV> fl(VR_FL, 0);
  fl.PushBack(0.1f);
  // The float is widened to double and shown with 15 significant digits, which exposes its
  // rounding.
  EXPECT_EQ(fl.ToText(), "0.100000001490116");
  TanCVSingle<double, TanBEV> fd(VR_FD, 0);
  fd.PushBack(0.000001);
  fd.PushBack(1e20);
  // Exponents carry neither a plus sign nor leading zeros.
  EXPECT_EQ(fd.ToText(), "1E-6|1E20");
  TanCVSingle<std::int16_t, TanBEV> ss(VR_SS, 0);
  ss.PushBack(-5);
  EXPECT_EQ(ss.ToText(), "-5");
}

TEST(TanValueSet, BigEndianStorageAndReports) {
  Reports r;  // outlives the value, which reports 0 when destroyed
  TanCVSingle<std::uint16_t, TanBEV> us(VR_US, 0);
  r.Attach(us);
  us.PushBack(0x1234);
  EXPECT_EQ(us.WireBytes()[0], 0x12);
  EXPECT_EQ(us.WireBytes()[1], 0x34);
  EXPECT_EQ(us.ToText(), "4660");
  EXPECT_EQ(r.lengths, std::vector<std::uint32_t>{2});
  us.Clear();
  EXPECT_EQ(r.lengths.back(), 0u);

  const unsigned char raw[] = {0x00, 0x02, 0x01, 0x00, 0xFF};  // a byte past the last value
  TanCVSingle<std::uint16_t, TanBEV> fromRaw(VR_US, raw, 5);
  // 5 / 2 leaves two whole values, 0x0002 and 0x0100; the fifth byte belongs to none.
  EXPECT_EQ(fromRaw.Count(), 2);
  EXPECT_EQ(fromRaw.At(0), 2);
  EXPECT_EQ(fromRaw.At(1), 256);
  EXPECT_EQ(fromRaw.ByteLength(), 5u);  // kept, so it encodes back unchanged
  unsigned char out[5] = {};
  fromRaw.CopyTo(out);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 5), std::vector<unsigned char>(raw, raw + 5));
}

TEST(TanValueSet, OutOfRangeIsNeutral) {
  CheckCounter checks;
  TanCVSingle<std::uint16_t, TanLEV> us(VR_US, 0);
  us.PushBack(7);
  EXPECT_EQ(us.At(1), 0);
  EXPECT_FALSE(us.SetAt(1, 3));
  // Reading and writing past the end each report one check.
  EXPECT_EQ(g_checks, 2);
}
