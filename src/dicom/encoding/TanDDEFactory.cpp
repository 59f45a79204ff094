#include "dicom/encoding/TanDDEFactory.h"

#include "dicom/encoding/TanExplicitDDEFactory.h"
#include "dicom/encoding/TanImplicitDDEFactory.h"
#include "dicom/encoding/TanLosslessDDEFactory.h"
#include "dicom/encoding/TanLossyDDEFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

namespace QVN_dicom {

std::unique_ptr<iDDEFactory> TanDDEFactory::Make(std::uint8_t code) {
  switch (code) {
    case TS_IMPLICIT_LE: return std::make_unique<TanImplicitDDEFactory>();
    case TS_EXPLICIT_LE: return std::make_unique<TanExplicitDDEFactory<TanLEV>>();
    case TS_EXPLICIT_BE: return std::make_unique<TanExplicitDDEFactory<TanBEV>>();
    case TS_LOSSLESS_NO_UID:
    case TS_JPEG_LOSSLESS:
    case TS_JPEG_LOSSLESS_ANY:
    case TS_RLE: return std::make_unique<TanLosslessDDEFactory>(code);
    case TS_JPEG_BASELINE: return std::make_unique<TanLossyDDEFactory>();
    default: return nullptr;
  }
}

TanDDEFactory::TanDDEFactory(std::uint8_t code) : FFactory(Make(code)) {}
TanDDEFactory::~TanDDEFactory() = default;

}  // namespace QVN_dicom
