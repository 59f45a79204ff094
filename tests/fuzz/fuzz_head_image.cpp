// Reads the input as a file's first bytes, the way a record's first read
// checks its image: its head stepped over up to the Pixel Data element. What
// it reports lies within the input (the Pixel Data value's start, the first
// fragment item's header), and a record made from the same bytes by the
// head-only reader, checked against the head, holds or not without reading
// past them.
#include <cstddef>
#include <cstdint>

#include "records/images/TabImageFields.h"
#include "records/images/TanImageDicomFileInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TabHeadImage head = ReadHeadImage(data, size);
  if (head.status != TabHeadImage::Status::Read) return 0;
  if (head.valueAt > size) __builtin_trap();
  if (head.encapsulated && head.firstItemAt + 8 > size) __builtin_trap();
  if (head.offsetTable.size() * 4 > size) __builtin_trap();
  const TanImageDicomFileInfo record(TanImageDicomFileInfo::Head{}, data, size, "fuzz");
  if (record.FValid == 0) return 0;
  HeadImageHolds(record, record.FPixelRepresentationRead, head, data, size);
  return 0;
}
