/*
 * Checks whole data sets: TanIODFactory picks a reader and converter by transfer syntax code, and
 * a TanIOD holds the elements. Bytes are put together with the testbytes helpers and go through
 * ReadWhole or ReadUpTo into a set; the tests then compare success, the number of bytes consumed
 * and the error text. The conversion and merge tests start from sets read the same way and take
 * the target syntax from the factory's code. Byte positions in the expected messages follow from
 * the sizes of the shared elements, so changing kModality or kName changes those messages too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DicomBytes.h"
#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanItems.h"
#include "dicom/encoding/TanIOD.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

using namespace QVN_dicom;
using namespace testbytes;

namespace {

// Lists the tags of one level in stored order, duplicates included. Elements inside sequence items
// do not appear, so a sequence shows up as its own tag alone.
std::vector<std::uint32_t> Tags(const TanDDESet& s) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s.At(i)->Tag());
  return out;
}

// Outcome of one read. The length goes in as the buffer size and comes back as the number of bytes
// consumed, which tells the tests where the read stopped.
struct Parse {
  bool ok;
  std::uint32_t length;
  std::string error;
};

Parse ReadWhole(std::uint8_t code, TanIOD& set, const Bytes& bytes, bool skip = false) {
  TanIODFactory factory(code);
  set.SetType(code);
  std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
  const bool ok = factory.Get()->ReadIOD(set, bytes.data(), n, skip);
  return {ok, n, factory.Get()->GetLastError()};
}

Parse ReadUpTo(std::uint8_t code, TanIOD& set, const Bytes& bytes, std::uint32_t stop, bool skip = false) {
  TanIODFactory factory(code);
  // The type must be set before the read, since the tag peeked ahead of an element is decoded in
  // the byte order of the set's type.
  set.SetType(code);
  std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
  // The stop tag is split into group and element: 0x7FE00010 goes in as 0x7FE0 and 0x0010.
  const bool ok = factory.Get()->ReadIODUpTo(set, bytes.data(), n, static_cast<std::uint16_t>(stop >> 16),
                                             static_cast<std::uint16_t>(stop), skip);
  return {ok, n, factory.Get()->GetLastError()};
}

// The explicit headers of these three take 8 bytes, so this element is 10 bytes, kName 16 and
// kRows 10. Byte 10 and byte 26 in the error texts come from these sizes.
const Bytes kModality = Explicit(0x0008, 0x0060, "CS", Text("MR"));
const Bytes kName = Explicit(0x0010, 0x0010, "PN", Text("DOE^JOHN"));
const Bytes kRows = Explicit(0x0028, 0x0010, "US", U16(512));

}  // namespace

TEST(TanIOD, SetTypeStoresTheCodeWithItsUIDOrNothing) {
  // One set is reused for all rows, so a refused code must also clear what the row before it
  // stored: after 3, code 4 leaves type 0 and an empty UID.
  const struct {
    std::uint8_t code;
    std::uint8_t stored;
    const char* uid;
  } cases[] = {{0, 0, ""},
               {1, 1, "1.2.840.10008.1.2"},
               {2, 2, "1.2.840.10008.1.2.1"},
               {3, 3, "1.2.840.10008.1.2.2"},
               {4, 0, ""},
               {5, 5, "1.2.840.10008.1.2.4.70"},
               {6, 6, "1.2.840.10008.1.2.5"},
               {7, 7, "1.2.840.10008.1.2.4.50"},
               {8, 8, "1.2.840.10008.1.2.4.57"},
               {9, 0, ""},
               {255, 0, ""}};
  TanIOD set;
  EXPECT_EQ(set.GetType(), 0);
  EXPECT_EQ(set.GetUID(), "");
  EXPECT_TRUE(set.IsEmpty());
  for (const auto& c : cases) {
    set.SetType(c.code);
    EXPECT_EQ(set.GetType(), c.stored) << int(c.code);
    EXPECT_EQ(set.GetUID(), c.uid) << int(c.code);
  }
}

TEST(TanIODFactory, HandlesExistForCodesOneToEightAndStampTheirCode) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code) {
    TanIODFactory handle(static_cast<std::uint8_t>(code));
    EXPECT_EQ(handle.Get() != nullptr, code >= 1 && code <= 8) << code;
  }
  // Code 4 has a handle, yet the set it makes is stamped 0 without a UID, in line with SetType
  // storing nothing for 4.
  const struct {
    std::uint8_t code;
    std::uint8_t stamped;
    const char* uid;
  } cases[] = {{1, 1, kUIDImplicitLE}, {2, 2, kUIDExplicitLE}, {3, 3, kUIDExplicitBE}, {4, 0, ""},
               {5, 5, kUIDJpegLossless}, {6, 6, kUIDRle},         {7, 7, kUIDJpegBaseline},
               {8, 8, kUIDJpegLosslessAnyPredictor}};
  for (const auto& c : cases) {
    TanIODFactory handle(c.code);
    // NewIOD hands over ownership, so the set is wrapped at once and is freed even when an
    // assertion leaves the test.
    std::unique_ptr<TanIOD> set(handle.Get()->NewIOD());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetType(), c.stamped) << int(c.code);
    EXPECT_EQ(set->GetUID(), c.uid) << int(c.code);
    EXPECT_TRUE(set->IsEmpty());
    EXPECT_STREQ(handle.Get()->GetLastError(), "");
  }
}

TEST(TanIODFactory, ReadsWholeBuffersInBothLittleEndianSyntaxes) {
  const Bytes sequence = Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined), Item(kName, true), SequenceEnd()});
  const Bytes explicitSet = Join({kModality, sequence, kName, kRows});
  const Bytes implicitSet = Join({Implicit(0x0008, 0x0060, Text("MR")),
                                  Implicit(0x0008, 0x1140, {}, kUndefined),
                                  Item(Implicit(0x0010, 0x0010, Text("DOE^JOHN")), true), SequenceEnd(),
                                  Implicit(0x0010, 0x0010, Text("DOE^JOHN")), Implicit(0x0028, 0x0010, U16(512))});
  // Both buffers describe the same elements but differ in size, as an explicit SQ header takes 12
  // bytes and an implicit one 8. Each is therefore compared against its own size.
  for (auto [code, bytes] : {std::pair{TS_EXPLICIT_LE, explicitSet}, std::pair{TS_IMPLICIT_LE, implicitSet}}) {
    SCOPED_TRACE(int(code));
    TanIOD set;
    const Parse r = ReadWhole(code, set, bytes);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.length, bytes.size());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00080060, 0x00081140, 0x00100010, 0x00280010}));
    // The delimiters of the undefined-length sequence count towards ByteLength; without them the
    // set would come out smaller than the buffer it was read from.
    EXPECT_EQ(set.ByteLength(), bytes.size());
    EXPECT_EQ(set.Find(0x00280010)->GetUShort(), 512);
    EXPECT_EQ(set.Find(0x00100010)->GetText(), "DOE^JOHN");
  }
}

TEST(TanIODFactory, EmptyBufferReadsAsAnEmptySet) {
  TanIOD set;
  // No bytes make a complete set of no elements, not a truncated one.
  const Parse r = ReadWhole(TS_EXPLICIT_LE, set, {});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.length, 0u);
  EXPECT_TRUE(set.IsEmpty());
}

// The same cut data has two outcomes. A whole read fails with a message, while a read up to a tag
// takes the cut as the end of the available data and succeeds with the elements before it. Both
// report 26 bytes consumed, the start of the cut element.
TEST(TanIODFactory, AnElementRunningPastTheEndFailsAWholeReadButEndsAReadUpTo) {
  const Bytes head = Join({kModality, kName});
  const std::string pastEnd = " at byte 26: the element runs past the end of the data.";
  const std::string cutHeader = "Unable to make DDE. The data ends inside an element header at byte 26.";
  // The first row states 40 value bytes but supplies 2: the element would end at 26 + 8 + 40 = 74,
  // and the data ends at 36. A header cut short gives a message without a tag, even when the four
  // tag bytes are there. A cut inside a nested item is reported for the enclosing top-level
  // sequence.
  const struct {
    const char* name;
    Bytes last;
    std::string error;
  } cases[] = {
      {"defined length past the end", Explicit(0x0010, 0x0020, "LO", Text("ID"), 40),
       "Unable to make DDE. (0010,0020)" + pastEnd},
      {"header cut short", Bytes{0x10, 0x00, 0x20, 0x00, 'L', 'O'}, cutHeader},
      {"three bytes of a tag", Bytes{0x10, 0x00, 0x20}, cutHeader},
      {"sequence without its end",
       Join({Explicit(0x0010, 0x1002, "SQ", {}, kUndefined), Item(Explicit(0x0010, 0x0020, "LO", Text("ID")), true)}),
       "Unable to make DDE. (0010,1002)" + pastEnd},
      {"nested item cut inside",
       Join({Explicit(0x0010, 0x1002, "SQ", {}, kUndefined),
             Bytes{0xFE, 0xFF, 0x00, 0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x20, 0x00, 'L', 'O', 8, 0, 'A'}}),
       "Unable to make DDE. (0010,1002)" + pastEnd},
      {"pixel data cut inside", Explicit(0x7FE0, 0x0010, "OW", Bytes(100, 7), 200),
       "Unable to make DDE. (7FE0,0010)" + pastEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = Join({head, c.last});
    TanIOD whole;
    const Parse r = ReadWhole(TS_EXPLICIT_LE, whole, bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.length, head.size());

    TanIOD header;
    // The stop tag equals the cut element in the pixel data row and lies beyond it in the others,
    // so the cut is met before the stop rule can end the read.
    const Parse h = ReadUpTo(TS_EXPLICIT_LE, header, bytes, 0x7FE00010);
    EXPECT_TRUE(h.ok) << h.error;
    EXPECT_EQ(h.error, "");
    EXPECT_EQ(h.length, head.size());
    EXPECT_EQ(Tags(header), (std::vector<std::uint32_t>{0x00080060, 0x00100010}));
  }
}

TEST(TanIODFactory, AMalformedElementInsideTheBufferFailsAReadUpTo) {
  // kName stands directly in the sequence, where an item is required. The bytes are all present,
  // so this counts as an error and not as a cut, and even a read up to a tag fails.
  const Bytes bytes = Join({kModality, Explicit(0x0010, 0x1002, "SQ", {}, kUndefined), kName, SequenceEnd(), kRows});
  TanIOD set;
  const Parse r = ReadUpTo(TS_EXPLICIT_LE, set, bytes, 0x7FE00000);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Unable to make DDE. (0010,1002) at byte 10: the element is malformed.");
  // The consumed length stays at 10, the start of the bad sequence, although a placeholder for
  // that sequence is in the set.
  EXPECT_EQ(r.length, kModality.size());
  // The placeholder of the element that could not be made closes the set.
  EXPECT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00080060, 0x00101002}));
}

TEST(TanIODFactory, TagOrder) {
  const Bytes again = Explicit(0x0010, 0x0010, "PN", Text("ROE^JANE"));
  {
    TanIOD set;  // equal tags in a row are both kept
    const Parse r = ReadWhole(TS_EXPLICIT_LE, set, Join({kName, again, kRows}));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00100010, 0x00100010, 0x00280010}));
  }
  const Bytes bytes = Join({kName, kModality, kRows});
  {
    TanIOD set;  // a smaller tag stops the read and is the last element kept
    const Parse r = ReadWhole(TS_EXPLICIT_LE, set, bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Unrecognized or unexpected DDE. (0008,0060) follows (0010,0010).");
    EXPECT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00100010, 0x00080060}));
    // The out-of-order element was read in full before it was refused, so its bytes count: 16 + 10
    // = 26. A malformed element, in contrast, is not counted.
    EXPECT_EQ(r.length, kName.size() + kModality.size());
  }
  {
    TanIOD set;  // with the skip flag it is dropped and the read goes on
    const Parse r = ReadWhole(TS_EXPLICIT_LE, set, bytes, true);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00100010, 0x00280010}));
    // The bytes of the dropped element still count as consumed, so the length is the full 36.
    EXPECT_EQ(r.length, bytes.size());
  }
}

TEST(TanIODFactory, ElementsUnknownToTheDictionaryAreKept) {
  // Implicit headers carry no VR, so it has to come from the dictionary. (0018,FFF0) has no entry
  // there and falls back to UN with its value intact.
  const Bytes bytes = Join({Implicit(0x0008, 0x0060, Text("MR")), Implicit(0x0009, 0x1001, Text("PRIV")),
                            Implicit(0x0018, 0xFFF0, Text("NEWER ATTRIBUTE ")), Implicit(0x0028, 0x0010, U16(512))});
  TanIOD set;
  const Parse r = ReadWhole(TS_IMPLICIT_LE, set, bytes);
  EXPECT_TRUE(r.ok) << r.error;
  ASSERT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00080060, 0x00091001, 0x0018FFF0, 0x00280010}));
  EXPECT_EQ(set.At(2)->VRText(), "UN");
  EXPECT_EQ(set.At(2)->Name(), "UNKNOWN");
  EXPECT_EQ(set.At(2)->Length(), 16u);
}

// The stop tag is inclusive: an element with that tag is still read, and the first greater tag
// ends the read before any of its bytes are consumed.
TEST(TanIODFactory, ReadUpToStopsAfterTheStopTag) {
  const Bytes meta = Meta(kUIDExplicitLE);
  {
    TanIOD set;
    // 0x0002FFFF is the greatest tag of group 0002, so the read takes the meta group and stops in
    // front of (0008,0005).
    const Parse r = ReadUpTo(TS_EXPLICIT_LE, set, Join({meta, Explicit(0x0008, 0x0005, "CS", Text("ISO_IR 100"))}),
                             0x0002FFFF);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.length, meta.size());
    EXPECT_EQ(set.Count(), 7);
  }
  {
    const Bytes head = Join({kRows, Explicit(0x7FE0, 0x0000, "UL", U32(20))});
    TanIOD set;
    const Parse r = ReadUpTo(TS_EXPLICIT_LE, set, Join({head, Explicit(0x7FE0, 0x0010, "OW", Bytes(8, 1))}), 0x7FE00000);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.length, head.size());
    EXPECT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00280010, 0x7FE00000}));
  }
  {
    // A data set of type 3 peeks tags in big endian: 00 08 00 16 is (0008,0016).
    TanIOD set;
    // 0x00080016 is greater than the stop 0x00080010, so the read succeeds with nothing consumed.
    const Parse r = ReadUpTo(TS_EXPLICIT_BE, set, ExplicitBE(0x0008, 0x0016, "UI", Text("1.2")), 0x00080010);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.length, 0u);
    EXPECT_TRUE(set.IsEmpty());
  }
}

TEST(TanIODFactory, TrailingZeroBytesEndTheSetOtherTrailingBytesFail) {
  const Bytes body = Join({kModality, kRows});
  // 1, 3 and 4 zero bytes are too few for an element header, while 8 would fill one. Both kinds
  // are taken as padding and counted as consumed.
  for (std::size_t zeros : {1u, 3u, 4u, 8u, 1000u}) {
    for (bool upTo : {false, true}) {
      SCOPED_TRACE(std::to_string(zeros) + (upTo ? " up to" : " whole"));
      TanIOD set;
      const Bytes bytes = Join({body, Bytes(zeros, 0)});
      const Parse r = upTo ? ReadUpTo(TS_EXPLICIT_LE, set, bytes, 0x7FE00000) : ReadWhole(TS_EXPLICIT_LE, set, bytes);
      EXPECT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.length, bytes.size());
      EXPECT_EQ(set.Count(), 2);
    }
  }
  // One nonzero byte rules out padding, whether it ends a run of 8, stands alone or follows 8
  // zeros. The last tail shows that looking at the first 8 bytes is not enough.
  for (const Bytes& tail : {Bytes{0, 0, 0, 0, 0, 0, 0, 1}, Bytes{0xAB}, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x55, 0}}) {
    TanIOD set;
    const Parse r = ReadWhole(TS_EXPLICIT_LE, set, Join({body, tail}));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error, "");
  }
}

TEST(TanIODFactory, NumericLengthsThatAreNoMultipleOfTheWidthKeepEveryByte) {
  // The bytes 00 02 give 512, and 07 is left over since a US value takes two. It must be kept, or
  // the rewritten set would be one byte short of its stated length.
  const Bytes odd = Explicit(0x0028, 0x0010, "US", {0x00, 0x02, 0x07});
  const Bytes bytes = Join({odd, Explicit(0x0028, 0x0011, "US", U16(256))});
  TanIOD set;
  const Parse r = ReadWhole(TS_EXPLICIT_LE, set, bytes);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(Tags(set), (std::vector<std::uint32_t>{0x00280010, 0x00280011}));
  EXPECT_EQ(set.At(0)->GetUShort(), 512);
  EXPECT_EQ(set.At(1)->GetUShort(), 256);
  Bytes written(set.ByteLength());
  set.WriteElements(written.data());
  EXPECT_EQ(written, bytes);
}

TEST(TanIODFactory, ConvertIODDropsGroupLengthsAndOnRequestUnknownElements) {
  const Bytes implicitSet =
      Join({Implicit(0x0002, 0x0000, U32(10)), Implicit(0x0008, 0x0000, U32(10)), Implicit(0x0008, 0x0060, Text("MR")),
            Implicit(0x0009, 0x1001, Text("PRIV")), Implicit(0x0010, 0x0000, U32(16)),
            Implicit(0x0010, 0x0010, Text("DOE^JOHN")), Implicit(0x0018, 0xFFF0, Text("NEWER ATTRIBUTE "))});
  TanIOD source;
  ASSERT_TRUE(ReadWhole(TS_IMPLICIT_LE, source, implicitSet).ok);
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop);
    TanIODFactory factory(TS_EXPLICIT_LE);
    std::unique_ptr<TanIOD> target(factory.Get()->NewIOD());
    EXPECT_TRUE(factory.Get()->ConvertIOD(*target, source, drop)) << factory.Get()->GetLastError();
    // Group lengths go stale when element sizes change, so (0008,0000) and (0010,0000) are gone,
    // while (0002,0000) is kept. The drop flag removes (0018,FFF0), an even-group tag the
    // dictionary lacks, but not the private (0009,1001).
    std::vector<std::uint32_t> expected{0x00020000, 0x00080060, 0x00091001, 0x00100010};
    if (!drop) expected.push_back(0x0018FFF0);
    EXPECT_EQ(Tags(*target), expected);
    EXPECT_EQ(target->GetType(), TS_EXPLICIT_LE);
    EXPECT_EQ(target->Find(0x00100010)->VRText(), "PN");
    EXPECT_EQ(target->Find(0x00100010)->HeaderSize(), 8u);
  }
}

TEST(TanIODFactory, ConvertIODToExplicitNeverWrapsALength) {
  // US lookup-table data longer than a 16-bit length goes to OW; a text that
  // long cannot be converted and fails the conversion.
  Bytes lut(70000, 0x11);
  TanIOD source;
  // Implicit VR has a 32-bit length, so the source can hold 70000 bytes. Cut to 16 bits the length
  // would read 4464, and a reader would look for the next element inside the value.
  ASSERT_TRUE(ReadWhole(TS_IMPLICIT_LE, source, Implicit(0x0028, 0x3006, lut)).ok);
  TanIODFactory factory(TS_EXPLICIT_LE);
  {
    TanIOD target;
    EXPECT_TRUE(factory.Get()->ConvertIOD(target, source, false)) << factory.Get()->GetLastError();
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.At(0)->VRText(), "OW");
    EXPECT_EQ(target.At(0)->Length(), 70000u);
  }
  TanIOD longText;
  ASSERT_TRUE(ReadWhole(TS_IMPLICIT_LE, longText, Implicit(0x0020, 0x4000, Bytes(70000, 'A'))).ok);
  TanIOD target;
  EXPECT_FALSE(factory.Get()->ConvertIOD(target, longText, false));
  EXPECT_STREQ(factory.Get()->GetLastError(),
               "Unable to make DDE. (0020,4000) LT: a value of 70000 bytes does not fit the 16-bit length of its VR");
}

namespace {

// The element `tag` in the first item of each sequence of `path`, in turn.
iDDE* InItems(TanDDESet& set, std::initializer_list<std::uint32_t> path, std::uint32_t tag) {
  // Goes down one level per tag of the path, always into the first item; an empty path searches
  // the set itself. A missing sequence, an element that is no sequence or a sequence without items
  // gives null.
  TanDDESet* list = &set;
  for (std::uint32_t sequence : path) {
    iDDE* e = list->Find(sequence);
    if (!e || !e->AsSequence()) return nullptr;
    TanItems items(e->AsSequence());
    if (items.IsEmpty()) return nullptr;
    list = items.Item(0);
  }
  return list->Find(tag);
}

Bytes WriteSet(const TanDDESet& set) {
  Bytes out(set.ByteLength());
  set.WriteElements(out.data());
  return out;
}

}  // namespace

TEST(TanIODFactory, AKnownAttributeHeldAsUNInsideItemsSurvivesEveryConversion) {
  // Patient's Age written as UN by a writer that did not know it, one and two
  // items deep, next to an element no dictionary knows.
  const Bytes inner = Join({Explicit(0x0010, 0x1010, "UN", Text("045Y")), Explicit(0x0018, 0x9999, "UN", Text("ab"))});
  const Bytes nested = Join({Explicit(0x0008, 0x1140, "SQ", Item(inner)), Explicit(0x0010, 0x1010, "UN", Text("046Y"))});
  const Bytes bytes = Join({Explicit(0x0008, 0x1115, "SQ", Join({Item(nested, true), SequenceEnd()}), kUndefined),
                            Explicit(0x0010, 0x1010, "UN", Text("047Y"))});
  TanIOD source;
  const Parse read = ReadWhole(TS_EXPLICIT_LE, source, bytes);
  ASSERT_TRUE(read.ok) << read.error;

  // An ASSERT returns from this lambda and not from the test, so the conversions go on after a
  // failed check.
  auto check = [](TanIOD& set, std::uint16_t wantedVR) {
    ASSERT_NE(set.Find(0x00101010), nullptr);
    EXPECT_EQ(set.Find(0x00101010)->GetText(), "047Y");
    iDDE* one = InItems(set, {0x00081115}, 0x00101010);
    iDDE* two = InItems(set, {0x00081115, 0x00081140}, 0x00101010);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->GetText(), "046Y");
    EXPECT_EQ(two->GetText(), "045Y");
    EXPECT_EQ(one->VR(), wantedVR);
    EXPECT_EQ(two->VR(), wantedVR);
    EXPECT_EQ(set.Find(0x00101010)->VR(), wantedVR);
    // The unknown element is kept as UN.
    iDDE* unknown = InItems(set, {0x00081115, 0x00081140}, 0x00189999);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->VR(), VR_UN);
  };
  TanIOD* current = &source;
  // Keeps each converted set alive as the source of the next step. The sets lie on the heap, so
  // current stays valid when the vector grows.
  std::vector<std::unique_ptr<TanIOD>> steps;
  // Each step converts the result of the one before, so a loss in one syntax shows in those after
  // it. The chain ends in implicit VR because the last set is written and read back in that
  // syntax.
  for (std::uint8_t code : {TS_IMPLICIT_LE, TS_EXPLICIT_LE, TS_EXPLICIT_BE, TS_IMPLICIT_LE}) {
    SCOPED_TRACE(static_cast<int>(code));
    TanIODFactory factory(code);
    steps.emplace_back(factory.Get()->NewIOD());
    ASSERT_TRUE(factory.Get()->ConvertIOD(*steps.back(), *current, false)) << factory.Get()->GetLastError();
    current = steps.back().get();
    check(*current, VR_AS);
  }
  // Written in implicit VR and read back, the values are where they were.
  TanIOD reread;
  const Parse back = ReadWhole(TS_IMPLICIT_LE, reread, WriteSet(*current));
  ASSERT_TRUE(back.ok) << back.error;
  check(reread, VR_AS);

  // The request that drops unknown top-level elements drops them inside items too.
  TanIODFactory factory(TS_IMPLICIT_LE);
  TanIOD dropped;
  ASSERT_TRUE(factory.Get()->ConvertIOD(dropped, source, true)) << factory.Get()->GetLastError();
  EXPECT_EQ(InItems(dropped, {0x00081115, 0x00081140}, 0x00189999), nullptr);
  // The age is stored as UN in the source too, yet it stays: the dictionary entry of the tag
  // decides, not the stored VR.
  ASSERT_NE(InItems(dropped, {0x00081115, 0x00081140}, 0x00101010), nullptr);
}

TEST(TanIODFactory, ANestedElementThatCannotBeConvertedFailsTheConversionWithItsReason) {
  // Study Description (LO) of 70,000 bytes: no 16-bit length holds it.
  const Bytes tooLong = Implicit(0x0008, 0x1030, Bytes(70000, 'A'));
  const std::string reason = "(0008,1030) LO: a value of 70000 bytes does not fit the 16-bit length of its VR";
  // The message names the failing element first and then the way outwards, innermost item first.
  // Items count from 1: in the last row the long text is in the second item of (0008,1140), itself
  // in the second item of (0008,1115).
  const struct {
    const char* name;
    Bytes set;
    std::string error;
  } cases[] = {
      {"at top level", tooLong, "Unable to make DDE. " + reason},
      {"in an item", Implicit(0x0008, 0x1115, Item(Join({Implicit(0x0008, 0x1150, Text("1.2 ")), tooLong}))),
       "Unable to make DDE. " + reason + " in item 1 of (0008,1115)"},
      {"two items deep, second item",
       Implicit(0x0008, 0x1115,
                Join({Item(Implicit(0x0008, 0x1150, Text("1.2 "))),
                      Item(Implicit(0x0008, 0x1140, Join({Item(Implicit(0x0008, 0x1150, Text("1.3 "))), Item(tooLong)})))})),
       "Unable to make DDE. " + reason + " in item 2 of (0008,1140) in item 2 of (0008,1115)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TanIOD source;
    const Parse read = ReadWhole(TS_IMPLICIT_LE, source, c.set);
    ASSERT_TRUE(read.ok) << read.error;
    for (std::uint8_t code : {TS_EXPLICIT_LE, TS_EXPLICIT_BE}) {
      TanIODFactory factory(code);
      TanIOD target;
      EXPECT_FALSE(factory.Get()->ConvertIOD(target, source, false));
      EXPECT_EQ(factory.Get()->GetLastError(), c.error);
    }
    // Implicit VR holds such a value: the same data converts.
    TanIODFactory implicit(TS_IMPLICIT_LE);
    TanIOD target;
    EXPECT_TRUE(implicit.Get()->ConvertIOD(target, source, false)) << implicit.Get()->GetLastError();
  }
}

TEST(TanIODFactory, MergeInsertsEverySourceInTagOrder) {
  TanIOD a, b;
  // One source is read as implicit and the other as explicit VR, so the merge also has to bring
  // both to the target's syntax.
  ASSERT_TRUE(ReadWhole(TS_IMPLICIT_LE, a, Join({Implicit(0x0008, 0x0060, Text("MR")),
                                                  Implicit(0x0028, 0x0010, U16(512))})).ok);
  ASSERT_TRUE(ReadWhole(TS_EXPLICIT_LE, b, kName).ok);
  TanIODFactory factory(TS_EXPLICIT_LE);
  TanIOD target;
  TanIOD* sources[] = {&a, &b};
  EXPECT_TRUE(factory.Get()->Merge(target, 2, sources));
  EXPECT_STREQ(factory.Get()->GetLastError(), "");
  // (0010,0010) from b lands between the two elements of a; appending one source after the other
  // would put it last.
  EXPECT_EQ(Tags(target), (std::vector<std::uint32_t>{0x00080060, 0x00100010, 0x00280010}));
  EXPECT_EQ(target.Find(0x00280010)->GetUShort(), 512);
  EXPECT_EQ(a.Count(), 2);  // sources are left as they were
}
