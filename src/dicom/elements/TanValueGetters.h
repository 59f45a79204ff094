// Typed reads of element values that tell an absent element from a zero value.
//
// Every getter returns an empty optional when the element is missing, when its
// value has no value `index` (counted from 0: value 1 of Pixel Spacing is the
// column spacing), when the value's class cannot give the type asked for (a
// number asked of an LO, a text asked of a US), or when a text does not hold a
// number of the type (an IS of "abc", a US of 70000 as uint16).
//
//   integers (UInt16, Int32, UInt32): US, SS, UL, SL and IS
//   reals (Double): US, SS, UL, SL, FL, FD, IS and DS
//   texts (String): the multi-valued texts (AE, CS, DA, DS, DT, IS, LO, PN, SH,
//     TM, UI, UC) split at the backslash, the single texts (AS, LT, ST, UT, UR)
//     as one value, and UN bytes as text; each value trimmed of its padding
//     (spaces and NULs at both ends; the single texts only at their end)
//
// An IS text keeps its integer part ("12.7" is 12); a DS text is read in the
// C locale. Items of a sequence (SQ, or UN of undefined length) are counted
// and returned without their delimiters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace QVN_dicom {

class iDDE;
class TanDDESet;

// Where an element's value stood in the bytes it was read from: the offset of
// its first byte in the file (or in the buffer read) and its byte length.
struct TanValueExtent {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// Of one element.
std::optional<std::uint16_t> ValueUInt16(const iDDE& element, int index = 0);
std::optional<std::int32_t> ValueInt32(const iDDE& element, int index = 0);
std::optional<std::uint32_t> ValueUInt32(const iDDE& element, int index = 0);
std::optional<double> ValueDouble(const iDDE& element, int index = 0);
std::optional<std::string> ValueString(const iDDE& element, int index = 0);
// Number of values: numbers of a numeric value, parts of a multi-valued text
// (0 for an empty one), 1 for a single text (0 when empty), items of a sequence; empty for
// the other classes.
std::optional<int> ValueCount(const iDDE& element);
// Items of a sequence; empty when the element is no sequence.
std::optional<int> ItemCount(const iDDE& element);
// Item `index` of a sequence as an element list, or null.
const TanDDESet* ItemAt(const iDDE& element, int index);
// Where the value was read from; empty for an element made or changed after the read.
std::optional<TanValueExtent> ValueExtent(const iDDE& element);

// The same by tag, from a data set or item (the first element with the tag).
std::optional<std::uint16_t> FindUInt16(const TanDDESet& set, std::uint32_t tag, int index = 0);
std::optional<std::int32_t> FindInt32(const TanDDESet& set, std::uint32_t tag, int index = 0);
std::optional<std::uint32_t> FindUInt32(const TanDDESet& set, std::uint32_t tag, int index = 0);
std::optional<double> FindDouble(const TanDDESet& set, std::uint32_t tag, int index = 0);
std::optional<std::string> FindString(const TanDDESet& set, std::uint32_t tag, int index = 0);
std::optional<int> FindValueCount(const TanDDESet& set, std::uint32_t tag);
std::optional<int> FindItemCount(const TanDDESet& set, std::uint32_t tag);
const TanDDESet* FindItem(const TanDDESet& set, std::uint32_t tag, int index = 0);
std::optional<TanValueExtent> FindValueExtent(const TanDDESet& set, std::uint32_t tag);

// For readers: records the value offsets of an element just read whose header
// starts at `offset`, and of everything nested in it (the children of a list
// value stand one after another from the list value's first byte).
void StampValueOffsets(iDDE& element, std::uint32_t offset);

}  // namespace QVN_dicom
