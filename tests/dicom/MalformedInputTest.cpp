// Malformed and truncated files: every read ends with one of the file
// messages or with the elements that are whole, never with a read outside the
// file (the suite runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "DicomBytes.h"
#include "dicom/elements/TanDDE.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "dicom/encoding/TanTransferSyntax.h"

using namespace QVN_dicom;
using namespace testbytes;

namespace {

// The kinds of end a read can come to. Read stands for an empty message, and Other for a text that
// matches none of the known messages, so a test that refuses Other fails as soon as a new or
// garbled message appears.
enum Outcome { Read, Open, Empty, NotDicom, Header, NoUID, Unsupported, Content, Other };

// Turns a message into its kind. Messages that are fixed apart from the path are compared whole,
// while the three that go on with a detail in parentheses are matched by their beginning: rfind
// with position 0 can find the text at the start and nowhere else. A change to the wording or the
// quoting of a message shows up here as Other.
Outcome Classify(const std::string& message, const std::string& path) {
  const std::string q = "\"" + path + "\"";
  if (message.empty()) return Read;
  if (message == "Unable to open the file " + q + " to read.") return Open;
  if (message == "The file " + q + " is empty.") return Empty;
  if (message == "The file " + q + " doesn't correspond with DICOM 3.0.") return NotDicom;
  if (message.rfind("Unable to read a header of the file " + q + " (", 0) == 0) return Header;
  if (message == "Transfer Syntax UID is not presented for the file " + q + " .") return NoUID;
  if (message.rfind("The file " + q + " has an unsupported representation type (", 0) == 0) return Unsupported;
  if (message.rfind("Unable to read a content of the file " + q + " (", 0) == 0) return Content;
  return Other;
}

// Reads whole and header only, and lists what was read.
struct Result {
  Outcome whole;
  Outcome header;
  int wholeElements;
  int headerElements;
};

// Two separate objects take the two reads, so elements kept by one cannot be counted for the
// other. A failed read doesn't end the function: both objects are dumped and counted whatever the
// message was.
Result ReadBoth(const std::string& path) {
  TanDicomFileObjectInfo info;
  TanDicomFileObject whole, header;
  Result r;
  r.whole = Classify(whole.ReadFile(path), path);
  // The dump walks the elements that were kept, also after a failed read, so an element that
  // points outside the file is touched here and AddressSanitizer can report it.
  whole.Dump(info);
  r.header = Classify(header.ReadHeader(path), path);
  header.Dump(info);
  r.wholeElements = whole.FData.Count();
  r.headerElements = header.FData.Count();
  return r;
}

// This tag sorts before that of kRows. Cases that need a valid order put kName first, and the case
// of a tag below its predecessor is the same two elements the other way round.
const Bytes kName = Explicit(0x0010, 0x0010, "PN", Text("DOE^JOHN"));
const Bytes kRows = Explicit(0x0028, 0x0010, "US", U16(2));

// A data set with nested sequences of both length kinds, an odd-group UN
// sequence, a multi-valued number and native pixel data.
std::vector<Bytes> ExplicitElements() {
  // One item content serves both sequences below, the one of undefined length and the one with a
  // stated length, so a cut falls into the same elements behind both kinds of header.
  const Bytes item = Join({Explicit(0x0008, 0x1150, "UI", Text("1.2.3")), Explicit(0x0008, 0x1155, "UI", Text("4.5"))});
  return {
      Explicit(0x0008, 0x0060, "CS", Text("MR")),
      Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined), Item(item, true), Item(item), SequenceEnd()}),
      Explicit(0x0008, 0x1155, "SQ", Join({Item(item), Item({})})),
      Join({Explicit(0x0009, 0x1010, "UN", {}, kUndefined), Item(Implicit(0x0009, 0x1011, Text("AB")), true),
            SequenceEnd()}),
      kName,
      Explicit(0x0018, 0x0050, "DS", Text("2.5 ")),
      Explicit(0x0028, 0x0002, "US", U16(1)),
      kRows,
      Explicit(0x0028, 0x0011, "US", U16(2)),
      Explicit(0x0028, 0x1101, "US", Join({U16(4), U16(0), U16(16)})),
      Explicit(0x7FE0, 0x0010, "OW", Bytes(8, 0x33)),
  };
}

