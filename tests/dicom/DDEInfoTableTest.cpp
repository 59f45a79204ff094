// Tests of the data dictionary (with the table generated from the
// current standard by tools/gen_dictionary.py).
#include "dicom/elements/DDEInfoTable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using ndl::DDE_ELEMENT_INFO;
using ndl::DDE_ENTRY;
using ndl::DDE_GROUP_INFO;
using ndl::DDEInfoTable;

namespace {

// A tag of two 16-bit numbers takes 11 characters and the terminating null, so it fits the 16
// bytes; snprintf would cut off anything longer rather than overrun the buffer.
std::string TagText(unsigned g, unsigned e) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "(%04X,%04X)", g, e);
  return buf;
}

// The table object is gone when this returns, yet callers read the entry and compare pointers from
// separate calls. That works only if entries live outside the object and are the same for every
// instance, so an implementation that keeps entries as members would break these tests.
const DDE_ENTRY* Lookup(std::uint16_t g, std::uint16_t e) {
  DDEInfoTable t;
  return t.Find(g, e);
}

// The plain lookup, literally: linear scan of the group index, then of the
// group's rows. Find must give the same pointer for every tag.
const DDE_ENTRY* ReferenceFind(std::uint16_t group, std::uint16_t element, const DDE_ENTRY* privateCreator,
                               const DDE_ENTRY* privateElement, const DDE_ENTRY* unknown) {
  // Odd groups are decided before any folding or index search, so (6001,3000) is a private element
  // and never reaches the 6000 rows.
  if (group & 1) {
    // A creator is element 0010, or one whose upper twelve bits equal its last digit: 0022 gives 2
    // and 2, 00FF gives F and F, while 0012 gives 1 and 2 and 1111 gives 111 and 1. Element 0000
    // would pass the comparison with 0 and 0, so it is excluded, and 0010 gives 1 and 0, so it
    // needs its own test.
    if (element == 0x0010 || (element != 0 && (element >> 4) == (element & 0xF))) return privateCreator;
    return privateElement;
  }
  std::uint16_t g = group;
  // Repeating groups are stored once, under their first number: 501E is searched as 5000 and 60FE
  // as 6000. Group 5200 has the high byte 52 and is left alone.
  if ((g >> 8) == 0x50) g = 0x5000;
  if ((g >> 8) == 0x60) g = 0x6000;
  const DDE_GROUP_INFO* groups = DDEInfoTable::Groups();
  int gi = -1;
  for (int i = 0; i < DDEInfoTable::GroupCount(); ++i) {
    if (groups[i].group == g) {
      gi = i;
      break;
    }
  }
  // An even group without an index entry has no rows to scan, and indexing with -1 would read
  // before the array.
  if (gi < 0) return unknown;
  // All of (0020,31xx) shares the row of element 3100, so 3105 and 31FF become 3100 here, while
  // 3200 has the high byte 32 and is looked up as it is.
  if (group == 0x0020 && (element >> 8) == 0x31) element = 0x3100;
  // The range is half-open: end is the first row of the next group, or the terminator after the
  // last group.
  for (int k = groups[gi].first; k < groups[gi].end; ++k) {
    if (DDEInfoTable::Rows()[k].element == element) return &DDEInfoTable::Rows()[k].entry;
  }
  return unknown;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table and index structure

TEST(DDEInfoTable, RowsAreSortedUniqueAndTerminated) {
  // The count includes the terminator row, so the last real entry is at n - 2. Loops over real
  // entries in these tests therefore run while k + 1 is below the count.
  const int n = DDEInfoTable::RowCount();
  const DDE_ELEMENT_INFO* rows = DDEInfoTable::Rows();
  ASSERT_GT(n, 4000);  // the current standard has some 5000 entries
  for (int k = 0; k + 1 < n; ++k) {
    // Group and element are joined into one 32-bit key, so (0008,0010) becomes 00080010 and
    // numeric order is tag order. The strict comparison below rejects duplicates as well as rows
    // out of order.
    const std::uint32_t a = (std::uint32_t{rows[k].group} << 16) | rows[k].element;
    const std::uint32_t b = (std::uint32_t{rows[k + 1].group} << 16) | rows[k + 1].element;
    ASSERT_LT(a, b) << "row " << k << " " << TagText(rows[k].group, rows[k].element);
  }
  // The terminator has the largest possible key, so it also takes part in the order check above as
  // the right-hand side of the final pair.
  const DDE_ELEMENT_INFO& last = rows[n - 1];
  EXPECT_EQ(last.group, 0xFFFF);
  EXPECT_EQ(last.element, 0xFFFF);
  EXPECT_STREQ(last.entry.VR, "");
  EXPECT_EQ(last.entry.VM, 0u);
  EXPECT_STREQ(last.entry.name, "error");
  // An empty VR must give code 0 and not be read as two letters.
  EXPECT_EQ(DDEInfoTable::VRCode(last.entry), 0);
}

// The terminator is left out of the loop because its empty VR is not in the known set and its
// multiplicity is 0, which these checks reject.
TEST(DDEInfoTable, EveryRowHasOneKnownVRAndAnEightBitName) {
  const std::set<std::string> known = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT",
                                       "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST",
                                       "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV", "no"};
  std::set<std::string> seen;
  for (int k = 0; k + 1 < DDEInfoTable::RowCount(); ++k) {
    const DDE_ELEMENT_INFO& r = DDEInfoTable::Rows()[k];
    const std::string tag = TagText(r.group, r.element);
    EXPECT_TRUE(known.count(r.entry.VR)) << tag << " VR " << r.entry.VR;
    seen.insert(r.entry.VR);
    // Only 17 bits of VM may be used: the maximum in bits 0-7, the minimum in bits 8-15 and the
    // retired flag in bit 16.
    EXPECT_EQ(r.entry.VM & ~0x1FFFFu, 0u) << tag;
    // A maximum of 0 is legal and means no upper limit, as in 0x0100 for 1-n, but a minimum of 0
    // is not.
    EXPECT_NE((r.entry.VM >> 8) & 0xFF, 0u) << tag << " minimum multiplicity";
    // This has to stop the test on failure, since the loop below reads through the pointer.
    ASSERT_NE(r.entry.name, nullptr) << tag;
    for (const char* p = r.entry.name; *p; ++p) {
      // Where plain char is signed, bytes from 0x80 up would compare as negative and fail the 0x20
      // limit; the cast lets 8-bit characters through and still rejects control characters and
      // 0x7F.
      const auto c = static_cast<unsigned char>(*p);
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << tag << " name byte " << int(c);
    }
  }
  // The VRs added to the standard over the years appear as they are.
  for (const char* vr : {"UC", "UR", "OD", "OL", "OV", "SV", "UV", "OF"}) EXPECT_TRUE(seen.count(vr)) << vr;
}

