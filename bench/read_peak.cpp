// read_peak: reads one DICOM file whole and prints the peak resident set size
// of the process in KiB, for bench/read_memory.sh.
//
//   read_peak ours FILE    this library (TanDicomFileObject::ReadFile)
//   read_peak dcmtk FILE   DCMTK (DcmFileFormat::loadFile, every value loaded)
//
// The file's data stay held until the peak is taken. Exit status 1 when the
// read fails.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <dcmtk/dcmdata/dcfilefo.h>

#include "dicom/files/TanDicomFileObject.h"

namespace {

long PeakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "dcmtk") != 0)) {
    std::fputs("usage: read_peak ours|dcmtk FILE\n", stderr);
    return 2;
  }
  const std::string name = argv[2];
  if (std::strcmp(argv[1], "ours") == 0) {
    QVN_dicom::TanDicomFileObject file;
    const std::string message = file.ReadFile(name);
    if (!message.empty()) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 1;
    }
    std::printf("%ld\n", PeakKiB());
    return 0;
  }
  DcmFileFormat file;
  OFCondition status = file.loadFile(name.c_str());
  if (status.good()) status = file.loadAllDataIntoMemory();
  if (status.bad()) {
    std::fprintf(stderr, "%s\n", status.text());
    return 1;
  }
  std::printf("%ld\n", PeakKiB());
  return 0;
}
