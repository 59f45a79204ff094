// Reads the input as a Part 10 file (a header read when the first preamble
// byte is odd) and builds the header listing of whatever was read, success or
// not, then reads every cell back and looks up a few tags. Reading and
// listing together hold no more heap at once than a fixed multiple of the
// input's size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzMemory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "dicom/files/TanDicomFileObjectInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool headerOnly = size > 0 && (data[0] & 1) != 0;
  const bool skip = size > 0 && (data[0] & 2) != 0;
  QVN_dicom::TanDicomFileObject file;
  QVN_dicom::TanDicomFileObjectInfo info;
  const std::size_t peak = fuzzmemory::Peak([&] {
    file.ReadBytes(data, size, "input", headerOnly, skip);
    file.Dump(info);
  });
  if (peak > fuzzmemory::ReadBound(size)) __builtin_trap();
  std::size_t total = 0;
  for (int row = 0; row < info.GetRowCount(); ++row) {
    info.SetRow(row);
    total += info.GetTag().size() + info.GetVR().size() + info.GetLength().size() + info.GetName().size() +
             info.GetValue().size();
  }
  for (const char* tag : {"(0002,0010)", "(0028,0010)", "(7FE0,0010)", "(FFFE,E000)"}) info.FindTag(tag);
  // The listing of n bytes is text about those bytes.
  if (total > fuzzmemory::ReadBound(size)) __builtin_trap();
  return 0;
}
