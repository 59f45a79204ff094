// dicomlist: prints the header listing of DICOM files, one row per line with
// the five columns (tag, VR, length, name, value) separated by tabs.
//
//   dicomlist [--header] FILE...
//   dicomlist --raw FILE OUT
//   dicomlist --convert UID IN OUT
//
// Each file is read whole, or with --header only up to its Pixel Data. With
// several files a line "== FILE" comes before each listing. Control characters
// in a value are written as \xNN so that every row stays on one line. A file
// that cannot be read gets its message on standard error, and the exit status
// is then 1 (2 for a usage error).
//
// --raw decodes every frame of FILE to native pixels and writes them to OUT
// as frames x rows x columns x samples (colour by pixel), samples of more than
// one byte little endian, cut to rows x columns x frames x samples x bits
// allocated / 8 bytes. Stored values are written as they are: no inversion of
// MONOCHROME1, no palette lookup, no rescale; baseline JPEG colour comes as
// the decoder gives it (RGB).
//
// --convert converts IN to the transfer syntax UID and saves it as OUT.
//
// Both exit with status 1 and the message on standard error when they fail.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dicom/elements/TanDDE.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "dicom/encoding/TanIODFactory.h"
#include "dicom/encoding/TanTransferSyntax.h"
#include "platform/TextFormat.h"

namespace {

struct Options {
  bool headerOnly = false;
  std::vector<std::string> files;
};

void Usage(std::FILE* out) {
  std::fputs("usage: dicomlist [--header] FILE...\n"
             "       dicomlist --raw FILE OUT\n"
             "       dicomlist --convert UID IN OUT\n"
             "  --header   read only up to the Pixel Data, as a header read does\n"
             "  --raw      write the decoded pixels of FILE to OUT\n"
             "  --convert  convert IN to the transfer syntax UID and save it as OUT\n",
             out);
}

// Parses the command line; false on a usage error.
bool ParseOptions(int argc, char** argv, Options& options, bool& help) {
  bool filesOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!filesOnly && arg == "--") {
      filesOnly = true;
    } else if (!filesOnly && arg == "--header") {
      options.headerOnly = true;
    } else if (!filesOnly && (arg == "--help" || arg == "-h")) {
      help = true;
    } else if (!filesOnly && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "dicomlist: unknown option %s\n", arg.c_str());
      return false;
    } else {
      options.files.push_back(arg);
    }
  }
  return help || !options.files.empty();
}

// True when the text holds a control character (00h to 1Fh or 7Fh); eight
// bytes are looked at a time.
bool HasControl(const std::string& text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t below = (x - 0x20 * kOnes) & ~x;  // high bit set where a byte is below 20h
    const std::uint64_t del = x ^ (0x7F * kOnes);
    if ((below | ((del - kOnes) & ~del)) & kHigh) return true;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
  return false;
}

