// The data-set factory: parses encoded bytes into a data set, or builds a data
// set from other data sets, with one embedded element factory.
#pragma once

#include <cstdint>

#include "dicom/encoding/TanIOD.h"

namespace QVN_dicom {

class iIODFactory {
 public:
  virtual ~iIODFactory() = default;

  // A new empty data set stamped with this factory's transfer-syntax code,
  // owned by the caller; null (with "Unable to make IOD.") when it cannot be made.
  virtual TanIOD* NewIOD() = 0;
  // Converts every element of every source into this factory's syntax and
  // inserts it into `target` in tag order. True when all of them came out valid.
  virtual bool Merge(TanIOD& target, int count, TanIOD* const* sources) = 0;
  // Converts the elements of `source` into `target`, leaving out group lengths
  // above group 0002 and, with `dropUnknown`, standard-group elements unknown to
  // the dictionary. True when every kept element came out valid. Pixel Data
  // that cannot be converted fails with the reason after "Unable to make DDE.".
  // When the factory wrote encapsulated Pixel Data, `target` is labelled with
  // the transfer syntax of the codec used (Merge likewise).
  virtual bool ConvertIOD(TanIOD& target, TanIOD& source, bool dropUnknown) = 0;
  virtual bool ImportIOD(TanIOD& target, TanIOD& source, bool dropUnknown) = 0;
  // Parses the `length` bytes at `buffer` into `set` (which must already carry
  // its type code); `length` becomes the number of bytes consumed. True when the
  // elements end exactly at the end of the buffer. With `skip`, an element out
  // of tag order is dropped instead of ending the parse.
  virtual bool ReadIOD(TanIOD& set, const unsigned char* buffer, std::uint32_t& length, bool skip) = 0;
  // As ReadIOD, but stops before the first tag above (group, element). An
  // element that runs past the end of the buffer ends the parse without error.
  virtual bool ReadIODUpTo(TanIOD& set, const unsigned char* buffer, std::uint32_t& length, std::uint16_t group,
                           std::uint16_t element, bool skip) = 0;
  // The error text of the last operation; "" after success.
  virtual const char* GetLastError() const = 0;
};

}  // namespace QVN_dicom
