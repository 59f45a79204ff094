// Element factory of JPEG baseline (8-bit lossy). Native Pixel Data becomes
// 8-bit grey baseline JPEG, one stream per frame, and the data set then says
// so: one sample per pixel, MONOCHROME2, 8 bits allocated and stored, no
// Planar Configuration, Lossy Image Compression "01" with ratio "10".
// Everything else is the lossless factory's.
#pragma once

#include "dicom/encoding/TanLosslessDDEFactory.h"

namespace QVN_dicom {

class TanLossyDDEFactory : public TanLosslessDDEFactory {
 public:
  TanLossyDDEFactory() : TanLosslessDDEFactory(TS_JPEG_BASELINE) {}
  ~TanLossyDDEFactory() override;

  // Native Pixel Data as grey baseline JPEG.
  iDDE* EncodePixelData(iDDE* source) override;
};

}  // namespace QVN_dicom
