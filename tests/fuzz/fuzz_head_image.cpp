// Reads the input as a file's first bytes, the way a record's first read
// checks its image: its head stepped over up to the Pixel Data element. What
// it reports lies within the input (the Pixel Data value's start, the first
// fragment item's header). Where the ordinary reader makes a record of the
// same bytes and the step-over reads them, the head holds for that record (a
// file nobody changed is drawn, its frames compared as the record counts
// them), and so do the fields of every shorter part of the head (a head past
// the judging bound is compared as far as it was read); and it names the
// image, and gives its pixel representation, as a record made from the head
// does. A walk cut there goes on from where it says with the input's further
// bytes and ends as the whole walk does (a head past the first read's bound
// is read on past it). A walk that names its cause (nesting deeper than the
// data set's reader reads) is unusual, and so is the walk of any part of the
// same bytes that goes on from where it was cut; the ordinary reader reads
// neither the file nor its head (a file nobody changed is never refused).
#include <cstddef>
#include <cstdint>

#include "records/images/TabImageFields.h"
#include "records/images/TanImageDicomFileInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TabHeadImage head = ReadHeadImage(data, size);
  if (!head.why.empty()) {
    if (head.status != TabHeadImage::Status::Unusual) __builtin_trap();
    TabHeadImage part = ReadHeadImage(data, size * data[size - 1] / 255);
    if (part.status == TabHeadImage::Status::Cut && part.resumeAt != 0) {
      if (part.resumeAt > size) __builtin_trap();
      const std::size_t from = std::size_t(part.resumeAt);
      ContinueHeadImage(part, data + from, size - from);
      if (part.status != TabHeadImage::Status::Unusual || part.why != head.why) __builtin_trap();
    }
    const TanImageDicomFileInfo named(TanImageDicomFileInfo::Head{size}, data, size, "head.dcm");
    const TanImageDicomFileInfo file(data, size, "file.dcm");
    if (named.FValid != 0 || file.FValid != 0) __builtin_trap();
    return 0;
  }
  if (head.status != TabHeadImage::Status::Read) return 0;
  if (head.valueAt > size) __builtin_trap();
  if (head.encapsulated && head.firstItemAt + 8 > size) __builtin_trap();
  if (head.offsetTable.size() * 4 > size) __builtin_trap();
  {
    TabHeadImage part = ReadHeadImage(data, std::size_t(head.valueAt) * data[size - 1] / 255);
    if (part.status == TabHeadImage::Status::Cut && part.resumeAt != 0) {
      if (part.resumeAt > size) __builtin_trap();
      const std::size_t from = std::size_t(part.resumeAt);
      ContinueHeadImage(part, data + from, size - from);
      if (part.status != TabHeadImage::Status::Read || part.valueAt != head.valueAt ||
          part.firstItemAt != head.firstItemAt || part.pixelRepresentationRead != head.pixelRepresentationRead ||
          part.patientId != head.patientId || part.study != head.study || part.series != head.series ||
          !CompareImageFields(head.fields, part.fields).empty())
        __builtin_trap();
    }
  }
  const TanImageDicomFileInfo named(TanImageDicomFileInfo::Head{size}, data, size, "head.dcm");
  if (named.FValid != 0 && (head.patientId != named.FIdentity.patientId || head.study != named.FIdentity.study ||
                            head.series != named.FIdentity.series ||
                            head.pixelRepresentationRead != named.FPixelRepresentationRead))
    __builtin_trap();
  const TanImageDicomFileInfo file(data, size, "file.dcm");
  if (file.FValid == 0) return 0;
  if (!HeadImageHolds(file, -1, head, data, size)) __builtin_trap();
  // A part of the head cut at a place the input's last byte chooses.
  const std::size_t cut = std::size_t(head.valueAt) * data[size - 1] / 255;
  if (!CompareFieldsRead(file, ReadHeadImage(data, cut)).empty()) __builtin_trap();
  return 0;
}
