#include "dicom/encoding/TanIODFactory.h"

#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanIODFactoryTemplate.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"
#include "dicom/encoding/TanLosslessDDEFactory.h"
#include "dicom/encoding/TanLossyDDEFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

namespace QVN_dicom {

std::unique_ptr<iIODFactory> TanIODFactory::Make(std::uint8_t code) {
  const TanTransferSyntaxInfo* syntax = TransferSyntaxInfo(code);
  if (!syntax) return nullptr;
  if (syntax->encapsulated) {
    if (syntax->lossy) return std::make_unique<TanIODFactoryTemplate<TanLossyDDEFactory>>(code);
    // A syntax without a UID of its own (code 4): its new data sets get code 0
    // until a conversion labels them with the syntax of the codec it used.
    auto made = std::make_unique<TanIODFactoryTemplate<TanLosslessDDEFactory>>(
        *syntax->uid ? code : std::uint8_t{TS_UNSUPPORTED});
    made->FFactory.FSyntax = code;
    return made;
  }
  if (!syntax->explicitVR) return std::make_unique<TanIODFactoryTemplate<TanImplicitDDEFactory>>(code);
  if (syntax->bigEndian) return std::make_unique<TanIODFactoryTemplate<TanExplicitDDEFactory<TanBEV>>>(code);
  return std::make_unique<TanIODFactoryTemplate<TanExplicitDDEFactory<TanLEV>>>(code);
}

TanIODFactory::TanIODFactory(std::uint8_t code) : FFactory(Make(code)) {}
TanIODFactory::~TanIODFactory() = default;

}  // namespace QVN_dicom
