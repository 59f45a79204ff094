#include "dicom/encoding/TanIODFactory.h"

#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanIODFactoryTemplate.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"
#include "dicom/encoding/TanLosslessDDEFactory.h"
#include "dicom/encoding/TanLossyDDEFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

namespace QVN_dicom {

std::unique_ptr<iIODFactory> TanIODFactory::Make(std::uint8_t code) {
  switch (code) {
    case TS_IMPLICIT_LE: return std::make_unique<TanIODFactoryTemplate<TanImplicitDDEFactory>>(code);
    case TS_EXPLICIT_LE: return std::make_unique<TanIODFactoryTemplate<TanExplicitDDEFactory<TanLEV>>>(code);
    case TS_EXPLICIT_BE: return std::make_unique<TanIODFactoryTemplate<TanExplicitDDEFactory<TanBEV>>>(code);
    case TS_LOSSLESS_NO_UID:
    case TS_JPEG_LOSSLESS:
    case TS_JPEG_LOSSLESS_ANY:
    case TS_RLE: {
      // Code 4 has no UID of its own: its new data sets get code 0 until a
      // conversion labels them with the syntax of the codec it used.
      auto made = std::make_unique<TanIODFactoryTemplate<TanLosslessDDEFactory>>(
          code == TS_LOSSLESS_NO_UID ? std::uint8_t{TS_UNSUPPORTED} : code);
      made->FFactory.FSyntax = code;
      return made;
    }
    case TS_JPEG_BASELINE: return std::make_unique<TanIODFactoryTemplate<TanLossyDDEFactory>>(code);
    default: return nullptr;
  }
}

TanIODFactory::TanIODFactory(std::uint8_t code) : FFactory(Make(code)) {}
TanIODFactory::~TanIODFactory() = default;

}  // namespace QVN_dicom
