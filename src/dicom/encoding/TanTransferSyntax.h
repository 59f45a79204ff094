// Transfer-syntax type codes and their UIDs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace QVN_dicom {

enum TanTransferSyntaxCode : std::uint8_t {
  TS_UNSUPPORTED = 0,
  TS_IMPLICIT_LE = 1,      // "1.2.840.10008.1.2"
  TS_EXPLICIT_LE = 2,      // "1.2.840.10008.1.2.1"
  TS_EXPLICIT_BE = 3,      // "1.2.840.10008.1.2.2"
  TS_LOSSLESS_NO_UID = 4,  // lossless compression chosen by the image, no UID of its own
  TS_JPEG_LOSSLESS = 5,    // "1.2.840.10008.1.2.4.70"
  TS_RLE = 6,              // "1.2.840.10008.1.2.5"
  TS_JPEG_BASELINE = 7,    // "1.2.840.10008.1.2.4.50"
  TS_JPEG_LOSSLESS_ANY = 8,  // "1.2.840.10008.1.2.4.57": lossless JPEG of any predictor
};

inline constexpr const char* kUIDImplicitLE = "1.2.840.10008.1.2";
inline constexpr const char* kUIDExplicitLE = "1.2.840.10008.1.2.1";
inline constexpr const char* kUIDExplicitBE = "1.2.840.10008.1.2.2";
inline constexpr const char* kUIDJpegLossless = "1.2.840.10008.1.2.4.70";
inline constexpr const char* kUIDJpegLosslessAnyPredictor = "1.2.840.10008.1.2.4.57";
inline constexpr const char* kUIDRle = "1.2.840.10008.1.2.5";
inline constexpr const char* kUIDJpegBaseline = "1.2.840.10008.1.2.4.50";

// The code of a Transfer Syntax UID (trimmed of characters 00h to 20h, then
// compared exactly); 0 when the syntax is not one the library handles.
std::uint8_t TypeOfTransferSyntax(std::string_view uid);

// The UID of a code; empty for 0, 4 and 9 to 255.
std::string UIDOfTransferSyntax(std::uint8_t code);

}  // namespace QVN_dicom
