// Where an encoded element ends, found from its headers alone: lengths are
// followed, items and sequences of undefined length are walked to their
// delimiters, and no value is interpreted. Used to tell an element that is cut
// off by the end of a buffer from one that is malformed.
#pragma once

#include <cstdint>

namespace QVN_dicom {

class TanElementExtent {
 public:
  enum Outcome {
    Complete,   // the element ends at or before the end of the buffer
    PastEnd,    // the element (or something nested in it) runs past the end
    Malformed,  // the headers contradict themselves before the end is reached
  };

  // Measures the element at `position` in explicit or implicit VR of the given
  // byte order; `size` receives its encoded size when Complete. Nothing at or
  // after `end` is read. An explicit UN element of undefined length holds items
  // in implicit VR little endian.
  static Outcome Measure(const unsigned char* position, const unsigned char* end, bool explicitVR, bool bigEndian,
                         std::uint64_t& size);

  // Counts the elements of the data set at `position` (items of sequences and
  // their elements at any depth included, delimiters not) up to its first
  // top-level tag above `stop`, from their headers alone, and stops as soon as
  // the count passes `limit`. A defined-length value is walked as items when
  // it is a sequence (explicit VR SQ) or, of VR UN or in implicit VR, when it
  // begins with an item. Counting ends where the bytes end or a header
  // contradicts itself: the data set's reader tells what is wrong there.
  static std::uint64_t CountElements(const unsigned char* position, const unsigned char* end, bool explicitVR,
                                     bool bigEndian, std::uint32_t stop, std::uint64_t limit);

  // True when the explicit VR code takes the 12-byte header with a 32-bit
  // length (OB, OD, OF, OL, OV, OW, SQ, SV, UC, UN, UR, UT, UV, and any code
  // that is not a VR at all).
  static bool HasLongHeader(std::uint16_t vr);
};

}  // namespace QVN_dicom
