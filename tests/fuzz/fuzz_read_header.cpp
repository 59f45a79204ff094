// Reads the input as the header of a Part 10 file: meta group and data set up
// to the Pixel Data, within the header window. The first preamble byte chooses
// whether elements out of tag order are skipped. The heap held at once during
// the read stays within a fixed multiple of the input's size.
#include <cstddef>
#include <cstdint>

#include "FuzzMemory.h"
#include "dicom/files/TanDicomFileObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool skip = size > 0 && (data[0] & 1) != 0;
  QVN_dicom::TanDicomFileObject file;
  const std::size_t peak = fuzzmemory::Peak([&] { file.ReadBytes(data, size, "input", true, skip); });
  if (peak > fuzzmemory::ReadBound(size)) __builtin_trap();
  return 0;
}
