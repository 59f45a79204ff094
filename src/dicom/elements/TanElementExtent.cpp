/*
 * Walks encoded element headers with a cursor and a stack of open bodies instead of recursion, so
 * deep nesting costs heap memory, not call stack. Measure follows one element to its end, skipping
 * defined lengths whole; CountElements runs over a data set and also enters defined-length items
 * and sequences. Both take VR form and byte order from the top of the stack, or from the arguments
 * while it is empty, because an explicit UN element changes the encoding of what it contains.
 */
#include "dicom/elements/TanElementExtent.h"

#include <cstring>
#include <vector>

#include "dicom/elements/TanVRCode.h"

namespace QVN_dicom {

namespace {

constexpr std::uint32_t kItem = 0xFFFEE000u;
constexpr std::uint32_t kItemEnd = 0xFFFEE00Du;
constexpr std::uint32_t kSequenceEnd = 0xFFFEE0DDu;
constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

std::uint16_t Word(const unsigned char* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are widened to unsigned before shifting: a first byte of 0x80 or more shifted by 24
// would not fit a signed int.
std::uint32_t Long(const unsigned char* p, bool bigEndian) {
  if (bigEndian)
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
  return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

// An open body of undefined length: an item's elements or a sequence's items.
struct Body {
  bool item;
  bool explicitVR;
  bool bigEndian;
};

}  // namespace

// The listed codes keep a 16-bit length at offset 6; for the others the callers read 32 bits at
// offset 8 and need 12 bytes present.
bool TanElementExtent::HasLongHeader(std::uint16_t vr) {
  switch (vr) {
    case VR_AE: case VR_AS: case VR_AT: case VR_CS: case VR_DA: case VR_DS: case VR_DT: case VR_FD:
    case VR_FL: case VR_IS: case VR_LO: case VR_LT: case VR_PN: case VR_SH: case VR_SL: case VR_SS:
    case VR_ST: case VR_TM: case VR_UI: case VR_UL: case VR_US:
      return false;
    default:
      return true;
  }
}

// An explicit SQ of undefined length holding one empty item of undefined length measures 36:
// header to 12, item to 20, item delimiter to 28, sequence delimiter to 36, where the stack runs
// empty.
TanElementExtent::Outcome TanElementExtent::Measure(const unsigned char* position, const unsigned char* end,
                                                    bool explicitVR, bool bigEndian, std::uint64_t& size) {
  size = 0;
  if (!position || !end || end < position) return PastEnd;
  std::vector<Body> open;
  const unsigned char* q = position;
  for (;;) {
    const bool isExplicit = open.empty() ? explicitVR : open.back().explicitVR;
    const bool isBig = open.empty() ? bigEndian : open.back().bigEndian;
    if (end - q < 8) return PastEnd;
    // Byte order applies within each 16-bit half, group first. Little endian FE FF 00 E0 gives
    // 0xFFFEE000; reading it as one 32-bit number would swap group and element.
    const std::uint32_t tag = (static_cast<std::uint32_t>(Word(q, isBig)) << 16) | Word(q + 2, isBig);
    if (!open.empty()) {
      const bool inItem = open.back().item;
      if (tag == (inItem ? kItemEnd : kSequenceEnd)) {
        q += 8;
        open.pop_back();
        if (open.empty()) break;
        continue;
      }
      // An item cannot directly contain another item, and a sequence body can contain nothing but
      // items.
      if (inItem ? tag == kItem : tag != kItem) return Malformed;
    }
    std::uint32_t header;
    std::uint32_t length;
    std::uint16_t vr = 0;
    // Tested before the explicit branch because headers of group FFFE carry no VR even in explicit
    // encoding.
    if ((tag >> 16) == 0xFFFE) {
      if (tag != kItem) return Malformed;  // a delimiter where none can stand
      header = 8;
      length = Long(q + 4, isBig);
    } else if (isExplicit) {
      // The VR is two characters, so it is read in the same order whatever the byte order of the
      // data.
      vr = static_cast<std::uint16_t>(q[4] | (q[5] << 8));
      if (HasLongHeader(vr)) {
        if (end - q < 12) return PastEnd;
        header = 12;
        length = Long(q + 8, isBig);
      } else {
        header = 8;
        length = Word(q + 6, isBig);
      }
    } else {
      header = 8;
      length = Long(q + 4, isBig);
    }
    q += header;
    if (length != kUndefined) {
      // Compared before the cursor moves, so it never passes the end. A value that ends exactly at
      // the end is still Complete.
      if (static_cast<std::uint64_t>(end - q) < length) return PastEnd;
      q += length;
    } else if (tag == kItem) {
      open.push_back({true, isExplicit, isBig});
    } else {
      // Items follow up to the Sequence Delimitation Item; those of an explicit
      // UN element are encoded in implicit VR little endian.
      const bool un = isExplicit && vr == VR_UN;
      open.push_back({false, un ? false : isExplicit, un ? false : isBig});
    }
    if (open.empty()) break;
  }
  size = static_cast<std::uint64_t>(q - position);
  return Complete;
}

std::uint64_t TanElementExtent::CountElements(const unsigned char* position, const unsigned char* end,
                                             bool explicitVR, bool bigEndian, std::uint32_t stop,
                                             std::uint64_t limit) {
  if (!position || !end || end < position) return 0;
  // An open body: a sequence's items or an item's elements, ending at `until`
  // (defined length) or at its delimiter (null).
  struct Open {
    const unsigned char* until;
    bool item;
    bool explicitVR;
    bool bigEndian;
  };
  std::vector<Open> open;
  std::uint64_t count = 0;
  const unsigned char* q = position;
  // The loop ends once the count is limit + 1, so a result above the limit means there were too
  // many, not how many.
  while (count <= limit) {
    // Several bodies can end at the same byte, hence the loop. A nested body of undefined length
    // is bounded only by the buffer, so the cursor may have passed this end and is set back to it.
    while (!open.empty() && open.back().until && q >= open.back().until) {
      q = open.back().until;
      open.pop_back();
    }
    const bool isExplicit = open.empty() ? explicitVR : open.back().explicitVR;
    const bool isBig = open.empty() ? bigEndian : open.back().bigEndian;
    const unsigned char* limitEnd = open.empty() || !open.back().until ? end : open.back().until;
    if (limitEnd - q < 8) {
      if (open.empty()) break;
      q = limitEnd;  // what is left of a body cannot hold a header
      if (!open.back().until) break;
      continue;
    }
    const std::uint32_t tag = (static_cast<std::uint32_t>(Word(q, isBig)) << 16) | Word(q + 2, isBig);
    // Only top-level tags are compared with `stop`, and a tag equal to it is still counted.
    if (open.empty() && tag > stop) break;
    if (!open.empty() && !open.back().until && tag == (open.back().item ? kItemEnd : kSequenceEnd)) {
      q += 8;
      open.pop_back();
      continue;
    }
    if (!open.empty() && (open.back().item ? tag == kItem : tag != kItem)) break;
    std::uint32_t header = 8;
    std::uint32_t length;
    std::uint16_t vr = 0;
    if ((tag >> 16) == 0xFFFE) {
      if (tag != kItem) break;
      length = Long(q + 4, isBig);
    } else if (isExplicit) {
      vr = static_cast<std::uint16_t>(q[4] | (q[5] << 8));
      if (HasLongHeader(vr)) {
        if (limitEnd - q < 12) break;
        header = 12;
        length = Long(q + 8, isBig);
      } else {
        length = Word(q + 6, isBig);
      }
    } else {
      length = Long(q + 4, isBig);
    }
    // Counted before the length is checked, so an element whose value is cut off is included.
    ++count;
    q += header;
    const bool un = isExplicit && vr == VR_UN;
    if (length == kUndefined) {
      if (tag == kItem) open.push_back({nullptr, true, isExplicit, isBig});
      else open.push_back({nullptr, false, un ? false : isExplicit, un ? false : isBig});
      continue;
    }
    if (static_cast<std::uint64_t>(limitEnd - q) < length) break;
    const unsigned char* valueEnd = q + length;
    if (tag == kItem) {
      if (length > 0) open.push_back({valueEnd, true, isExplicit, isBig});
      else q = valueEnd;
      continue;
    }
    // The length check above guarantees that these bytes are present. The contents of UN are
    // peeked at in little endian, as they will be walked.
    const bool startsWithItem =
        length >= 8 && ((static_cast<std::uint32_t>(Word(q, un ? false : isBig)) << 16) | Word(q + 2, un ? false : isBig)) == kItem;
    const bool items = isExplicit ? vr == VR_SQ || (un && startsWithItem) : startsWithItem;
    if (items && length > 0) open.push_back({valueEnd, false, un ? false : isExplicit, un ? false : isBig});
    else q = valueEnd;
  }
  return count;
}

}  // namespace QVN_dicom