TEST(DDEInfoTable, GroupIndexCoversTheTable) {
  DDEInfoTable t;
  const int n = DDEInfoTable::GroupCount();
  const DDE_GROUP_INFO* g = DDEInfoTable::Groups();
  ASSERT_GT(n, 50);
  EXPECT_EQ(g[0].group, 0x0000);
  EXPECT_EQ(g[0].first, 0);
  for (int i = 0; i < n; ++i) {
    // Each group needs at least two rows. In groups with a group length row, that means at least
    // one real element beside it.
    EXPECT_GE(g[i].end - g[i].first, 2) << "group " << std::hex << g[i].group;
    if (i > 0) {
      EXPECT_LT(g[i - 1].group, g[i].group);
      // With the first group starting at row 0, touching ranges mean that no row falls between two
      // groups or belongs to both.
      EXPECT_EQ(g[i - 1].end, g[i].first);
    }
    // Together with the adjacency check this ties the index to the rows: each range holds only
    // rows of its own group.
    for (int k = g[i].first; k < g[i].end; ++k) ASSERT_EQ(DDEInfoTable::Rows()[k].group, g[i].group);
    EXPECT_EQ(t.GroupIndex(g[i].group), i);
  }
  // FFFE at the last position with its three rows just before the terminator.
  const DDE_GROUP_INFO& last = g[n - 1];
  EXPECT_EQ(last.group, 0xFFFE);
  // The half-open end equals the terminator's position, so the terminator belongs to no group.
  // With 5000 rows it would be row 4999, and the FFFE rows would be 4996 to 4998.
  EXPECT_EQ(last.end, DDEInfoTable::RowCount() - 1);
  EXPECT_EQ(last.first, DDEInfoTable::RowCount() - 4);
  EXPECT_EQ(t.GroupIndex(0xFFFE), n - 1);
  // The terminator row carries group FFFF, but that group must not be found through the index.
  EXPECT_EQ(t.GroupIndex(0xFFFF), -1);
}

TEST(DDEInfoTable, SecondConstructionLeavesIndexUnchanged) {
  DDEInfoTable first;
  // This is a copy of the values, not a pointer to the shared index, so a change made by a later
  // construction would show up in the comparison.
  std::vector<DDE_GROUP_INFO> before(DDEInfoTable::Groups(), DDEInfoTable::Groups() + DDEInfoTable::GroupCount());
  { DDEInfoTable second; }
  DDEInfoTable third;
  for (int i = 0; i < DDEInfoTable::GroupCount(); ++i) {
    EXPECT_EQ(DDEInfoTable::Groups()[i].group, before[i].group);
    EXPECT_EQ(DDEInfoTable::Groups()[i].first, before[i].first);
    EXPECT_EQ(DDEInfoTable::Groups()[i].end, before[i].end);
  }
}

TEST(DDEInfoTable, GroupLengthRowForEveryGroupButFFFE) {
  DDEInfoTable t;
  for (int i = 0; i < DDEInfoTable::GroupCount(); ++i) {
    const DDE_GROUP_INFO& g = DDEInfoTable::Groups()[i];
    // Rows are sorted by element within a group, so a group length row, with element 0000, can
    // only be the group's first row.
    const DDE_ELEMENT_INFO& r = DDEInfoTable::Rows()[g.first];
    if (g.group == 0xFFFE) {
      EXPECT_NE(r.element, 0x0000);
      continue;
    }
    EXPECT_EQ(r.element, 0x0000) << std::hex << g.group;
    EXPECT_STREQ(r.entry.VR, "UL") << std::hex << g.group;
    // The exact value also requires the retired bit to be clear, even in groups such as 5000 whose
    // data elements are retired.
    EXPECT_EQ(r.entry.VM, 0x0101u) << std::hex << g.group;
  }
  // Groups without their own name in the standard get "Group Length"; the
  // command and file meta groups keep the current standard's names.
  EXPECT_STREQ(t.Find(0x0008, 0x0000)->name, "Group Length");
  EXPECT_STREQ(t.Find(0x6000, 0x0000)->name, "Group Length");
  EXPECT_STREQ(t.Find(0x0000, 0x0000)->name, "Command Group Length");
  EXPECT_STREQ(t.Find(0x0000, 0x0000)->VR, "UL");
  EXPECT_STREQ(t.Find(0x0002, 0x0000)->name, "File Meta Information Group Length");
}

// ---------------------------------------------------------------------------
// Lookups

