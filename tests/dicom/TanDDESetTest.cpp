/*
 * Exercises the ordered set of data elements and the views built on it: items of a sequence and
 * frames of encapsulated pixel data. Elements are created with new and handed to a set; those
 * taken out again by Extract or ReleaseItems belong to the test, which deletes them. The tests
 * follow three things a set keeps up to date as it changes: the current index, the valid flag and
 * the byte length, which is passed on to the enclosing elements.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanFrames.h"
#include "dicom/elements/TanItems.h"
#include "platform/Check.h"

using namespace QVN_dicom;

namespace {

using TextDDE = TanDDE<ExplicitShortLEHeader, TanCharArray>;
using SequenceDDE = TanDDE<ExplicitLongLEHeader, TanDDESequenceValue>;
using EPDDDE = TanDDE<ExplicitLongLEHeader, TanEPDValue>;

// The length is that of the text without padding, so an element with the default "AB" takes 8 + 2
// = 10 bytes.
iDDE* Text(std::uint16_t g, std::uint16_t e, const char* text = "AB") {
  return new TextDDE(g, e, VR_LO, static_cast<std::uint32_t>(std::strlen(text)), text);
}

std::vector<std::uint32_t> Tags(const TanDDESet& s) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s.At(i)->Tag());
  return out;
}

// Encapsulated pixel data as the readers build it: offset table, delimiter.
EPDDDE* NewPixelData() {
  auto* e = new EPDDDE(0x7FE0, 0x0010, VR_OB);
  e->SetUndefinedLength();
  // The offset table must be at index 0 and the delimiter last; the tests insert their fragments
  // between them, from index 1 on.
  e->FDDEValue.Append(new TanOffsetTableDDE(0xFFFE, 0xE000, VR_no, 0u));
  e->FDDEValue.Append(new TanDelimiterDDE(0xFFFE, 0xE0DD, VR_no));
  return e;
}

// The check observer is a plain function, so its count has to live outside the test that installs
// it.
int g_checks = 0;
void CountCheck(const char*, const char*, int) { ++g_checks; }

}  // namespace

TEST(TanDDESet, SortedInsertionAndCurrentIndex) {
  TanDDESet s(0, VR_no);
  s.InsertSorted(Text(0x0010, 0x0010));
  s.InsertSorted(Text(0x0008, 0x0016));
  EXPECT_EQ(Tags(s), (std::vector<std::uint32_t>{0x00080016, 0x00100010}));
  // The new element went to index 0, yet the current index is 1: after each sorted insertion in
  // this test it names the last position, not the inserted element.
  EXPECT_EQ(s.FCurrent, 1);
  s.InsertSorted(Text(0x0020, 0x000D));
  EXPECT_EQ(s.FCurrent, 2);
  iDDE* second = Text(0x0010, 0x0010, "XY");
  s.InsertSorted(second);
  EXPECT_EQ(s.At(2), second);  // after its equal
  EXPECT_EQ(s.FCurrent, 3);

  EXPECT_EQ(s.Find(0x00090010), nullptr);
  s.FCurrent = 1;
  EXPECT_EQ(s.FindNext(0x00080016), nullptr);  // lies before the current index
  EXPECT_EQ(s.FCurrent, 1);
  // A hit moves the current index to the element found, whereas the miss above left it alone.
  EXPECT_EQ(s.IndexOfNext(0x0020000D), 3);
  EXPECT_EQ(s.FCurrent, 3);

  // Remove of an absent tag changes nothing.
  const int current = s.FCurrent;
  s.Remove(0x00090010);
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(s.FCurrent, current);
  EXPECT_TRUE(s.FValid);
}

TEST(TanDDESet, SearchesOnAListOutOfOrder) {
  // Append keeps stream order; a search stops at the first larger tag.
  TanDDESet s(0, VR_no);
  s.Append(Text(0x0010, 0x0010));
  s.Append(Text(0x0008, 0x0016));
  // The list starts with 0010,0010, which is already larger than the tag sought, so the search
  // ends before it reaches index 1.
  EXPECT_EQ(s.Find(0x00080016), nullptr);
  EXPECT_EQ(s.IndexOf(0x00100010), 0);
  // Sorted insertion also stops at the first larger tag, which puts 0009,0010 at index 0 although
  // a smaller tag stands at the end.
  s.InsertSorted(Text(0x0009, 0x0010));
  EXPECT_EQ(s.IndexOf(0x00090010), 0);
  s.EraseAt(2);  // back in order
  EXPECT_EQ(s.IndexOf(0x00100010), 1);
}

TEST(TanDDESet, ValidFlagFollowsOperations) {
  TanDDESet s(0, VR_no);
  auto* bad = static_cast<TextDDE*>(Text(0x0008, 0x0020));
  bad->FDDEValue.FValid = false;
  s.Append(bad);
  EXPECT_FALSE(s.FValid);
  EXPECT_EQ(s.FErrorText, "Some elements is not initialized.");
  s.Append(Text(0x0008, 0x0030));
  // Append takes the flag from the element just added, so the set reads as valid while the bad
  // element is still in it. Extract looks at the remaining elements again and finds it.
  EXPECT_TRUE(s.FValid);
  EXPECT_EQ(s.FErrorText, "");
  iDDE* out = nullptr;
  s.Extract(1, out);
  EXPECT_FALSE(s.FValid);  // AllValid of the rest
  delete out;

  iDDE* only = nullptr;
  TanDDESet one(0, VR_no);
  iDDE* e = Text(0x0008, 0x0020);
  one.Append(e);
  one.Extract(0, only);
  EXPECT_EQ(only, e);
  // An emptied set has no current element, which -1 expresses. The extracted element's notify flag
  // must be off, since it no longer has a set to report to.
  EXPECT_EQ(one.FCurrent, -1);
  EXPECT_FALSE(only->FNotifyParent);
  delete only;
}

TEST(TanDDESet, LengthChainReachesTheTop) {
  // An item of defined length inside a sequence of defined length.
  SequenceDDE sq(0x0008, 0x1140, VR_SQ);
  auto* item = new TanItemDDE(0xFFFE, 0xE000, VR_no);
  sq.FDDEValue.Append(item);
  item->FDDEValue.Append(Text(0x0008, 0x1150, "1.2.3.4.5.6.7.8.9.10"));  // TotalSize 28
  // The value has 20 characters, so the element takes 8 + 20 = 28 bytes; the sequence adds the
  // item's own 8-byte header and reaches 36.
  EXPECT_EQ(item->Length(), 28u);
  EXPECT_EQ(sq.Length(), 36u);
  item->FDDEValue.InsertSorted(Text(0x0008, 0x1155));  // TotalSize 10
  EXPECT_EQ(item->Length(), 38u);
  EXPECT_EQ(sq.Length(), 46u);
  // A value deep inside changes size: every enclosing length follows.
  item->FDDEValue.At(0)->SetText("1.2");
  // "1.2" is padded to 4 bytes, so the elements take 12 + 10 = 22 bytes, and with the item header
  // the sequence holds 30.
  EXPECT_EQ(item->Length(), 22u);
  EXPECT_EQ(sq.Length(), 30u);

  TanItems items(&sq.FDDEValue);
  EXPECT_EQ(items.Count(), 1);
  // The view returns the item's own set, not a copy, so changes made through it reach the
  // sequence.
  EXPECT_EQ(items.Item(0), &item->FDDEValue);
  TanTags tags(&item->FDDEValue);
  EXPECT_EQ(tags.Count(), 2);
}

TEST(TanDDESet, ReleaseItemsKeepsTheDelimiter) {
  SequenceDDE sq(0x0008, 0x1140, VR_SQ);
  sq.SetUndefinedLength();
  auto* a = new TanItemDDE(0xFFFE, 0xE000, VR_no);
  auto* b = new TanItemDDE(0xFFFE, 0xE000, VR_no);
  sq.FDDEValue.Append(a);
  sq.FDDEValue.Append(b);
  sq.FDDEValue.Append(new TanDelimiterDDE(0xFFFE, 0xE0DD, VR_no));
  TanItems items(&sq.FDDEValue);
  // Items are detached without being deleted, hence the two deletes at the end. The delimiter
  // stays because an undefined length needs it; its 8 bytes are what remains.
  items.ReleaseItems();
  EXPECT_EQ(sq.FDDEValue.Count(), 1);
  EXPECT_EQ(sq.FDDEValue.FCurrent, 0);
  EXPECT_EQ(sq.FDDEValue.ByteLength(), 8u);
  EXPECT_FALSE(a->FNotifyParent);
  EXPECT_FALSE(b->FNotifyParent);
  delete a;
  delete b;
}

TEST(TanFrames, CountsByOffsetTable) {
  std::unique_ptr<EPDDDE> px(NewPixelData());
  EXPECT_EQ(px->FDDEValue.FFrames.Count(), 0);
  px->FDDEValue.InsertAt(1, new TanFragmentDDE(0xFFFE, 0xE000, VR_no, 4u, "abcd"));
  // With an empty offset table the fragments present count as one frame. Once the table has
  // entries, their number decides: two below, though there is still one fragment.
  EXPECT_EQ(px->FDDEValue.FFrames.Count(), 1);
  EXPECT_FALSE(px->FDDEValue.FFrames.HasOffsetTable());
  auto* table = px->FDDEValue.At(0)->Cast<TanOFArrayLE>();
  table->PushBack(0);
  table->PushBack(12);
  EXPECT_EQ(px->FDDEValue.FFrames.Count(), 2);
}

TEST(TanFrames, EncodingTwoFramesWithPadding) {
  std::unique_ptr<EPDDDE> px(NewPixelData());
  {
    TanFrame f(px->FDDEValue.FFrames);
    // Five bytes are padded with a zero to six, and the fragment's VR becomes VR_NO, which sets it
    // apart from the unpadded VR_no.
    f.AddFragment(5, "12345", true);
  }
  {
    TanFrame f(px->FDDEValue.FFrames);
    f.AddFragment(8, "abcdefgh", true);
  }
  TanFrames& frames = px->FDDEValue.FFrames;
  ASSERT_EQ(frames.Count(), 2);
  EXPECT_EQ(frames.Offset(0), 0u);
  // Offsets count from the first fragment's header: 8 header bytes and 6 of data put the second
  // frame at 14.
  EXPECT_EQ(frames.Offset(1), 14u);
  TanFrame f0(frames, 0), f1(frames, 1);
  EXPECT_EQ(f0.FragmentCount(), 1);
  EXPECT_EQ(f1.FragmentCount(), 1);
  EXPECT_EQ(f0.Size(), 6u);
  EXPECT_EQ(f1.Size(), 8u);
  EXPECT_EQ(f0.Fragment(0)->VR(), VR_NO);
  EXPECT_EQ(f0.Fragment(0)->Data()[5], 0);
  EXPECT_EQ(f1.Fragment(0)->VR(), VR_no);
  // The offset table takes 8 + 2 * 4 = 16 bytes, the fragments 14 and 16, and the delimiter 8,
  // together 54. The element's own length stays undefined.
  EXPECT_EQ(px->FDDEValue.ByteLength(), 54u);
  EXPECT_EQ(px->Length(), 0xFFFFFFFFu);

  // A fragment added to the first frame moves the second frame's offset.
  f0.AddFragment(2, "xy", false);
  // The new fragment takes 8 + 2 = 10 bytes in front of the second frame, so its offset moves from
  // 14 to 24.
  EXPECT_EQ(frames.Offset(1), 24u);
  EXPECT_EQ(f1.Size(), 8u);
  EXPECT_EQ(f0.FragmentCount(), 2);
}

TEST(TanFrames, SingleFrameOfSeveralFragments) {
  std::unique_ptr<EPDDDE> px(NewPixelData());
  for (int i = 0; i < 3; ++i)
    px->FDDEValue.InsertAt(1 + i, new TanFragmentDDE(0xFFFE, 0xE000, VR_no, 2u + 2u * i, "abcdef"));
  TanFrame f(px->FDDEValue.FFrames, 0);
  // The offset table is empty, so the three fragments of 2, 4 and 6 bytes belong to frame 0.
  EXPECT_EQ(f.FragmentCount(), 3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(f.Fragment(j), px->FDDEValue.At(1 + j));
  EXPECT_EQ(f.Size(), 2u + 4u + 6u);
}

TEST(TanFrames, CorruptOffsetTableIsNeutral) {
  g_checks = 0;
  platform::SetCheckObserver(&CountCheck);
  std::unique_ptr<EPDDDE> px(NewPixelData());
  px->FDDEValue.InsertAt(1, new TanFragmentDDE(0xFFFE, 0xE000, VR_no, 4u, "abcd"));
  auto* table = px->FDDEValue.At(0)->Cast<TanOFArrayLE>();
  table->PushBack(0);
  table->PushBack(1000);  // points past every fragment
  // Frame 1 exists by the table's count, but no fragment starts at 1000. Its accessors must answer
  // with 0 or null, and the broken rule must reach the check observer.
  TanFrame f(px->FDDEValue.FFrames, 1);
  EXPECT_EQ(f.FragmentCount(), 0);
  EXPECT_EQ(f.Size(), 0u);
  EXPECT_EQ(f.Fragment(0), nullptr);
  EXPECT_EQ(px->FDDEValue.FFrames.Offset(7), 0u);
  EXPECT_GT(g_checks, 0);
  // The observer is global and would go on counting in later tests if it were left installed.
  platform::SetCheckObserver(nullptr);
}

TEST(TanDDESet, LargeSequenceIsLinear) {
  // 50,000 items appended and encoded (quadratic size bookkeeping would not
  // finish within the test time-out).
  SequenceDDE sq(0x0008, 0x1140, VR_SQ);
  sq.SetUndefinedLength();
  // The delimiter goes in first. Its tag is larger than an item's, so sorted insertion keeps
  // placing items before it and it ends at index 50000.
  sq.FDDEValue.Append(new TanDelimiterDDE(0xFFFE, 0xE0DD, VR_no));
  for (int i = 0; i < 50000; ++i) {
    auto* item = new TanItemDDE(0xFFFE, 0xE000, VR_no);
    item->FDDEValue.InsertSorted(Text(0x0008, 0x1150));
    sq.FDDEValue.InsertSorted(item);
  }
  std::vector<unsigned char> out(sq.TotalSize());
  sq.Write(out.data());
  // 12 bytes of sequence header, 50,000 items of 8 + 10 bytes and the 8-byte delimiter make
  // 900,020.
  EXPECT_EQ(sq.TotalSize(), 12u + 50000u * (8u + 10u) + 8u);
  EXPECT_EQ(sq.FDDEValue.At(50000)->Tag(), kSequenceDelimitationTag);
}
