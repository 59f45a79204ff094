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
// one byte little endian, cut to the bytes that rows x columns x frames x
// samples x bits allocated bits take (a partial last byte of 1-bit data is
// kept). Stored values are written as they are: no inversion of
// MONOCHROME1, no palette lookup, no rescale; baseline JPEG colour comes as
// the decoder gives it (RGB).
//
// --convert converts IN to the transfer syntax UID and saves it as OUT.
//
// Both exit with status 1 and the message on standard error when they fail.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"
#include "dicomlist/PixelFileOps.h"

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

// 0 after success, else 1 with the message on standard error.
int Report(const std::string& message) {
  if (message.empty()) return 0;
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--raw") == 0) {
    if (argc != 4) {
      Usage(stderr);
      return 2;
    }
    return Report(dicomlist::WriteRaw(argv[2], argv[3]));
  }
  if (argc >= 2 && std::strcmp(argv[1], "--convert") == 0) {
    if (argc != 5) {
      Usage(stderr);
      return 2;
    }
    return Report(dicomlist::Convert(argv[2], argv[3], argv[4]));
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
