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
// stays within what the round trip holds by design: four parsed copies of the
// input's elements (the source, its conversion, the conversion read back and
// that converted back), each element at most kElementCost bytes besides its
// value, two encodings, and eight times the image size the data set declares.
//
// With ORVENIX_FUZZ_REPORT set in the environment, each input's peak and
// bound are printed to standard error.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "FuzzMemory.h"
#include "dicom/elements/TanDDE.h"
#include "dicom/elements/TanDDEHeader.h"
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

// Heap an element object may take besides its value: the largest element
// class of a list (items, sequences) and two slots of the list holding it
// (lists grow by doubling). Encapsulated Pixel Data, larger, encodes in at
// least 20 bytes with its delimiter, where any element takes 8.
constexpr std::size_t kElementCost = 192;
static_assert(sizeof(QVN_dicom::TanItemDDE) + 2 * sizeof(void*) <= kElementCost);
static_assert(sizeof(QVN_dicom::TanDDE<QVN_dicom::ExplicitLongBEHeader, QVN_dicom::TanDDESequenceValue>) +
                  2 * sizeof(void*) <= kElementCost);
static_assert(sizeof(QVN_dicom::TanDDE<QVN_dicom::ExplicitLongLEHeader, QVN_dicom::TanEPDValue>) +
                  sizeof(QVN_dicom::TanDelimiterDDE) + 4 * sizeof(void*) <= kElementCost * 20 / 8);
static_assert(sizeof(QVN_dicom::TanDDE<QVN_dicom::ExplicitShortLEHeader, QVN_dicom::TanCVSingle<double, QVN_dicom::TanLEV>>) +
                  2 * sizeof(void*) <= kElementCost);

// Elements at every depth and the bytes of their values.
struct Held {
  std::size_t elements = 0;
  std::size_t valueBytes = 0;
};

void Count(const QVN_dicom::TanDDESet& list, Held& held) {
  for (int i = 0; i < list.Count(); ++i) {
    const QVN_dicom::iDDE* e = list.At(i);
    ++held.elements;
    if (const auto* children = e->Cast<QVN_dicom::TanDDESet>()) Count(*children, held);
    else held.valueBytes += e->ByteLength();
  }
}

// Number of frames the data set declares (at least 1, at most 2^31).
std::size_t DeclaredFrames(const TanDicomFileObject& file) {
  double frames = 1;
  if (const QVN_dicom::iDDE* e = file.FData.Find(0x00280008)) frames = std::max(1.0, std::atof(e->GetText().c_str()));
  return frames < 0x1p31 ? static_cast<std::size_t>(frames) : std::size_t{1} << 31;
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
  std::size_t image = 0, frames = 0;
  Held held;
  {
    TanDicomFileObject file;
    if (file.ReadBytes(data, size, "input").empty()) {
      image = DeclaredImage(file);
      frames = DeclaredFrames(file);
      Count(file.FMeta, held);
      Count(file.FData, held);
    }
  }
  const std::size_t peak = fuzzmemory::Peak([&] { ConvertAndBack(data, size); });
  // Per copy: the elements (with an item per frame that an encapsulation
  // adds) and their values; per encoding: at most 12 header bytes an element.
  const std::size_t copy = (held.elements + 2 * frames) * kElementCost + held.valueBytes + held.elements;
  const std::size_t encoding = 12 * (held.elements + 2 * frames) + held.valueBytes;
  // The image: native frames in the copies and the encodings, and the codecs'
  // working buffers (a baseline JPEG decode holds about five times its image).
  const std::size_t bound = 4 * copy + 2 * encoding + 8 * image + (std::size_t{1} << 20);
  static const bool report = std::getenv("ORVENIX_FUZZ_REPORT") != nullptr;
  if (report)
    std::fprintf(stderr, "input %zu bytes, %zu elements: peak %zu, bound %zu (%.0f %%)\n", size, held.elements, peak,
                 bound, 100.0 * static_cast<double>(peak) / static_cast<double>(bound));
  if (peak > bound) __builtin_trap();
  return 0;
}