// A data set with two compressed frames of one fragment each. The offset table holds 0 and 12: the
// first fragment takes an item header of 8 bytes and a value of 4, so the second one starts 12
// bytes after the first.
std::vector<Bytes> EncapsulatedElements() {
  return {
      Explicit(0x0008, 0x0060, "CS", Text("CT")),
      kRows,
      Join({Explicit(0x7FE0, 0x0010, "OB", {}, kUndefined), Item(Join({U32(0), U32(12)})), Item(Bytes(4, 1)),
            Item(Bytes(6, 2)), SequenceEnd()}),
  };
}

Bytes JoinAll(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

// Every cut of a file, at an element boundary or inside a value, gives a
// message or exactly the elements before the cut.
TEST(MalformedInput, TruncatedAtEveryByte) {
  // The first file covers native data and sequences, the second the fragments of encapsulated
  // Pixel Data, whose cuts fall into the offset table, the item headers and the delimiter as well.
  const struct {
    const char* syntax;
    std::vector<Bytes> elements;
  } files[] = {{kUIDExplicitLE, ExplicitElements()}, {kUIDJpegLossless, EncapsulatedElements()}};
  TempDir dir;
  const std::string path = dir.File("cut.dcm");
  for (const auto& f : files) {
    SCOPED_TRACE(f.syntax);
    const Bytes meta = Meta(f.syntax);
    const Bytes full = Part10(meta, JoinAll(f.elements));
    // Ends of the top-level elements: a cut there is a shorter, valid file.
    std::vector<std::size_t> boundaries{132 + meta.size()};
    // The list starts with the end of the meta group, after 128 bytes of preamble and the 4 bytes
    // of DICM. Each further entry is the end of one more element, so the index of an entry is the
    // number of data set elements whole at that point.
    for (const Bytes& e : f.elements) boundaries.push_back(boundaries.back() + e.size());
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
      SCOPED_TRACE(cut);
      ASSERT_TRUE(WriteBytes(path, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))));
      const Result r = ReadBoth(path);
      if (cut == 0) {
        EXPECT_EQ(r.whole, Empty);
        continue;
      }
      // With fewer than 132 bytes the DICM prefix is incomplete, so both reads refuse the file
      // before they come to any element.
      if (cut < 132) {
        EXPECT_EQ(r.whole, NotDicom);
        EXPECT_EQ(r.header, NotDicom);
        continue;
      }
      const auto at = std::find(boundaries.begin(), boundaries.end(), cut);
      // The position in the list is the count expected: a cut at boundaries[3] leaves three whole
      // elements, and one at boundaries[0] leaves a file of the meta group alone with none.
      if (at != boundaries.end()) {
        EXPECT_EQ(r.whole, Read);
        EXPECT_EQ(r.wholeElements, at - boundaries.begin());
      } else if (cut > boundaries.front()) {
        EXPECT_EQ(r.whole, Content);
        // The header read keeps the elements that are whole.
        EXPECT_EQ(r.header, Read);
        // upper_bound finds the first boundary after the cut, and one less is the number of whole
        // elements. With boundaries 200, 210 and 230 a cut at 215 gives 2 - 1 = 1. The header read
        // may hold fewer, since it can stop at a tag before the end, hence the comparison by at
        // most.
        const auto whole = std::upper_bound(boundaries.begin(), boundaries.end(), cut) - boundaries.begin() - 1;
        EXPECT_LE(r.headerElements, whole);
      } else {
        // The cut lies in the meta group or right after the prefix. Which message comes depends on
        // the element that was hit, so the test asks just for one of the known ones.
        EXPECT_NE(r.whole, Other);
        EXPECT_NE(r.header, Other);
      }
    }
  }
}

