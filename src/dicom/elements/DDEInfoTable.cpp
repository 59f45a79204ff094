#include "dicom/elements/DDEInfoTable.h"

#include <algorithm>

#include "platform/Check.h"

namespace ndl {

namespace {

// VM minimum 1, maximum 1, not retired.
constexpr std::uint32_t kVM1 = 0x0101;

// The three fall-back entries outside the table. The spelling
// "Creater" is the program's own and is kept: listings show it.
const DDE_ENTRY kPrivateCreator = {"LO", kVM1, "Private Creater Data Element"};
const DDE_ENTRY kPrivateElement = {"UN", kVM1, "Private Data Element"};
const DDE_ENTRY kUnknown = {"UN", kVM1, "UNKNOWN"};

}  // namespace

void DDEInfoTable::BuildIndex() {
  // Walk the rows, each compared with its successor (the terminator row is the
  // look-ahead of the last entry): a group opens at its first row and closes
  // where the next row's group differs.
  int i = 0;
  bool open = false;
  for (int k = 0; k < kRowCount - 1; ++k) {
    if (!open) {
      TAN_ASSERT(i < kGroupCount);
      s_groups[i].group = s_rows[k].group;
      s_groups[i].first = k;
      open = true;
    }
    if (s_rows[k].group != s_rows[k + 1].group) {
      s_groups[i].end = k + 1;
      ++i;
      open = false;
    }
  }
  TAN_ASSERT(i == kGroupCount);
}

void DDEInfoTable::EnsureIndex() {
  // Function-local static: built exactly once, and concurrent first callers
  // wait for the build to finish.
  static const bool built = (BuildIndex(), true);
  (void)built;
}

DDEInfoTable::DDEInfoTable() { EnsureIndex(); }

DDEInfoTable::~DDEInfoTable() = default;

int DDEInfoTable::GroupIndex(std::uint16_t group) const {
  if ((group & 0xFF00) == 0x5000) {
    group = 0x5000;  // repeating curve groups
  } else if ((group & 0xFF00) == 0x6000) {
    group = 0x6000;  // repeating overlay groups
  }
  // The index is sorted and unique, so a binary search finds what the
  // linear scan finds.
  const DDE_GROUP_INFO* begin = s_groups;
  const DDE_GROUP_INFO* end = s_groups + kGroupCount;
  const DDE_GROUP_INFO* it =
      std::lower_bound(begin, end, group, [](const DDE_GROUP_INFO& g, std::uint16_t v) { return g.group < v; });
  if (it == end || it->group != group) return -1;
  return static_cast<int>(it - begin);
}

const DDE_ENTRY* DDEInfoTable::Find(std::uint16_t group, std::uint16_t element) const {
  if (group & 1) {
    // Private creators: 0010, and 00ii with two equal hexadecimal digits
    // (0011, 0022, ... 00FF).
    if (element == 0x0010 || (element != 0 && (element >> 4) == (element & 0x000F))) return &kPrivateCreator;
    return &kPrivateElement;
  }
  const int g = GroupIndex(group);
  if (g < 0) return &kUnknown;
  if (group == 0x0020 && (element & 0xFF00) == 0x3100) element = 0x3100;  // Source Image IDs
  // Rows of a group are sorted by element and unique: binary search.
  const DDE_ELEMENT_INFO* begin = s_rows + s_groups[g].first;
  const DDE_ELEMENT_INFO* end = s_rows + s_groups[g].end;
  const DDE_ELEMENT_INFO* it = std::lower_bound(
      begin, end, element, [](const DDE_ELEMENT_INFO& r, std::uint16_t v) { return r.element < v; });
  if (it == end || it->element != element) return &kUnknown;
  return &it->entry;
}

std::uint16_t DDEInfoTable::VRCode(const DDE_ENTRY& e) {
  if (!e.VR || e.VR[0] == '\0') return 0;
  const auto lo = static_cast<unsigned char>(e.VR[0]);
  const auto hi = static_cast<unsigned char>(e.VR[1]);
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

bool DDEInfoTable::IsRetired(const DDE_ENTRY& e) { return (e.VM & 0x10000u) != 0; }

bool DDEInfoTable::IsUnknown(const DDE_ENTRY* e) { return e == &kUnknown; }

int DDEInfoTable::RowCount() { return kRowCount; }

const DDE_ELEMENT_INFO* DDEInfoTable::Rows() { return s_rows; }

int DDEInfoTable::GroupCount() { return kGroupCount; }

const DDE_GROUP_INFO* DDEInfoTable::Groups() {
  EnsureIndex();
  return s_groups;
}

}  // namespace ndl
