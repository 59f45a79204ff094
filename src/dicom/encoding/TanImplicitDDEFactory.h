// Element factory of implicit VR little endian ("1.2.840.10008.1.2").
//
// The stream carries no VR: every element takes the VR the data dictionary
// gives its tag, and that VR picks the element class. Every header is 8 bytes
// (group, element, 32-bit length); items and delimiters carry the code "no".
//
// Readers bound every read by the end of the caller's buffer and copy what they
// keep, so the buffer may go as soon as a read returns. Sequences nest at most
// kMaxNesting deep; anything deeper, truncated or malformed gives null.
#pragma once

#include <cstdint>

#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanDDEFactoryBasis.h"

namespace QVN_dicom {

class TanImplicitDDEFactory : public TanDDEFactoryBasis {
 public:
  using iDDEFactory::NewElement;

  // Deepest nesting of sequences that the readers and converters follow.
  static constexpr int kMaxNesting = 64;

  using SequenceDDE = TanDDE<ImplicitLEHeader, TanDDESequenceValue>;

  ~TanImplicitDDEFactory() override = default;

  iDDE* ReadElement(const unsigned char* position, const unsigned char* end) override;
  iDDE* ConvertElement(iDDE* source) override;
  iDDE* ImportElement(iDDE* source) override;
  iDDE* NewElement(std::uint16_t group, std::uint16_t element, TanValueArgs values) override;
  iDDE* NewSequence(std::uint16_t group, std::uint16_t element, bool undefinedLength) override;
  iDDE* NewItem(bool undefinedLength) override;
  // Native OW Pixel Data holding the fragments joined in order; the VR is not used.
  iDDE* NewPixelDataFromFragments(std::uint16_t vr, int count, const TanBytes* fragments) override;

  // The readers behind ReadElement; each reads the element at `position`.
  // A sequence of undefined length ends at its Sequence Delimitation Item, which
  // stays its last child; one of defined length must be filled exactly.
  iDDE* ReadSequence(const unsigned char* position, const unsigned char* end);
  // An item: its elements up to its length or its Item Delimitation Item.
  iDDE* ReadItem(const unsigned char* position, const unsigned char* end);
  // A UN element; of undefined length it is a sequence of implicit items.
  iDDE* ReadUnknown(const unsigned char* position, const unsigned char* end);
  // Pixel Data, always native OW.
  iDDE* ReadPixelData(const unsigned char* position, const unsigned char* end);
  // An item or sequence delimiter: 8 bytes, written back with length 0.
  iDDE* ReadDelimiter(const unsigned char* position, const unsigned char* end);

  iDDE* NewDelimiter(std::uint16_t group, std::uint16_t element);
  iDDE* CopyDelimiter(const iDDE* delimiter);
  // Pixel Data (7FE0,0010) as OW whatever VR is given; an odd length gains a pad byte.
  iDDE* NewPixelData(std::uint16_t vr, std::uint32_t length, const void* bytes);

  // The converters behind ConvertElement. A converted sequence or item has
  // undefined length (closed by its delimiter) exactly when one of its children
  // has, or when it is a private (odd-group) sequence, which this syntax can
  // only read back as a sequence when its length is undefined. Items leave out
  // group lengths above group 0002 and nested items, and unknown standard
  // elements when FDropUnknown is set; an element held as UN that the
  // dictionary knows takes the dictionary's VR. A child that cannot be
  // converted fails the whole conversion, with the reason in FConvertError.
  iDDE* ConvertSequence(iDDE* source);
  iDDE* ConvertItem(iDDE* source);
  // Native Pixel Data of this syntax from Pixel Data of any syntax:
  // encapsulated (undefined-length) data is decoded frame by frame, native
  // data copied. Null, with the reason in FPixelError, when that fails.
  iDDE* ConvertPixelData(iDDE* source);

 private:
  iDDE* ValueOfVR(const ImplicitLEHeader& header, std::uint16_t vr, const unsigned char* value, std::uint32_t n);
  template <class V>
  iDDE* MakeValue(const ImplicitLEHeader& header, std::uint16_t vr, const unsigned char* value, std::uint32_t n);
  // Deletes a nested element that failed to hold its value, records why, gives null.
  iDDE* InvalidChild(iDDE* child);
  template <class V>
  iDDE* ReadValue(const unsigned char* position, const unsigned char* end, std::uint16_t vr);
  template <class V>
  iDDE* CopyBytes(iDDE* source);
  template <class T>
  iDDE* ConvertNumbers(iDDE* source);
  template <class T>
  iDDE* ConvertWords(iDDE* source);

  SequenceDDE* MakeSequence(std::uint16_t group, std::uint16_t element, bool undefinedLength);
  TanItemDDE* MakeItem(bool undefinedLength);

  // Sequences currently being read or converted, one inside the other.
  int FNesting = 0;
};

}  // namespace QVN_dicom
