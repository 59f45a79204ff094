/*
 * Answers questions about transfer syntaxes from one constant table, searched row by row either by
 * code or by UID. The two functions that return rows do the searching, and the other two reduce a
 * row to its code or its UID text. The table never changes, so the lookups share no mutable state.
 */
#include "dicom/encoding/TanTransferSyntax.h"

#include "dicom/encoding/TanPixelDataCompressor.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

namespace {

using C = TanPixelCodec;

//   code                  UID                          name                            explicit big   encaps lossy  codec            readable
constexpr TanTransferSyntaxInfo kSyntaxes[] = {
    {TS_IMPLICIT_LE,       kUIDImplicitLE,              "Implicit VR Little Endian",    false, false, false, false, C::Unknown,      true},
    {TS_EXPLICIT_LE,       kUIDExplicitLE,              "Explicit VR Little Endian",    true,  false, false, false, C::Unknown,      true},
    {TS_EXPLICIT_BE,       kUIDExplicitBE,              "Explicit VR Big Endian",       true,  true,  false, false, C::Unknown,      true},
    {TS_LOSSLESS_NO_UID,   "",                          "Lossless compression",         true,  false, true,  false, C::Unknown,      false},
    {TS_JPEG_LOSSLESS,     kUIDJpegLossless,            "JPEG Lossless, First-Order Prediction", true, false, true, false, C::LosslessJpeg, true},
    {TS_RLE,               kUIDRle,                     "RLE Lossless",                 true,  false, true,  false, C::Rle,          true},
    {TS_JPEG_BASELINE,     kUIDJpegBaseline,            "JPEG Baseline",                true,  false, true,  true,  C::BaselineJpeg, true},
    {TS_JPEG_LOSSLESS_ANY, kUIDJpegLosslessAnyPredictor, "JPEG Lossless",               true,  false, true,  false, C::LosslessJpeg, true},
};

}  // namespace

// The row belongs to the static table: it stays valid for the whole run and must not be freed.
const TanTransferSyntaxInfo* TransferSyntaxInfo(std::uint8_t code) {
  for (const auto& row : kSyntaxes)
    if (row.code == code) return &row;
  return nullptr;
}

const TanTransferSyntaxInfo* TransferSyntaxInfoOfUID(std::string_view uid) {
  uid = platform::TrimView(uid);
  // A UID that is blank after trimming names no syntax; leaving here keeps it from matching the
  // row that has no UID.
  if (uid.empty()) return nullptr;
  for (const auto& row : kSyntaxes)
    if (uid == row.uid) return &row;
  return nullptr;
}

std::uint8_t TypeOfTransferSyntax(std::string_view uid) {
  const TanTransferSyntaxInfo* row = TransferSyntaxInfoOfUID(uid);
  return row ? row->code : static_cast<std::uint8_t>(TS_UNSUPPORTED);
}

// Makes a std::string from the row's text, so an unknown code gives an empty string instead of a
// null pointer.
std::string UIDOfTransferSyntax(std::uint8_t code) {
  const TanTransferSyntaxInfo* row = TransferSyntaxInfo(code);
  return row ? row->uid : std::string();
}

}  // namespace QVN_dicom