TEST(DDEInfoTable, KnownTags) {
  struct Case {
    std::uint16_t g, e;
    const char* vr;
    // The low byte is the maximum count, the next byte the minimum, and 0x10000 marks a retired
    // entry. So 0x0303 means exactly 3, 0x0200 means 2-n with 0 for no limit, and 0x10101 is a
    // retired entry with one value.
    std::uint32_t vm;
    const char* name;
  } cases[] = {
      {0x0010, 0x0010, "PN", 0x0101, "Patient's Name"},  // pydicom's ASCII apostrophe
      {0x7FE0, 0x0010, "OW", 0x0101, "Pixel Data"},
      {0x0008, 0x0008, "CS", 0x0200, "Image Type"},  // VM 2-n
      {0x0020, 0x0032, "DS", 0x0303, "Image Position (Patient)"},
      {0x0028, 0x1050, "DS", 0x0100, "Window Center"},  // VM 1-n
      {0x0008, 0x0001, "UL", 0x10101, "Length to End"},  // retired
      {0x0000, 0x0100, "US", 0x0101, "Command Field"},   // command group 0000
      {0x0002, 0x0010, "UI", 0x0101, "Transfer Syntax UID"},
      {0x5200, 0x9229, "SQ", 0x0101, "Shared Functional Groups Sequence"},
      {0x0008, 0x0119, "UC", 0x0101, "Long Code Value"},
      {0x0072, 0x0083, "UV", 0x0100, "Selector UV Value"},
  };
  for (const auto& c : cases) {
    const DDE_ENTRY* e = Lookup(c.g, c.e);
    ASSERT_NE(e, nullptr);
    const std::string tag = TagText(c.g, c.e);
    EXPECT_STREQ(e->VR, c.vr) << tag;
    EXPECT_EQ(e->VM, c.vm) << tag;
    EXPECT_STREQ(e->name, c.name) << tag;
    EXPECT_FALSE(DDEInfoTable::IsUnknown(e)) << tag;
    // IsRetired must agree with bit 16 of the expected VM, which ties the helper to the encoding
    // instead of to the name text.
    EXPECT_EQ(DDEInfoTable::IsRetired(*e), (c.vm & 0x10000u) != 0) << tag;
  }
  DDEInfoTable t;
  EXPECT_EQ(t.GroupIndex(0x5200), t.GroupIndex(0x5200));
  // Folding applies to the high byte 50 only; a looser mask would send the functional groups of
  // 5200 to the curve group.
  EXPECT_NE(t.GroupIndex(0x5200), t.GroupIndex(0x5000));
}

TEST(DDEInfoTable, ItemsAndDelimitersHaveVRno) {
  struct Case {
    std::uint16_t e;
    const char* name;
  } cases[] = {{0xE000, "Item"}, {0xE00D, "Item Delimitation Item"}, {0xE0DD, "Sequence Delimitation Item"}};
  for (const auto& c : cases) {
    const DDE_ENTRY* e = Lookup(0xFFFE, c.e);
    EXPECT_STREQ(e->VR, "no");
    // The letter n is 0x6E and goes in the low byte, o is 0x6F and goes in the high byte, giving
    // 0x6F6E.
    EXPECT_EQ(DDEInfoTable::VRCode(*e), 0x6F6E);
    EXPECT_EQ(e->VM, 0x0101u);
    EXPECT_STREQ(e->name, c.name);
  }
}

// For SQ, S is 0x53 and Q is 0x51, so the code is 0x5153: the value of the two characters when
// read as a little-endian 16-bit number. Code that compares against such constants depends on this
// byte order.
TEST(DDEInfoTable, VRCodeIsFirstLetterInLowByte) {
  struct Case {
    const char* vr;
    std::uint16_t code;
  } cases[] = {{"SQ", 0x5153}, {"OB", 0x424F}, {"UN", 0x4E55}, {"no", 0x6F6E}, {"", 0}};
  for (const auto& c : cases) {
    // The entry is built here and is not part of the table, so VRCode has to work from the VR text
    // it is given.
    DDE_ENTRY e{c.vr, 0x0101, "x"};
    EXPECT_EQ(DDEInfoTable::VRCode(e), c.code) << c.vr;
  }
}

TEST(DDEInfoTable, AmbiguousVRChoices) {
  struct Case {
    std::uint16_t g, e;
    const char* vr;
  } cases[] = {
      // US for the US-or-SS family
      {0x0028, 0x0104, "US"}, {0x0028, 0x0105, "US"}, {0x0028, 0x0106, "US"}, {0x0028, 0x0107, "US"},
      {0x0028, 0x0108, "US"}, {0x0028, 0x0109, "US"}, {0x0028, 0x0120, "US"}, {0x0028, 0x1101, "US"},
      {0x0028, 0x1102, "US"}, {0x0028, 0x1103, "US"}, {0x0028, 0x3002, "US"}, {0x0060, 0x3004, "US"},
      {0x0060, 0x3006, "US"}, {0x0040, 0x9211, "US"}, {0x0040, 0x9216, "US"}, {0x0018, 0x9810, "US"},
      // US for LUT Data (US or OW) and the retired Gray LUT Data (US or SS or OW)
      {0x0028, 0x3006, "US"}, {0x0028, 0x1200, "US"},
      // OW for Pixel Data, Curve Data, Audio Sample Data and other words-or-bytes
      {0x7FE0, 0x0010, "OW"}, {0x5000, 0x3000, "OW"}, {0x5000, 0x200C, "OW"}, {0x0014, 0x3050, "OW"},
      {0x0014, 0x3070, "OW"},
      // OB for Overlay Data and the waveform entries
      {0x6000, 0x3000, "OB"}, {0x5400, 0x0110, "OB"}, {0x5400, 0x0112, "OB"}, {0x5400, 0x100A, "OB"},
      {0x5400, 0x1010, "OB"},
  };
  // Each of these entries allows more than one VR in the standard, but the table can hold just
  // one. Changing a choice here also means changing the matching row in kExpected.
  for (const auto& c : cases) EXPECT_STREQ(Lookup(c.g, c.e)->VR, c.vr) << TagText(c.g, c.e);
}