TEST(MalformedInput, LengthsAndStructuresThatCannotBe) {
  const Bytes undefinedItem = Join({U16(0xFFFE), U16(0xE000), U32(kUndefined)});
  Bytes deep;  // sequences in items in sequences, never closed
  // Each round puts a sequence and an open item behind the last open item, so the nesting grows by
  // one level per round. At 12 bytes for the sequence header and 8 for the item header, 200 levels
  // take 4000 bytes.
  for (int i = 0; i < 200; ++i) deep = Join({deep, Explicit(0x0040, 0xA730, "SQ", {}, kUndefined), undefinedItem});
  const struct {
    const char* name;
    const char* syntax;
    // A stated length can differ from the value that follows. In the case of the item longer than
    // its sequence, kName takes 16 bytes and its item 24, but the sequence states 16; the item
    // ends past its parent while the file goes on.
    Bytes data;
    // In the case of the sequence shorter than its item, 48 bytes are stated and 34 follow: 24 of
    // the item and 10 of kRows. That damage runs to the end of the file, so the whole read fails
    // where the header read still succeeds.
    Outcome whole;
    Outcome header;  // a header read keeps what lies before damage that runs to the end, or past the stop tag
  } cases[] = {
      {"length past the end", kUIDExplicitLE, Join({kName, Explicit(0x0010, 0x0020, "LO", Text("ID"), 0xFFF0)}), Content, Read},
      {"long length past the end", kUIDExplicitLE, Join({kName, Explicit(0x0010, 0x1000, "UT", Text("x"), 0x7FFFFFF0)}), Content, Read},
      {"implicit length past the end", kUIDImplicitLE, Join({Implicit(0x0010, 0x0010, Text("A"), 0xFFFFFFF0u)}), Content, Read},
      {"item longer than its sequence", kUIDExplicitLE,
       Join({Explicit(0x0008, 0x1140, "SQ", Item(kName), 16), kRows}), Content, Content},
      {"sequence shorter than its item", kUIDExplicitLE,
       Join({Explicit(0x0008, 0x1140, "SQ", Join({U16(0xFFFE), U16(0xE000), U32(40), kName}), 48), kRows}), Content, Read},
      {"element where an item must be", kUIDExplicitLE,
       Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined), kName, SequenceEnd(), kRows}), Content, Content},
      {"item directly in an item", kUIDExplicitLE,
       Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined), undefinedItem, Item({}), ItemEnd(), SequenceEnd(), kRows}),
       Content, Content},
      {"delimiter at the top level", kUIDExplicitLE, Join({kName, SequenceEnd(), kRows}), Content, Read},
      // A delimiter is 8 bytes whatever length it states (DCMTK reads it too).
      {"undefined length on a delimiter", kUIDExplicitLE,
       Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined), Item({}), U16(0xFFFE), U16(0xE0DD), U32(kUndefined), kRows}),
       Read, Read},
      {"undefined length on text", kUIDExplicitLE, Join({kName, Explicit(0x0010, 0x1000, "UT", {}, kUndefined), kRows}),
       Content, Content},
      {"undefined length on implicit numbers", kUIDImplicitLE,
       Join({Implicit(0x0028, 0x0010, {}, kUndefined), Implicit(0x0028, 0x0011, U16(2))}), Content, Content},
      {"undefined length on a fragment", kUIDJpegLossless,
       Join({kRows, Explicit(0x7FE0, 0x0010, "OB", {}, kUndefined), Item({}), undefinedItem, Bytes(8, 1), SequenceEnd()}),
       Content, Read},
      {"sequence without its end", kUIDExplicitLE, Join({kName, Explicit(0x0040, 0xA730, "SQ", {}, kUndefined), Item(kName, true)}),
       Content, Read},
      {"items nested without end", kUIDExplicitLE, Join({kName, deep, kRows}), Content, Read},
      {"pixel data without its delimiter", kUIDRle,
       Join({kRows, Explicit(0x7FE0, 0x0010, "OB", {}, kUndefined), Item({}), Item(Bytes(8, 1))}), Content, Read},
      {"tag below its predecessor", kUIDExplicitLE, Join({kRows, kName}), Content, Content},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("bad.dcm");
    ASSERT_TRUE(WriteBytes(path, Part10(Meta(c.syntax), c.data)));
    const Result r = ReadBoth(path);
    EXPECT_EQ(r.whole, c.whole);
    EXPECT_EQ(r.header, c.header);
  }
}

