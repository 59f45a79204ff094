// Reads the input as a whole Part 10 file, converts its data set into another
// transfer syntax (chosen by the first preamble byte, which the reader
// ignores; it also says whether the meta group comes along), encodes the
// result, reads the encoding back and converts what it reads into the
// original syntax, encoding that too.
//
// What is written does not always read back the same: an implicit encoding
// loses a stated VR that contradicts the dictionary, elements of groups 0000
// to 0002 in a data set read as part of the meta group, and stray item or
// delimiter tags take the item form. So this checks only that every step
// ends cleanly, not that the steps agree, and that the heap held at once
// stays within a multiple of the input's size plus a few times the image size
// the data set declares.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "FuzzMemory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"

namespace {

using QVN_dicom::TanDicomFileObject;

constexpr std::uint8_t kTargets[] = {QVN_dicom::TS_IMPLICIT_LE,   QVN_dicom::TS_EXPLICIT_LE,
                                     QVN_dicom::TS_EXPLICIT_BE,   QVN_dicom::TS_JPEG_LOSSLESS,
                                     QVN_dicom::TS_RLE,           QVN_dicom::TS_JPEG_BASELINE,
                                     QVN_dicom::TS_JPEG_LOSSLESS_ANY};

// Converts the data set of `from` into `code` in `to`, and with `keepMeta` its
// meta group too (saving brings it in line); true when every element came over.
bool Convert(TanDicomFileObject& from, std::uint8_t code, bool dropUnknown, bool keepMeta, TanDicomFileObject& to) {
  QVN_dicom::TanIODFactory factory(code);
  if (!factory.Get()) return false;
  to.FData.SetType(code);
  to.FType = code;
  if (!factory.Get()->ConvertIOD(to.FData, from.FData, dropUnknown)) return false;
  if (!keepMeta) return true;
  QVN_dicom::TanIODFactory meta(QVN_dicom::TS_EXPLICIT_LE);
  return meta.Get()->ConvertIOD(to.FMeta, from.FMeta, false);
}

// Bytes of the frames the data set's image attributes declare (at most 1 TiB).
std::size_t DeclaredImage(const TanDicomFileObject& file) {
  auto number = [&](std::uint32_t tag) -> double {
    const QVN_dicom::iDDE* e = file.FData.Find(tag);
    return e ? e->GetUShort() : 0;
  };
  double frames = 1;
  if (const QVN_dicom::iDDE* e = file.FData.Find(0x00280008)) frames = std::max(1.0, std::atof(e->GetText().c_str()));
  const double bytes = number(0x00280010) * number(0x00280011) * std::max(1.0, number(0x00280002)) *
                       std::ceil(number(0x00280100) / 8) * frames;
  return bytes < 0x1p40 ? static_cast<std::size_t>(bytes) : std::size_t{1} << 40;
}

void ConvertAndBack(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t target = kTargets[data[0] % std::size(kTargets)];
  const bool dropUnknown = (data[0] & 0x80) != 0;
  const bool keepMeta = (data[0] & 0x40) != 0;
  TanDicomFileObject source;
  if (!source.ReadBytes(data, size, "input").empty()) return;
  const std::uint8_t original = source.FType;

  TanDicomFileObject converted;
  if (!Convert(source, target, dropUnknown, keepMeta, converted)) return;
  std::vector<unsigned char> bytes;
  if (!converted.SaveBytes(bytes)) return;

  TanDicomFileObject reread;
  if (!reread.ReadBytes(bytes.data(), bytes.size(), "converted").empty()) return;
  TanDicomFileObject back;
  if (!Convert(reread, original, false, keepMeta, back)) return;
  back.SaveBytes(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t image = 0;
  {
    TanDicomFileObject file;
    if (file.ReadBytes(data, size, "input").empty()) image = DeclaredImage(file);
  }
  const std::size_t peak = fuzzmemory::Peak([&] { ConvertAndBack(data, size); });
  if (peak > fuzzmemory::ReadBound(size) + 4 * image) __builtin_trap();
  return 0;
}