TEST(DDEInfoTable, PrivateCreatorsAndPrivateElements) {
  struct Case {
    std::uint16_t g, e;
    // True expects the shared creator entry, false the shared private element entry. Element 0000
    // of an odd group is an ordinary private element, not a group length.
    bool creator;
  } cases[] = {
      {0x0009, 0x0010, true},  {0x0029, 0x00FF, true},  {0x0009, 0x0011, true},  {0x0009, 0x0022, true},
      {0x6001, 0x0010, true},  {0xFFFF, 0x00EE, true},  {0x0009, 0x0012, false}, {0x0009, 0x001F, false},
      {0x0009, 0x0000, false}, {0x0009, 0x1010, false}, {0x0009, 0x0100, false}, {0x0009, 0x1111, false},
      {0x0009, 0x0001, false}, {0x6001, 0x3000, false},
  };
  const DDE_ENTRY* creator = Lookup(0x0009, 0x0010);
  const DDE_ENTRY* element = Lookup(0x0009, 0x1010);
  EXPECT_STREQ(creator->VR, "LO");
  EXPECT_STREQ(creator->name, "Private Creater Data Element");
  EXPECT_EQ(creator->VM, 0x0101u);
  EXPECT_STREQ(element->VR, "UN");
  EXPECT_STREQ(element->name, "Private Data Element");
  EXPECT_EQ(element->VM, 0x0101u);
  for (const auto& c : cases) {
    const DDE_ENTRY* e = Lookup(c.g, c.e);
    // Pointers are compared, not contents: all private tags must resolve to one of two shared
    // entries, whichever table object was asked.
    EXPECT_EQ(e, c.creator ? creator : element) << TagText(c.g, c.e);
    EXPECT_FALSE(DDEInfoTable::IsUnknown(e)) << TagText(c.g, c.e);
    EXPECT_FALSE(DDEInfoTable::IsRetired(*e));
  }
}

TEST(DDEInfoTable, RepeatingGroupsAndSourceImageIDs) {
  DDEInfoTable t;
  const DDE_ENTRY* overlay = t.Find(0x6000, 0x3000);
  // Pointer equality shows that 6002 and 60FE use the very row of 6000 and not a copy with the
  // same text.
  EXPECT_EQ(t.Find(0x6002, 0x3000), overlay);
  EXPECT_EQ(t.Find(0x60FE, 0x3000), overlay);
  EXPECT_STREQ(overlay->VR, "OB");
  EXPECT_STREQ(overlay->name, "Overlay Data");
  EXPECT_STREQ(t.Find(0x601E, 0x0010)->name, "Overlay Rows");

  const DDE_ENTRY* curve = t.Find(0x5000, 0x3000);
  EXPECT_EQ(t.Find(0x501E, 0x3000), curve);
  EXPECT_STREQ(curve->VR, "OW");
  EXPECT_STREQ(curve->name, "Curve Data");
  EXPECT_TRUE(DDEInfoTable::IsRetired(*curve));
  EXPECT_STREQ(t.Find(0x5010, 0x200C)->name, "Audio Sample Data");

  // GroupIndex folds repeating groups itself, so callers may pass the group number as it stands in
  // the data set.
  EXPECT_EQ(t.GroupIndex(0x5012), t.GroupIndex(0x5000));
  EXPECT_EQ(t.GroupIndex(0x60FE), t.GroupIndex(0x6000));
  // Without this, the equality for group 5012 above would also hold if both lookups returned -1.
  EXPECT_GE(t.GroupIndex(0x5000), 0);

  const DDE_ENTRY* source = t.Find(0x0020, 0x3100);
  EXPECT_EQ(t.Find(0x0020, 0x3105), source);
  EXPECT_EQ(t.Find(0x0020, 0x31FF), source);
  EXPECT_STREQ(source->VR, "CS");
  EXPECT_STREQ(source->name, "Source Image IDs");
  EXPECT_TRUE(DDEInfoTable::IsRetired(*source));  // Name reads "RETIRED - Source Image IDs"

  // (0028,04x0) and (0028,08x0) repeat over one hex digit and are expanded;
  // exact entries win, so (0028,0400) stays Transform Label.
  EXPECT_STREQ(t.Find(0x0028, 0x0400)->name, "Transform Label");
  // Here the repeating digit is A, and F in the next line. Both come from rows of their own, as
  // Find folds only groups 50xx and 60xx and elements (0020,31xx).
  EXPECT_STREQ(t.Find(0x0028, 0x04A1)->name, "Columns For Nth Order Coefficients");
  EXPECT_STREQ(t.Find(0x0028, 0x08F8)->name, "Image Data Location");
}

