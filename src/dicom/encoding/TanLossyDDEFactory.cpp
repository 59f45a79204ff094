/*
 * Steers the inherited encoding path to baseline JPEG, bypassing the choice made by EncodingCodec.
 */
#include "dicom/encoding/TanLossyDDEFactory.h"

namespace QVN_dicom {

TanLossyDDEFactory::~TanLossyDDEFactory() = default;

iDDE* TanLossyDDEFactory::EncodePixelData(iDDE* source) { return EncodeWith(source, TanPixelCodec::BaselineJpeg); }

}  // namespace QVN_dicom
