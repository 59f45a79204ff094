/*
 * Picks the element factory for a transfer syntax from the flags of its table entry; a handle made
 * from an unknown code holds null, so callers must test Get() before use.
 */
#include "dicom/encoding/TanDDEFactory.h"

#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"
#include "dicom/encoding/TanLosslessDDEFactory.h"
#include "dicom/encoding/TanLossyDDEFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

namespace QVN_dicom {

std::unique_ptr<iDDEFactory> TanDDEFactory::Make(std::uint8_t code) {
  const TanTransferSyntaxInfo* syntax = TransferSyntaxInfo(code);
  if (!syntax) return nullptr;
  // Encapsulation is tested first, so the VR and byte-order flags play no part for compressed
  // syntaxes.
  if (syntax->encapsulated) {
    if (syntax->lossy) return std::make_unique<TanLossyDDEFactory>();
    return std::make_unique<TanLosslessDDEFactory>(code);
  }
  if (!syntax->explicitVR) return std::make_unique<TanImplicitDDEFactory>();
  if (syntax->bigEndian) return std::make_unique<TanExplicitDDEFactory<TanBEV>>();
  return std::make_unique<TanExplicitDDEFactory<TanLEV>>();
}

TanDDEFactory::TanDDEFactory(std::uint8_t code) : FFactory(Make(code)) {}
TanDDEFactory::~TanDDEFactory() = default;

}  // namespace QVN_dicom