TEST(DDEInfoTable, UnknownTags) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0x0008, 0x9999},  // known group, unknown element
      {0x0404, 0x0001},  // group not in the table
      {0xFFFF, 0xFFFF},  // the terminator's tag (odd group: private element)
      {0xFFFC, 0x0001},  // known group
      {0x7F00, 0x0010},  // Variable Pixel Data: repeater the lookup rules cannot express
      {0x1000, 0x0010},  // Escape Triplet (1000,xxx0): likewise
      {0x1010, 0x0004},  // Zonal Map (1010,xxxx): likewise
      {0xFFFE, 0x0000},  // no Group Length row in FFFE
      {0x0020, 0x3200},
  };
  for (const auto& [g, e] : cases) {
    const DDE_ENTRY* entry = Lookup(g, e);
    ASSERT_NE(entry, nullptr);
    // Parity decides before the table is searched, so for an odd group the result is the private
    // element entry and the checks for the unknown entry below do not apply.
    if (g & 1) {
      // (FFFF,FFFF) is in an odd group, so it is a private element, never the terminator.
      EXPECT_STREQ(entry->name, "Private Data Element");
      continue;
    }
    // A failed lookup gives a usable entry instead of null: VR UN, one value and the name UNKNOWN.
    // Callers tell it apart with IsUnknown.
    EXPECT_TRUE(DDEInfoTable::IsUnknown(entry)) << TagText(g, e);
    EXPECT_STREQ(entry->VR, "UN");
    EXPECT_STREQ(entry->name, "UNKNOWN");
    EXPECT_EQ(entry->VM, 0x0101u);
    EXPECT_FALSE(DDEInfoTable::IsRetired(*entry));
  }
  DDEInfoTable t;
  // GroupIndex reports a missing group as -1, in contrast to Find, which returns the unknown
  // entry.
  EXPECT_EQ(t.GroupIndex(0x0404), -1);
  EXPECT_EQ(t.GroupIndex(0x1000), -1);
  EXPECT_EQ(t.GroupIndex(0x7F00), -1);
  EXPECT_FALSE(DDEInfoTable::IsUnknown(t.Find(0x0008, 0x0000)));
}

TEST(DDEInfoTable, FindMatchesTheLinearScanAndNeverReturnsTheTerminator) {
  DDEInfoTable t;
  // The three special entries are taken from Find itself and handed to the reference scan, so this
  // test checks which tags lead to them. What they contain is checked in the tests above.
  const DDE_ENTRY* creator = t.Find(0x0009, 0x0010);
  const DDE_ENTRY* priv = t.Find(0x0009, 0x1000);
  const DDE_ENTRY* unknown = t.Find(0x0404, 0x0001);
  const DDE_ENTRY* terminator = &DDEInfoTable::Rows()[DDEInfoTable::RowCount() - 1].entry;
  // Every row finds itself (rows of 5000/6000/0020,3100 included).
  for (int k = 0; k + 1 < DDEInfoTable::RowCount(); ++k) {
    const DDE_ELEMENT_INFO& r = DDEInfoTable::Rows()[k];
    // This also limits what the table may contain: a row in an odd group, in 5002 or at
    // (0020,3105) could never be found under its own tag, because Find would redirect it, and the
    // check would fail.
    ASSERT_EQ(t.Find(r.group, r.element), &r.entry) << TagText(r.group, r.element);
  }
  // Every group with a set of elements, and every element of a few groups.
  std::set<std::uint16_t> elements = {0x0000, 0x0001, 0x0010, 0x0011, 0x0012, 0x001F, 0x00FF, 0x0100,
                                      0x3000, 0x3100, 0x3105, 0x9999, 0xE000, 0xFFFE, 0xFFFF};
  // Every 101st row adds its element number, so the sweep over all groups also meets elements that
  // really occur, at a small part of the cost of trying all of them.
  for (int k = 0; k + 1 < DDEInfoTable::RowCount(); k += 101) elements.insert(DDEInfoTable::Rows()[k].element);
  // The counter is wider than the tag: a 16-bit one would wrap from FFFF to 0 and the loop would
  // never end.
  for (std::uint32_t g = 0; g <= 0xFFFF; ++g) {
    for (std::uint16_t e : elements) {
      const DDE_ENTRY* got = t.Find(static_cast<std::uint16_t>(g), e);
      ASSERT_NE(got, terminator);
      ASSERT_EQ(got, ReferenceFind(static_cast<std::uint16_t>(g), e, creator, priv, unknown)) << TagText(g, e);
    }
  }
  // These groups get all 65536 elements. They take in the special cases: 0020 with its folded
  // elements, 6002 as a folded group, FFFE without a group length, and FFFF as an odd group that
  // shares its number with the terminator.
  for (std::uint16_t g : {0x0008, 0x0018, 0x0020, 0x0028, 0x5000, 0x6002, 0x7FE0, 0xFFFE, 0xFFFF}) {
    for (std::uint32_t e = 0; e <= 0xFFFF; ++e) {
      ASSERT_EQ(t.Find(g, static_cast<std::uint16_t>(e)),
                ReferenceFind(g, static_cast<std::uint16_t>(e), creator, priv, unknown))
          << TagText(g, e);
    }
  }
}

TEST(DDEInfoTable, ConcurrentFirstUse) {
  // Run in its own process by CTest, so this may well be the first construction.
  std::vector<std::thread> threads;
  // The vector has its full size before any thread starts and each thread writes only its own
  // slot, so the results need no lock.
  std::vector<const DDE_ENTRY*> results(8);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop variable goes on changing while the thread
    // runs; results is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([i, &results] {
      DDEInfoTable t;
      results[i] = t.Find(0x0010, 0x0010);
    });
  }
  // All threads must be joined before the results are read; the join also makes their writes
  // visible here.
  for (auto& th : threads) th.join();
  for (const DDE_ENTRY* r : results) EXPECT_STREQ(r->name, "Patient's Name");
}

// ---------------------------------------------------------------------------
// Comparison with the DICOM dictionary of DCMTK (dicom.dic)

