/*
 * Keeps a data set's syntax code and UID consistent.
 */
#include "dicom/encoding/TanIOD.h"

#include "dicom/encoding/TanTransferSyntax.h"

namespace QVN_dicom {

TanIOD::TanIOD() : TanDDESet(0, 0) {}

TanIOD::~TanIOD() = default;

void TanIOD::SetType(std::uint8_t code) {
  FUID = UIDOfTransferSyntax(code);
  // Tests the UID just stored, so the lookup must come first.
  FType = FUID.empty() ? static_cast<std::uint8_t>(TS_UNSUPPORTED) : code;
}

}  // namespace QVN_dicom
