// Reads the input as the head of a file said changed and judges it, as the
// load queue does: the record from the head with the file's size known (the
// input is the whole file), and from its first part with the size not known
// (the input's first byte chooses where the part ends). Each read holds at
// most a fixed multiple of its bytes at once and keeps no frame tables; a
// refusal keeps nothing; a whole file is never said to be cut; a part that
// is not cut gives the verdict the whole file gives where the size could not
// change it. Where the record read from the whole file (the ordinary reader)
// is valid, the head's record is too, and the judgement of the one by the
// other takes it as the same image with its frames where they are (but for
// encapsulated data that declares more frames than its fragments: the head
// does not read the fragments, and that judgement refuses).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzMemory.h"
#include "records/images/TabPixelLayout.h"
#include "records/images/TanImageDicomFileInfo.h"

namespace {

std::unique_ptr<TanImageDicomFileInfo> ReadHead(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize) {
  std::unique_ptr<TanImageDicomFileInfo> record;
  const std::size_t peak = fuzzmemory::Peak([&] {
    TanImageDicomFileInfo::Head head;
    head.fileSize = fileSize;
    record = std::make_unique<TanImageDicomFileInfo>(head, data, size, "head.dcm");
  });
  if (peak > fuzzmemory::ReadBound(size)) __builtin_trap();
  if (record->HasFrameTables()) __builtin_trap();
  if (record->FValid == 0 && (record->GetPixelData().found || record->FError.empty())) __builtin_trap();
  if (record->FValid != 0 && (record->FHeadCut || !record->GetPixelData().found)) __builtin_trap();
  return record;
}

bool SamePixels(const TanImageDicomFileInfo& a, const TanImageDicomFileInfo& b) {
  const auto& x = a.GetPixelData();
  const auto& y = b.GetPixelData();
  if (x.encapsulated != y.encapsulated || x.valueOffset != y.valueOffset || x.length != y.length ||
      x.offsetTable != y.offsetTable || x.fragments.size() != y.fragments.size())
    return false;
  for (std::size_t i = 0; i < x.fragments.size(); ++i)
    if (x.fragments[i].offset != y.fragments[i].offset || x.fragments[i].length != y.fragments[i].length)
      return false;
  return a.FFrameCount == b.FFrameCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto whole = ReadHead(data, size, size);
  if (whole->FHeadCut) __builtin_trap();

  const std::size_t cut = size > 1 ? 1 + (size - 1) * (data[0] % 16) / 16 : size;
  const auto part = ReadHead(data, cut, 0);
  if (!part->FHeadCut) {
    if (part->FValid == 0 && whole->FValid != 0) __builtin_trap();
    if (part->FValid != 0 && whole->FValid != 0 && !SamePixels(*part, *whole)) __builtin_trap();
  }

  // The ordinary reader's record of the same bytes.
  const TanImageDicomFileInfo file(data, size, "file.dcm");
  if (file.FValid == 0) return 0;
  // A Pixel Data element of another VR than OB, OW or UN, which the
  // ordinary reader reads as a value of that VR, is not judged by its head.
  if (whole->FValid == 0 && whole->FError != "The Pixel Data element's header does not read.") __builtin_trap();
  if (whole->FValid == 0) return 0;
  const std::vector<std::uint32_t> offsets(file.FFrameOffsets.get(), file.FFrameOffsets.get() + file.FFrameCount);
  const std::string why = TakeLayout(file, file.FPixelRepresentationRead, *whole);
  // Encapsulated data that declares more frames than it has fragments: the
  // head, which reads no fragment past the first, cannot tell and is refused.
  const bool uncounted = file.FCompression != 0 && whole->FFrameCount > file.FFrameCount;
  if (!why.empty() && !uncounted) __builtin_trap();
  if (!why.empty()) return 0;
  for (int i = 0; i < file.FFrameCount; ++i)
    if (file.FFrameOffsets[i] != offsets[std::size_t(i)]) __builtin_trap();
  return 0;
}