namespace {

// A difference between DCMTK's VR and ours that is expected, with its reason.
// The tag is matched against the dicom.dic tag text (ranges as written there);
// an "x" stands for any hexadecimal digit. "-" as DCMTK VR: DCMTK lacks the tag.
struct ExpectedDifference {
  const char* tag;
  const char* dcmtkVR;
  // This is matched against the joined list of VRs found for the tag, so a range that gives two
  // different VRs does not match an entry naming just one of them.
  const char* ourVR;
  // Not used for matching; it is printed when the entry no longer matches any difference.
  const char* reason;
};

// An entry must match in tag and both VRs, and must be met at least once, or the comparison test
// fails. So a change in the dictionary or a different dicom.dic can call for removing rows here as
// well as adding them. Two rows with the same tag pattern, as for 7F00-7FFF, are told apart by the
// DCMTK VR.
const ExpectedDifference kExpected[] = {
    // The library's VR choices (DCMTK keeps its pseudo-VRs for them).
    {"(0018,9810)", "xs", "US", "US or SS: US"},
    {"(0022,1452)", "xs", "US", "US or SS: US"},
    {"(0028,0071)", "xs", "US", "US or SS: US"},
    {"(0028,0104)", "xs", "US", "US or SS: US"},
    {"(0028,0105)", "xs", "US", "US or SS: US"},
    {"(0028,0106)", "xs", "US", "US or SS: US"},
    {"(0028,0107)", "xs", "US", "US or SS: US"},
    {"(0028,0108)", "xs", "US", "US or SS: US"},
    {"(0028,0109)", "xs", "US", "US or SS: US"},
    {"(0028,0110)", "xs", "US", "US or SS: US"},
    {"(0028,0111)", "xs", "US", "US or SS: US"},
    {"(0028,0120)", "xs", "US", "US or SS: US"},
    {"(0028,0121)", "xs", "US", "US or SS: US"},
    {"(0028,1100)", "xs", "US", "US or SS: US"},
    {"(0028,1101)", "xs", "US", "US or SS: US"},
    {"(0028,1102)", "xs", "US", "US or SS: US"},
    {"(0028,1103)", "xs", "US", "US or SS: US"},
    {"(0028,1111)", "xs", "US", "US or SS: US"},
    {"(0028,1112)", "xs", "US", "US or SS: US"},
    {"(0028,1113)", "xs", "US", "US or SS: US"},
    {"(0028,3002)", "xs", "US", "US or SS: US"},
    {"(0040,9211)", "xs", "US", "US or SS: US"},
    {"(0040,9216)", "xs", "US", "US or SS: US"},
    {"(0060,3004)", "xs", "US", "US or SS: US"},
    {"(0060,3006)", "xs", "US", "US or SS: US"},
    {"(0028,3006)", "lt", "US", "LUT Data, US or OW: US"},
    {"(0028,1200)", "lt", "US", "Gray LUT Data, US or SS or OW: US like LUT Data"},
    {"(7FE0,0010)", "px", "OW", "Pixel Data, OB or OW: OW"},
    {"(5000-50FF,3000)", "ox", "OW", "Curve Data, OB or OW: OW"},
    {"(5000-50FF,200C)", "ox", "OW", "Audio Sample Data, OB or OW: OW"},
    {"(0014,3050)", "ox", "OW", "other words-or-bytes: OW"},
    {"(0014,3070)", "ox", "OW", "other words-or-bytes: OW"},
    {"(6000-60FF,3000)", "ox", "OB", "Overlay Data, OB or OW: OB"},
    {"(5400,0110)", "ox", "OB", "OB or OW: OB"},
    {"(5400,0112)", "ox", "OB", "OB or OW: OB"},
    {"(5400,100A)", "ox", "OB", "OB or OW: OB"},
    {"(5400,1010)", "ox", "OB", "OB or OW: OB"},
    // The library's internal VR of items and delimiters.
    {"(FFFE,E000)", "na", "no", "items and delimiters carry the internal VR \"no\""},
    {"(FFFE,E00D)", "na", "no", "items and delimiters carry the internal VR \"no\""},
    {"(FFFE,E0DD)", "na", "no", "items and delimiters carry the internal VR \"no\""},
    // DCMTK's internal "up" is a UL that holds a file offset; the standard says UL.
    {"(0004,1200)", "up", "UL", "DCMTK pseudo-VR up (offset pointer) is UL on the wire"},
    {"(0004,1202)", "up", "UL", "DCMTK pseudo-VR up (offset pointer) is UL on the wire"},
    {"(0004,1400)", "up", "UL", "DCMTK pseudo-VR up (offset pointer) is UL on the wire"},
    {"(0004,1420)", "up", "UL", "DCMTK pseudo-VR up (offset pointer) is UL on the wire"},
    {"(0004,1504)", "up", "UL", "DCMTK pseudo-VR up (offset pointer) is UL on the wire"},
    // Retired repeaters that the lookup rules cannot express (tools/gen_dictionary.py).
    {"(1000,001x)", "US", "UN", "(1000,xxx0-xxx5) not expressible: unknown entry"},
    {"(1010,0004)", "US", "UN", "(1010,xxxx) not expressible: unknown entry"},
    {"(7F00-7FFF,00x0)", "ox", "UN", "(7Fxx,0010) not expressible: unknown entry"},
    {"(7F00-7FFF,0011)", "US", "UN", "(7Fxx,0011) not expressible: unknown entry"},
    {"(7F00-7FFF,00x0)", "OW", "UN", "(7Fxx,0020-0040) not expressible: unknown entry"},
    // Single-digit repeaters that the generator expands; DCMTK lists only
    // (0028,0410)-(0028,0413) and (0028,0800)-(0028,0808).
    {"(0028,04x0)", "-", "US", "(0028,04x0) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,04x1)", "-", "US", "(0028,04x1) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,04x2)", "-", "LO", "(0028,04x2) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,04x3)", "-", "AT", "(0028,04x3) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,08x0)", "-", "CS", "(0028,08x0) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,08x2)", "-", "US", "(0028,08x2) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,08x3)", "-", "AT", "(0028,08x3) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,08x4)", "-", "US", "(0028,08x4) expanded over x (tools/gen_dictionary.py)"},
    {"(0028,08x8)", "-", "AT", "(0028,08x8) expanded over x (tools/gen_dictionary.py)"},
    // Edition differences between pydicom 2.3.1 and DCMTK 3.6.7 (PS3.6 2022b).
    {"(0006,0001)", "SQ", "UN", "newer than pydicom 2.3.1's dictionary"},
    {"(0008,0017)", "UI", "UN", "newer than pydicom 2.3.1's dictionary"},
    {"(0008,0019)", "UI", "UN", "newer than pydicom 2.3.1's dictionary"},
    {"(0008,1088)", "LO", "UN", "newer than pydicom 2.3.1's dictionary"},
    {"(0020,0027)", "LO", "UN", "newer than pydicom 2.3.1's dictionary"},
    {"(0008,0202)", "-", "OB", "retired row without a keyword, in pydicom only"},
    {"(0018,0061)", "-", "DS", "retired row without a keyword, in pydicom only"},
    {"(0018,9445)", "-", "OB", "retired row without a keyword, in pydicom only"},
    {"(0028,0020)", "-", "OB", "retired row without a keyword, in pydicom only"},
    {"(0400,0315)", "-", "FL", "retired row without a keyword, in pydicom only"},
    {"(300A,0782)", "-", "US", "retired row without a keyword, in pydicom only"},
};

// The pattern (0028,04x0) matches (0028,04A0) but not (0028,04A1). Other characters must be
// identical, including upper case, and the length check keeps both indexes in range and separates
// single tags from ranges.
bool TagMatches(const std::string& pattern, const std::string& tag) {
  if (pattern.size() != tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (pattern[i] == 'x' ? !std::isxdigit(static_cast<unsigned char>(tag[i])) : pattern[i] != tag[i]) return false;
  }
  return true;
}

// One side of a dicom.dic tag: a number or a range lo-hi, with its parity
// ('e' even, the default; 'o' odd; 'u' both).
struct TagPart {
  // Both ends are inclusive, and a single number has lo equal to hi.
  unsigned lo = 0, hi = 0;
  char parity = 'e';
  bool range = false;
  bool Contains(unsigned v) const {
    if (v < lo || v > hi) return false;
    // Parity counts only for ranges: a single number matches itself whether odd or even. For
    // 6000-60FF with the default parity, 60FE is contained and 6001 is not.
    if (!range || parity == 'u') return true;
    return parity == 'o' ? (v & 1) != 0 : (v & 1) == 0;
  }
};

// Accepts a single number such as 0010, a range such as 6000-60FF, or a range with a parity letter
// between two dashes. On false the part may be half filled, so callers must not use it.
bool ParsePart(const std::string& text, TagPart& part) {
  auto hex = [](const std::string& s, unsigned& out) {
    // The length and digit checks come before stoul, which would otherwise accept signs, spaces or
    // trailing text and throw on text without digits.
    if (s.size() != 4) return false;
    for (char c : s)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out = static_cast<unsigned>(std::stoul(s, nullptr, 16));
    return true;
  };
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) {
    part.range = false;
    if (!hex(text, part.lo)) return false;
    part.hi = part.lo;
    return true;
  }
  part.range = true;
  std::string rest = text.substr(dash + 1);
  // For 0009-o-FFFF the rest is o-FFFF, whose second character is a dash, so the parity becomes o
  // and FFFF remains. For 6000-60FF the rest is 60FF and the default, even, stays.
  if (rest.size() > 2 && rest[1] == '-') {
    part.parity = rest[0];
    rest = rest.substr(2);
  }
  return hex(text.substr(0, dash), part.lo) && hex(rest, part.hi);
}

