#include "dicom/encoding/TanTransferSyntax.h"

#include "platform/TextFormat.h"

namespace QVN_dicom {

std::uint8_t TypeOfTransferSyntax(std::string_view uid) {
  uid = platform::TrimView(uid);
  static const struct {
    const char* uid;
    std::uint8_t code;
  } kTable[] = {{kUIDImplicitLE, TS_IMPLICIT_LE}, {kUIDExplicitLE, TS_EXPLICIT_LE},
                {kUIDExplicitBE, TS_EXPLICIT_BE}, {kUIDJpegLossless, TS_JPEG_LOSSLESS},
                {kUIDRle, TS_RLE},                {kUIDJpegBaseline, TS_JPEG_BASELINE},
                {kUIDJpegLosslessAnyPredictor, TS_JPEG_LOSSLESS_ANY}};
  for (const auto& row : kTable)
    if (uid == row.uid) return row.code;
  return TS_UNSUPPORTED;
}

std::string UIDOfTransferSyntax(std::uint8_t code) {
  switch (code) {
    case TS_IMPLICIT_LE: return kUIDImplicitLE;
    case TS_EXPLICIT_LE: return kUIDExplicitLE;
    case TS_EXPLICIT_BE: return kUIDExplicitBE;
    case TS_JPEG_LOSSLESS: return kUIDJpegLossless;
    case TS_RLE: return kUIDRle;
    case TS_JPEG_BASELINE: return kUIDJpegBaseline;
    case TS_JPEG_LOSSLESS_ANY: return kUIDJpegLosslessAnyPredictor;
    default: return {};
  }
}

}  // namespace QVN_dicom
