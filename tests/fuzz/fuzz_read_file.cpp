// Reads the input as a whole Part 10 file. The first preamble byte, which the
// reader ignores, chooses whether elements out of tag order are skipped. The
// heap held at once during the read stays within a fixed multiple of the
// input's size.
#include <cstddef>
#include <cstdint>

#include "FuzzMemory.h"
#include "dicom/files/TanDicomFileObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool skip = size > 0 && (data[0] & 1) != 0;
  QVN_dicom::TanDicomFileObject file;
  const std::size_t peak = fuzzmemory::Peak([&] {
    if (file.ReadBytes(data, size, "input", false, skip).empty()) file.GetTransferSyntaxType();
  });
  if (peak > fuzzmemory::ReadBound(size)) __builtin_trap();
  return 0;
}
