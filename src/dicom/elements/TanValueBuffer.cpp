/*
 * Keeps an element's value in one owned block whose allocated size and FLength move together. The
 * constructors settle FLength first and then let Construct allocate, copy and pad; a later change
 * of size goes through SetLength, which gives up the old bytes and reports the new length to the
 * closure. A failed allocation leaves FLength at 0, FValid false and a message in FErrorText.
 */
#include "dicom/elements/TanValueBuffer.h"

#include <cstring>

#include "dicom/elements/TanVRCode.h"
#include "platform/LargeBuffer.h"
#include "platform/MappingRelease.h"

namespace QVN_dicom {

TanValueBuffer::TanValueBuffer(AsRead, std::uint16_t vr, const void* source, std::uint32_t length)
    : TanValueBasis(vr) {
  FLength = length;
  Construct(source, length);
}

TanValueBuffer::TanValueBuffer(std::uint16_t vr, std::uint32_t length, const void* source) : TanValueBasis(vr) {
  std::uint32_t rounded = length;
  // A length of 5 becomes 6, the sixth byte being padding. FFFFFFFFh stays as it is, because
  // adding 1 would wrap to 0.
  if ((rounded & 1) && vr != VR_no) rounded = (rounded == 0xFFFFFFFFu) ? rounded : rounded + 1;
  FLength = rounded;
  Construct(source, length);
}

void TanValueBuffer::Construct(const void* source, std::uint32_t sourceLength) {
  FPad = PadByteOf(FVR);
  FValid = false;
  if (FLength == 0) {
    FValid = true;
    return;
  }
  FData = platform::AllocateBytes(FLength);
  if (!FData) {
    FLength = 0;
    FErrorText = "Unable to allocate memory.";
    return;
  }
  // Only the bytes no source byte covers are padded: a large value is written
  // once, not cleared first.
  const std::uint32_t copied = source ? (sourceLength < FLength ? sourceLength : FLength) : 0;
  if (copied) platform::CopyFromMapping(FData, source, copied);
  std::memset(FData + copied, FPad, FLength - copied);
  FValid = true;
}

TanValueBuffer::~TanValueBuffer() { platform::FreeBytes(FData, FLength); }

bool TanValueBuffer::SetLength(std::uint32_t n) {
  FErrorText.clear();
  if (n == 0xFFFFFFFFu) {  // the undefined length is no byte count
    FErrorText = "Unable to reallocate memory.";
    FValid = false;
    return false;
  }
  if (n == 0 && FLength != 0) {
    platform::FreeBytes(FData, FLength);
    FData = nullptr;
    FLength = 0;
    FValid = true;
    ReportLength(0);
    return true;
  }
  if ((n & 1) && FVR != VR_no) ++n;
  // The size is unchanged, so the block is reused and no length is reported, but the old content
  // is still wiped to padding.
  if (n == FLength && FData) {
    std::memset(FData, FPad, FLength);
    FValid = true;
    return true;
  }
  // Must run before FLength changes, since the block is released by the size it was allocated
  // with.
  platform::FreeBytes(FData, FLength);
  FData = nullptr;
  FLength = 0;
  if (n != 0) {
    FData = platform::AllocateBytes(n);
    if (!FData) {
      FErrorText = "Unable to reallocate memory.";
      FValid = false;
      return false;
    }
    std::memset(FData, FPad, n);
  }
  FLength = n;
  FValid = true;
  ReportLength(n);
  return true;
}

void TanValueBuffer::CopyTo(void* destination) const {
  if (FLength) std::memcpy(destination, FData, FLength);
}

void TanValueBuffer::SetText(const char* text, std::uint32_t length) {
  // SetLength has already filled the block with padding, so a text of 3 bytes leaves the fourth as
  // the pad byte. The text must not lie inside FData, which SetLength overwrites or frees before
  // this copy.
  if (SetLength(length) && length) std::memcpy(FData, text, length);
}

}  // namespace QVN_dicom
