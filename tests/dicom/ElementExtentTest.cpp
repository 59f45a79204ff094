/*
 * Checks how many bytes one encoded DICOM element takes, measured from its bytes alone. A table of
 * well-formed elements is measured whole, with a stray byte behind, and then cut at every length,
 * which must give PastEnd and never Malformed. A second table holds streams whose items and
 * delimiters contradict each other, which must give Malformed although no bytes are lacking. The
 * last test pins which VRs take the 12-byte header, on which the measured sizes depend.
 */
#include <gtest/gtest.h>

#include "DicomBytes.h"
#include "dicom/elements/TanElementExtent.h"
#include "dicom/elements/TanVRCode.h"

using namespace testbytes;
using QVN_dicom::TanElementExtent;

namespace {

// The two flags describe the stream the element comes from and are handed to Measure as they are;
// nothing in the bytes tells them.
struct ExtentCase {
  const char* name;
  Bytes bytes;  // the element, followed by nothing
  bool explicitVR;
  bool bigEndian;
};

// Elements whose extent is the whole buffer.
std::vector<ExtentCase> CompleteCases() {
  // 16 bytes: a short header of 8 and a value of 8. It also serves as the content of the items
  // below.
  const Bytes name = Explicit(0x0010, 0x0010, "PN", Text("DOE^JOHN"));
  return {
      {"explicit short", name, true, false},
      {"explicit long OB", Explicit(0x0002, 0x0001, "OB", {0, 1}), true, false},
      {"unknown VR takes the long header", Explicit(0x0011, 0x1001, "ZZ", {1, 2, 3, 4}), true, false},
      {"odd length", Explicit(0x0028, 0x0010, "US", {0, 2, 7}), true, false},
      {"big endian", ExplicitBE(0x0028, 0x0010, "US", {2, 0}), true, true},
      {"implicit", Implicit(0x0010, 0x0010, Text("DOE^JOHN")), false, false},
      {"sequence of undefined length with nested items and sequences",
       Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined),
             Item(Join({name, Explicit(0x0040, 0xA730, "SQ", Join({Item(name, true), SequenceEnd()}), kUndefined)}),
                  true),
             Item(name), SequenceEnd()}),
       true, false},
      {"explicit UN of undefined length holds implicit items",
       Join({Explicit(0x0009, 0x1010, "UN", {}, kUndefined), Item(Implicit(0x0010, 0x0010, Text("AB")), true),
             SequenceEnd()}),
       true, false},
      {"implicit private element of undefined length",
       Join({Implicit(0x0009, 0x1010, {}, kUndefined), Item(Implicit(0x0009, 0x1011, Text("AB")), true), SequenceEnd()}),
       false, false},
      {"encapsulated pixel data",
       Join({Explicit(0x7FE0, 0x0010, "OB", {}, kUndefined), Item({}), Item({1, 2, 3, 4}), SequenceEnd()}), true, false},
      {"defined-length sequence is skipped by its length",
       Explicit(0x0008, 0x1140, "SQ", Item(name)), true, false},
  };
}

}  // namespace

TEST(TanElementExtent, MeasuresWholeElementsAndFindsEveryCutPastTheEnd) {
  for (const ExtentCase& c : CompleteCases()) {
    SCOPED_TRACE(c.name);
    Bytes buffer = c.bytes;
    // With this byte present, a Measure that simply returned the buffer's length would be one too
    // large.
    buffer.push_back(0x55);  // bytes after the element are not part of it
    std::uint64_t size = 0;
    EXPECT_EQ(TanElementExtent::Measure(buffer.data(), buffer.data() + buffer.size(), c.explicitVR, c.bigEndian, size),
              TanElementExtent::Complete);
    EXPECT_EQ(size, c.bytes.size());
    // Cut anywhere inside: the element runs past the end of what is there.
    for (std::size_t cut = 0; cut < c.bytes.size(); ++cut) {
      Bytes part(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(TanElementExtent::Measure(part.data(), part.data() + part.size(), c.explicitVR, c.bigEndian, size),
                TanElementExtent::PastEnd)
          << "cut at " << cut;
    }
  }
}

TEST(TanElementExtent, ContradictoryHeadersAreMalformed) {
  const Bytes name = Explicit(0x0010, 0x0010, "PN", Text("AB"));
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"element directly in a sequence",
       Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined), name, SequenceEnd()})},
      {"item directly in an item", Join({U16(0xFFFE), U16(0xE000), U32(kUndefined), Item({}), ItemEnd()})},
      {"delimiter outside a sequence", SequenceEnd()},
      {"item delimiter closing a sequence",
       Join({Explicit(0x0008, 0x1140, "SQ", {}, kUndefined), Item({}), ItemEnd()})},
  };
  // All cases are explicit VR little endian.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t size = 0;
    EXPECT_EQ(TanElementExtent::Measure(c.bytes.data(), c.bytes.data() + c.bytes.size(), true, false, size),
              TanElementExtent::Malformed);
  }
}

TEST(TanElementExtent, LongHeaderVRs) {
  // Long headers have two reserved bytes and a 32-bit length after the VR. ZZ stands for unknown
  // VRs, which are taken as long as well.
  for (const char* vr : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV", "ZZ"})
    EXPECT_TRUE(TanElementExtent::HasLongHeader(QVN_dicom::MakeVRCode(vr))) << vr;
  // These have a 16-bit length right after the VR, so the header is 8 bytes.
  for (const char* vr : {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "PN", "SH", "SL",
                         "SS", "ST", "TM", "UI", "UL", "US"})
    EXPECT_FALSE(TanElementExtent::HasLongHeader(QVN_dicom::MakeVRCode(vr))) << vr;
}