TEST(MalformedInput, OffsetTablesThatPointPastTheFragmentsAreListed) {
  // Each fragment below takes 8 + 6 = 14 bytes, so a correct table would hold 0 and 14, and 28 is
  // already the end of the fragments. A wrong table must not make the read fail; it may just
  // change how the fragments are listed.
  const std::vector<Bytes> tables = {
      Join({U32(0), U32(100000)}),            // second frame past the fragments
      Join({U32(50), U32(0)}),                // descending, first past the end
      Join({U32(0), U32(0xFFFFFFF0u)}),       // near the 32-bit end
      Bytes{1, 2, 3, 4, 5, 6},                // not a whole number of entries
      Join({U32(0), U32(14), U32(28), U32(42)}),  // more frames than fragments
  };
  TempDir dir;
  for (const Bytes& table : tables) {
    SCOPED_TRACE(table.size());
    const std::string path = dir.File("bot.dcm");
    ASSERT_TRUE(WriteBytes(path, Part10(Meta(kUIDJpegLossless),
                                         Join({kRows, Explicit(0x7FE0, 0x0010, "OB", {}, kUndefined), Item(table),
                                               Item(Bytes(6, 1)), Item(Bytes(6, 2)), SequenceEnd()}))));
    TanDicomFileObject file;
    ASSERT_EQ(file.ReadFile(path), "");
    TanDicomFileObjectInfo info;
    file.Dump(info);
    // Pixel data, offset table, at most the two fragments, delimiter.
    const int pixel = info.FindTag("(7FE0,0010)");
    ASSERT_GE(pixel, 0);
    EXPECT_GE(info.GetRowCount() - pixel, 3);
    EXPECT_LE(info.GetRowCount() - pixel, 5);
    // The last row has to be the delimiter. A listing that gave up at a bad offset could still
    // have a plausible number of rows, but it would not end here.
    info.SetRow(info.GetRowCount() - 1);
    EXPECT_EQ(info.GetTag(), "(FFFE,E0DD)");
  }
}

// Random damage to real files: every read ends with a result, never outside
// the file.
TEST(MalformedInput, RandomlyDamagedSampleFiles) {
  const char* samples[] = {"files/pydicom__test_files_rtplan.dcm", "files/pydicom__test_files_MR_small_implicit.dcm",
                           "derived/derived__EMRI__rle_noBOT.dcm", "files/pydicom__test_files_UN_sequence.dcm"};
  TempDir dir;
  const std::string path = dir.File("damaged.dcm");
  // The seed is fixed and the numbers are used directly, so the damage is the same on each run and
  // a failure can be repeated. Adding a sample or another call to random() changes the damage of
  // all the rounds after it.
  std::mt19937 random(20240611);
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    const auto original = ReadBytes(SampleFile(sample));
    ASSERT_TRUE(original) << sample;
    for (int round = 0; round < 60; ++round) {
      Bytes bytes = *original;
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int k = 0; k < changes; ++k) {
        // The first 132 bytes stay as they are, or most rounds would end at the missing DICM
        // prefix. The damage goes into the first 4096 bytes, where meta group and headers lie. The
        // samples must be longer than 132 bytes for the subtraction to hold.
        const std::size_t at = 132 + random() % (std::min<std::size_t>(bytes.size(), 4096) - 132);
        // About one change in four writes 0xFF, which in a length field gives very large values or
        // parts of the undefined length. The others write a random byte.
        bytes[at] = static_cast<unsigned char>(random() % 4 == 0 ? 0xFF : random());
      }
      // Rounds 0, 5, 10 and so on are also cut, to a size from 132 bytes up to one less than the
      // full size, so damaged lengths meet an early end of the file.
      if (round % 5 == 0) bytes.resize(132 + random() % (bytes.size() - 132));
      ASSERT_TRUE(WriteBytes(path, bytes));
      const Result r = ReadBoth(path);
      // Read is accepted too, since a changed byte in a value leaves a valid file. The check is
      // that the outcome is a known one and that the sanitizer stays silent.
      EXPECT_NE(r.whole, Other);
      EXPECT_NE(r.header, Other);
    }
  }
}
