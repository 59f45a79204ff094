// A data set: an element list that also records its transfer syntax.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/elements/TanDDESet.h"

namespace QVN_dicom {

class TanIOD : public TanDDESet {
 public:
  TanIOD();
  ~TanIOD() override;

  // Stores the transfer-syntax code and its UID; a code without a UID of its
  // own (0, 4, 8 to 255) stores code 0 and an empty UID.
  void SetType(std::uint8_t code);
  std::uint8_t GetType() const { return FType; }
  std::string GetUID() const { return FUID; }

  // Offset in its file of the first byte the set is read from; a read adds it
  // to each element's position to give the elements' value offsets.
  std::uint32_t FStreamOffset = 0;

 private:
  std::uint8_t FType = 0;
  std::string FUID;
};

}  // namespace QVN_dicom
