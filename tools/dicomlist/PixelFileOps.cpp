/*
 * Decodes a DICOM file to bare native pixels, or rewrites it in another transfer syntax. DecodeRaw
 * converts the data set to explicit VR little endian, cuts the Pixel Data to the length its
 * attributes call for and interleaves colour planes; WriteRaw stores that result in a file.
 * Convert uses the same kind of factory without DecodeRaw, first for the data set and then for the
 * meta group. Failures come back as text, an empty text meaning success.
 */
#include "PixelFileOps.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dicom/elements/TanDDE.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/TextFormat.h"

namespace dicomlist {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The first value of a US attribute, or `absent`.
long UShortOf(const QVN_dicom::TanIOD& set, std::uint32_t tag, long absent) {
  const QVN_dicom::iDDE* e = set.Find(tag);
  return e ? static_cast<long>(e->GetUShort()) : absent;
}

}  // namespace

std::string DecodeRaw(const std::string& name, std::vector<unsigned char>& out) {
  using namespace QVN_dicom;
  // Cleared before the first step that can fail, so an error leaves no old pixels in the caller's
  // buffer.
  out.clear();
  TanDicomFileObject file;
  std::string message = file.ReadFile(name);
  if (!message.empty()) return message;
  // Explicit VR little endian holds every image natively, samples little endian.
  TanIOD native;
  native.SetType(TS_EXPLICIT_LE);
  TanIODFactory factory(TS_EXPLICIT_LE);
  if (!factory.Get()->ConvertIOD(native, file.FData, false))
    return "Unable to decode the pixels of the file " + Quoted(name) + " (" + factory.Get()->GetLastError() + ").";
  file.Clear();
  const iDDE* pixels = native.Find(tags::PixelData);
  if (!pixels || !pixels->Data()) return "The file " + Quoted(name) + " has no Pixel Data.";

  const iDDE* nf = native.Find(0x00280008);
  // Number of Frames is text, hence the trim and parse; a missing, zero or negative count is taken
  // as one frame.
  long frames = nf ? platform::TextToIntDef(platform::Trim(nf->GetText()), 1) : 1;
  if (frames < 1) frames = 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(UShortOf(native, 0x00280010, 0));
  const std::uint64_t columns = static_cast<std::uint64_t>(UShortOf(native, 0x00280011, 0));
  const std::uint64_t samples = static_cast<std::uint64_t>(UShortOf(native, 0x00280002, 1));
  const std::uint64_t bits = static_cast<std::uint64_t>(UShortOf(native, 0x00280100, 0));
  const bool byPlane = samples > 1 && UShortOf(native, 0x00280006, 0) != 0;
  // Bits of 1-bit data run on across frames: a partial last byte still holds pixels.
  const std::uint64_t wanted = (rows * columns * static_cast<std::uint64_t>(frames) * samples * bits + 7) / 8;
  // Drops padding and accepts short data: a 3 x 3 image of 8 bits wants 9 bytes, so the pad byte
  // of a 10-byte element is left out.
  const std::uint64_t size = std::min<std::uint64_t>(pixels->ByteLength(), wanted);

  const unsigned char* data = pixels->Data();
  const std::uint64_t bytes = bits / 8;
  const std::uint64_t frameSize = rows * columns * samples * bytes;
  // A zero frameSize must not reach the loop below, which would then never advance; 1-bit data has
  // bytes == 0 and is copied here.
  if (!byPlane || bytes == 0 || frameSize == 0) {
    out.assign(data, data + size);
    return std::string();
  }
  // Colour by plane becomes colour by pixel, frame by frame; a partial last
  // frame is kept as it is.
  out.resize(size);
  const std::uint64_t plane = rows * columns * bytes;
  for (std::uint64_t start = 0; start < size; start += frameSize) {
    const std::uint64_t n = std::min(frameSize, size - start);
    if (n < frameSize) {
      std::memcpy(out.data() + start, data + start, n);
      break;
    }
    unsigned char* frame = out.data() + start;
    // In a 2 x 2 RGB frame of 8 bits, plane is 4, so the green of pixel 1 moves from byte 4 + 1 =
    // 5 to byte 3 + 1 = 4.
    for (std::uint64_t i = 0; i < rows * columns; ++i)
      for (std::uint64_t s = 0; s < samples; ++s)
        std::memcpy(&frame[(i * samples + s) * bytes], data + start + s * plane + i * bytes, bytes);
  }
  return std::string();
}

std::string WriteRaw(const std::string& name, const std::string& outName) {
  std::vector<unsigned char> pixels;
  const std::string message = DecodeRaw(name, pixels);
  if (!message.empty()) return message;
  // Opened only once decoding has succeeded, since "wb" empties an existing file.
  std::FILE* out = std::fopen(outName.c_str(), "wb");
  if (!out) return "Unable to open the file " + Quoted(outName) + " to write.";
  bool ok = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  // fclose stands first so that it runs after a short write too; buffered bytes may fail to be
  // written only here.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) return "Unable to write the file " + Quoted(outName) + ".";
  return std::string();
}

std::string Convert(const std::string& uid, const std::string& name, const std::string& outName) {
  using namespace QVN_dicom;
  const std::uint8_t code = TypeOfTransferSyntax(uid);
  if (code == TS_UNSUPPORTED) return "The transfer syntax " + uid + " is not one this library writes.";
  std::string message;
  TanDicomFileObject out;
  {
    TanDicomFileObject in;
    message = in.ReadFile(name);
    if (!message.empty()) return message;
    TanIODFactory data(code);
    out.FData.SetType(code);
    if (!data.Get()->ConvertIOD(out.FData, in.FData, false))
      return "Unable to convert the file " + Quoted(name) + " to " + uid + " (" + data.Get()->GetLastError() + ").";
    // The source's meta group is kept; saving brings its transfer syntax in line.
    TanIODFactory meta(TS_EXPLICIT_LE);
    // The meta group is explicit VR little endian whatever syntax the data set takes, so it needs
    // a factory of its own.
    if (!meta.Get()->ConvertIOD(out.FMeta, in.FMeta, false))
      return "Unable to convert the meta group of the file " + Quoted(name) + " (" + meta.Get()->GetLastError() + ").";
  }  // the source is released before the result is written
  if (!out.Save(outName)) return out.GetSaveError();
  return std::string();
}

}  // namespace dicomlist