struct DicLine {
  std::string tag, vr;
  TagPart group, element;
};

std::string FindDicomDic() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates = {"/usr/share/dcmtk/dicom.dic"};
  std::error_code ec;
  // With the error code argument, a missing or unreadable directory gives an empty iteration
  // instead of an exception, and the fixed path above is still tried.
  for (const auto& d : fs::directory_iterator("/usr/share", ec)) {
    // A find limited to position 0 is a prefix test, so directories with a version number in their
    // name are accepted too.
    if (d.path().filename().string().rfind("libdcmtk", 0) == 0) candidates.push_back(d.path() / "dicom.dic");
  }
  for (const auto& p : candidates)
    if (fs::exists(p, ec)) return p.string();
  // An empty path tells the caller that no dictionary was found.
  return {};
}

}  // namespace

// The comparison runs both ways: first each usable dicom.dic line against Find, then the table
// rows that those lines do not cover against DCMTK. Both passes only collect differences; these
// are then checked against kExpected, and kExpected is checked for entries that matched nothing.
TEST(DDEInfoTable, VRsMatchDcmtkExceptDocumentedDifferences) {
  const std::string path = FindDicomDic();
  ASSERT_FALSE(path.empty()) << "DCMTK's dicom.dic not found (Debian package libdcmtk17 / dcmtk); "
                                "find it with: dpkg -L libdcmtk17 dcmtk | grep dicom.dic";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;

  std::vector<DicLine> lines;
  std::set<std::uint32_t> exact;
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(text);
    // Fields are split at tabs only, so names with spaces stay whole. Just the first two fields,
    // tag and VR, are used.
    for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
    ASSERT_GE(f.size(), 2u) << text;
    DicLine line{f[0], f[1], {}, {}};
    const std::size_t comma = line.tag.find(',');
    // The position of the comma must be known to be valid before the substr calls below use it.
    ASSERT_TRUE(line.tag.size() > 2 && line.tag.front() == '(' && line.tag.back() == ')' &&
                comma != std::string::npos)
        << text;
    ASSERT_TRUE(ParsePart(line.tag.substr(1, comma - 1), line.group)) << text;
    // For (0028,0010) the comma is at 5 and the length is 11, so this takes 4 characters from
    // position 6, which leaves out the closing bracket.
    ASSERT_TRUE(ParsePart(line.tag.substr(comma + 1, line.tag.size() - comma - 2), line.element)) << text;
    // Only tags without a range on either side are exact. Both passes below use this set, so it
    // has to be complete before the first one starts.
    if (!line.group.range && !line.element.range) exact.insert((line.group.lo << 16) | line.element.lo);
    lines.push_back(line);
  }
  // A file that is cut short or in another format would give few lines and could make the
  // comparison look better than it is.
  ASSERT_GT(lines.size(), 4000u);

  DDEInfoTable table;
  struct Difference {
    std::string tag, dcmtkVR, ourVR;
  };
  std::vector<Difference> differences;
  std::vector<std::string> skipped;
  int compared = 0;

  // 1. Every dicom.dic entry: exact tags, and ranges over even numbers
  //    expanded (DCMTK's exact entries win inside a range, as in DCMTK).
  for (const DicLine& line : lines) {
    if ((line.group.range && line.group.parity != 'e') || (line.element.range && line.element.parity != 'e')) {
      // Private creators, private and illegal group lengths, the generic group
      // length: odd or mixed ranges that the table does not hold (the private
      // rules are tested above, group lengths in GroupLengthRowForEveryGroupButFFFE).
      skipped.push_back(line.tag + " " + line.vr);
      continue;
    }
    // A set keeps one copy of each VR, so a range that is uniform on our side ends with exactly
    // one member.
    std::set<std::string> ours;
    // Ranges advance by 2 and visit even numbers only, as odd ones are private. A single number
    // has lo equal to hi, so its loop runs once. The counters are wider than 16 bits and can pass
    // FFFF to end the loop.
    for (unsigned g = line.group.lo; g <= line.group.hi; g += line.group.range ? 2 : 1) {
      for (unsigned e = line.element.lo; e <= line.element.hi; e += line.element.range ? 2 : 1) {
        if ((line.group.range || line.element.range) && exact.count((g << 16) | e)) continue;
        ours.insert(table.Find(static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(e))->VR);
      }
    }
    ++compared;
    std::string joined;
    // Several VRs are joined in the sorted order of the set, for example OW/UN, which makes the
    // text of a mixed range predictable.
    for (const auto& v : ours) joined += (joined.empty() ? "" : "/") + v;
    // The size has to be tested first, because the set is empty when exact entries cover the whole
    // range and begin must not be dereferenced then. An empty result is recorded as a difference
    // as well.
    if (ours.size() != 1 || *ours.begin() != line.vr) differences.push_back({line.tag, line.vr, joined});
  }

  // 2. Every row of ours that no exact or even-range dicom.dic entry covers:
  //    compared with a covering odd/mixed range (the generic group length), or
  //    reported as missing from DCMTK.
  for (int k = 0; k + 1 < DDEInfoTable::RowCount(); ++k) {
    const DDE_ELEMENT_INFO& r = DDEInfoTable::Rows()[k];
    if (exact.count((std::uint32_t{r.group} << 16) | r.element)) continue;  // compared in step 1
    // These point into lines, which must not grow from here on, or the pointers would dangle.
    const DicLine* cover = nullptr;
    const DicLine* wide = nullptr;
    for (const DicLine& line : lines) {
      if (!line.group.Contains(r.group) || !line.element.Contains(r.element)) continue;
      const bool even = (!line.group.range || line.group.parity == 'e') &&
                        (!line.element.range || line.element.parity == 'e');
      if (even) {
        // An even or single match settles the row, so the search ends; a wide range seen earlier
        // no longer matters.
        cover = &line;
        break;
      }
      // Only the first odd or mixed range is kept, and the search goes on because a later line may
      // still be an even match.
      if (!wide) wide = &line;
    }
    if (cover) continue;  // compared in step 1
    ++compared;
    if (wide) {
      // The difference carries the tag of our row and not the range text, so an entry in kExpected
      // for it has to name the single tag or use x digits.
      if (wide->vr != r.entry.VR) differences.push_back({TagText(r.group, r.element), wide->vr, r.entry.VR});
    } else {
      differences.push_back({TagText(r.group, r.element), "-", r.entry.VR});
    }
  }

  // One counter for each entry of kExpected, at the same index.
  std::vector<int> used(std::size(kExpected), 0);
  int documented = 0;
  for (const Difference& d : differences) {
    bool ok = false;
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
      // The first matching entry takes the difference, so a duplicate further down would keep a
      // count of 0 and be reported below as no longer seen.
      if (TagMatches(kExpected[i].tag, d.tag) && d.dcmtkVR == kExpected[i].dcmtkVR && d.ourVR == kExpected[i].ourVR) {
        ++used[i];
        ok = true;
        break;
      }
    }
    if (ok) {
      ++documented;
    } else {
      // This records a failure without ending the test, so one run lists all undocumented
      // differences.
      ADD_FAILURE() << "undocumented VR difference " << d.tag << ": DCMTK " << d.dcmtkVR << ", ours " << d.ourVR;
    }
  }
  // Keeps the list from going stale: an entry that explains nothing in this run fails, even when
  // all differences are documented.
  for (std::size_t i = 0; i < std::size(kExpected); ++i) {
    EXPECT_GT(used[i], 0) << "documented difference no longer seen: " << kExpected[i].tag << " DCMTK "
                          << kExpected[i].dcmtkVR << ", ours " << kExpected[i].ourVR << " (" << kExpected[i].reason
                          << ")";
  }
  // The summary is printed on success too and shows which dictionary was used and how much was
  // compared; skipped lines are not part of the comparison count.
  std::printf("dicom.dic: %s\n%d comparisons, %d documented differences, %zu entries skipped:\n", path.c_str(),
              compared, documented, skipped.size());
  for (const auto& s : skipped) std::printf("  skipped %s\n", s.c_str());
}