void AppendCell(std::string& out, const std::string& text) {
  if (!HasControl(text)) {
    out += text;
    return;
  }
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const char escaped[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escaped, 4);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

void AppendListing(std::string& out, QVN_dicom::TanDicomFileObjectInfo& info) {
  for (int row = 0; row < info.GetRowCount(); ++row) {
    info.SetRow(row);
    // Tags, lengths and dictionary names are printable by construction; a VR
    // read from a file and a value may hold anything.
    out += info.GetTag();
    out.push_back('\t');
    AppendCell(out, info.GetVR());
    out.push_back('\t');
    out += info.GetLength();
    out.push_back('\t');
    AppendCell(out, info.GetName());
    out.push_back('\t');
    AppendCell(out, info.GetValue());
    out.push_back('\n');
  }
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// 0 after success, else 1 with the message on standard error.
int Report(const std::string& message) {
  if (message.empty()) return 0;
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// The first value of a US attribute, or `absent`.
long UShortOf(const QVN_dicom::TanIOD& set, std::uint32_t tag, long absent) {
  const QVN_dicom::iDDE* e = set.Find(tag);
  return e ? static_cast<long>(e->GetUShort()) : absent;
}

std::string WriteRaw(const std::string& name, const std::string& outName) {
  using namespace QVN_dicom;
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
  long frames = nf ? platform::TextToIntDef(platform::Trim(nf->GetText()), 1) : 1;
  if (frames < 1) frames = 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(UShortOf(native, 0x00280010, 0));
  const std::uint64_t columns = static_cast<std::uint64_t>(UShortOf(native, 0x00280011, 0));
  const std::uint64_t samples = static_cast<std::uint64_t>(UShortOf(native, 0x00280002, 1));
  const std::uint64_t bits = static_cast<std::uint64_t>(UShortOf(native, 0x00280100, 0));
  const bool byPlane = samples > 1 && UShortOf(native, 0x00280006, 0) != 0;
  const std::uint64_t wanted = rows * columns * static_cast<std::uint64_t>(frames) * samples * bits / 8;
  const std::uint64_t size = std::min<std::uint64_t>(pixels->ByteLength(), wanted);

  std::FILE* out = std::fopen(outName.c_str(), "wb");
  if (!out) return "Unable to open the file " + Quoted(outName) + " to write.";
  bool ok = true;
  const unsigned char* data = pixels->Data();
  const std::uint64_t bytes = bits / 8;
  const std::uint64_t frameSize = rows * columns * samples * bytes;
  if (byPlane && bytes > 0 && frameSize > 0) {
    // Colour by plane becomes colour by pixel, frame by frame.
    const std::uint64_t plane = rows * columns * bytes;
    std::vector<unsigned char> frame(frameSize);
    for (std::uint64_t start = 0; ok && start < size; start += frameSize) {
      const std::uint64_t n = std::min(frameSize, size - start);
      if (n < frameSize) {
        ok = std::fwrite(data + start, 1, n, out) == n;
        break;
      }
      for (std::uint64_t i = 0; i < rows * columns; ++i)
        for (std::uint64_t s = 0; s < samples; ++s)
          std::memcpy(&frame[(i * samples + s) * bytes], data + start + s * plane + i * bytes, bytes);
      ok = std::fwrite(frame.data(), 1, frameSize, out) == frameSize;
    }
  } else {
    ok = std::fwrite(data, 1, size, out) == size;
  }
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
    if (!meta.Get()->ConvertIOD(out.FMeta, in.FMeta, false))
      return "Unable to convert the meta group of the file " + Quoted(name) + " (" + meta.Get()->GetLastError() + ").";
  }  // the source is released before the result is written
  if (!out.Save(outName)) return out.GetSaveError();
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--raw") == 0) {
    if (argc != 4) {
      Usage(stderr);
      return 2;
    }
    return Report(WriteRaw(argv[2], argv[3]));
  }
  if (argc >= 2 && std::strcmp(argv[1], "--convert") == 0) {
    if (argc != 5) {
      Usage(stderr);
      return 2;
    }
    return Report(Convert(argv[2], argv[3], argv[4]));
  }
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, options, help)) {
    Usage(stderr);
    return 2;
  }
  if (help) {
    Usage(stdout);
    return 0;
  }
  int status = 0;
  std::string out;
  QVN_dicom::TanDicomFileObjectInfo info;
  for (const std::string& name : options.files) {
    QVN_dicom::TanDicomFileObject file;
    const std::string message = options.headerOnly ? file.ReadHeader(name) : file.ReadFile(name);
    if (!message.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", message.c_str());
      status = 1;
      continue;
    }
    out.clear();
    if (options.files.size() > 1) {
      out += "== ";
      AppendCell(out, name);
      out.push_back('\n');
    }
    file.Dump(info);
    AppendListing(out, info);
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  if (std::fflush(stdout) != 0) status = 1;
  return status;
}
