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
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dicomlist/Listing.h"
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
  for (const std::string& name : options.files) {
    out.clear();
    if (options.files.size() > 1) {
      out += "== ";
      dicomlist::AppendCell(out, name);
      out.push_back('\n');
    }
    const std::string message = dicomlist::AppendFileListing(name, options.headerOnly, out);
    if (!message.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", message.c_str());
      status = 1;
      continue;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  if (std::fflush(stdout) != 0) status = 1;
  return status;
}
