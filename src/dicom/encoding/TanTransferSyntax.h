// Transfer-syntax type codes, their UIDs and what each syntax is: one table
// that the file object and the factories ask instead of testing codes.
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

enum class TanPixelCodec;  // dicom/encoding/TanPixelDataCompressor.h

// One row of the table.
struct TanTransferSyntaxInfo {
  std::uint8_t code;
  const char* uid;   // "" for code 4
  const char* name;  // for messages and listings
  bool explicitVR;   // the data set's elements carry their VR
  bool bigEndian;    // numbers of the data set are big endian
  bool encapsulated; // Pixel Data in fragments
  bool lossy;        // the codec loses information
  // The codec of its Pixel Data: TanPixelCodec::Unknown for native data and
  // for code 4, whose codec is chosen by the image.
  TanPixelCodec codec;
  bool readable;     // the file object reads data sets of it
};

// The row of a code (TS_IMPLICIT_LE to TS_JPEG_LOSSLESS_ANY), or null.
const TanTransferSyntaxInfo* TransferSyntaxInfo(std::uint8_t code);
// The row of a Transfer Syntax UID (trimmed as TypeOfTransferSyntax does), or null.
const TanTransferSyntaxInfo* TransferSyntaxInfoOfUID(std::string_view uid);

// The code of a Transfer Syntax UID (trimmed of characters 00h to 20h, then
// compared exactly); 0 when the syntax is not one the library handles.
std::uint8_t TypeOfTransferSyntax(std::string_view uid);

// The UID of a code; empty for 0, 4 and 9 to 255.
std::string UIDOfTransferSyntax(std::uint8_t code);

}  // namespace QVN_dicom
