/*
 * Decides how elements are carried over in a conversion, collects the reason when one fails, and
 * reads the image attributes that pixel conversion needs. Image lookups use the list in
 * FPixelTarget when it is set and otherwise the event handlers; with neither, they leave their
 * results as they were. The error text grows outward from the failing element to the items around
 * it.
 */
#include "dicom/encoding/TanDDEFactoryBasis.h"

#include "dicom/elements/DDEInfoTable.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

std::uint16_t TanDDEFactoryBasis::ConversionVR(const iDDE& source) {
  const std::uint16_t vr = source.VR();
  if (vr != VR_UN) return vr;
  const ndl::DDEInfoTable table;
  const ndl::DDE_ENTRY* entry = table.Find(source.Group(), source.Element());
  if (!entry || ndl::DDEInfoTable::IsUnknown(entry)) return vr;
  const std::uint16_t known = ndl::DDEInfoTable::VRCode(*entry);
  // Items and delimiters carry no VR; their tags never stand as UN.
  return known == VR_no || known == VR_NO ? vr : known;
}

bool TanDDEFactoryBasis::IsUnknownStandardElement(const iDDE& source) {
  return (source.Group() & 1) == 0 && source.VR() == VR_UN && source.Name() == "UNKNOWN";
}

bool TanDDEFactoryBasis::LeavesOut(const iDDE& child) const {
  // So (0008,0000) is left out, while (0002,0000) is kept.
  if (child.Element() == 0 && child.Group() > 0x0002) return true;  // group lengths go stale
  return FDropUnknown && IsUnknownStandardElement(child);
}

std::nullptr_t TanDDEFactoryBasis::ConversionFailed(const iDDE& source, const std::string& reason) {
  // The first reason stays: an outer element that fails because of an inner one must not overwrite
  // it.
  if (FConvertError.empty()) FConvertError = "(" + source.TagText() + ") " + source.VRText() + ": " + reason;
  return nullptr;
}

void TanDDEFactoryBasis::FailedInItem(int index, const iDDE& sequence) {
  FConvertError += " in item " + std::to_string(index + 1) + " of (" + sequence.TagText() + ")";
}

bool TanDDEFactoryBasis::IsLossyCompressed() {
  iDDE* e = nullptr;
  if (FPixelTarget) e = FPixelTarget->Find(0x00282110);
  else if (FOnFindDDE) FOnFindDDE.FFunction(FOnFindDDE.FContext, 0x00282110, e, false);
  // The text from GetText() lives until the end of this expression, which keeps the trimmed view
  // valid.
  return e && platform::TrimView(e->GetText()) == "01";
}

void TanDDEFactoryBasis::GetImageInfo(std::int32_t& columns, std::int32_t& rows, std::int32_t& bitsStored,
                                      std::int32_t& bitsAllocated, std::string& photometric,
                                      std::int32_t& planar, std::int32_t& frames) {
  if (!FPixelTarget) {
    if (FOnGetImageInfo)
      FOnGetImageInfo.FFunction(FOnGetImageInfo.FContext, columns, rows, bitsStored, bitsAllocated, photometric,
                                planar, frames);
    return;
  }
  // With false, Photometric Interpretation is read only when the caller's text is empty; a text
  // such as "NO" skips it.
  ImageInfoOf(*FPixelTarget, *this, false, columns, rows, bitsStored, bitsAllocated, photometric, planar, frames);
}

void TanDDEFactoryBasis::ImageInfoOf(TanDDESet& list, iDDEFactory& maker, bool readPhotometric,
                                     std::int32_t& columns, std::int32_t& rows, std::int32_t& bitsStored,
                                     std::int32_t& bitsAllocated, std::string& photometric, std::int32_t& planar,
                                     std::int32_t& frames) {
  // The tags below are looked up in ascending order from this cursor; keep that order when adding
  // one.
  list.FCurrent = list.IsEmpty() ? -1 : 0;
  if (readPhotometric || photometric.empty()) {
    iDDE* pi = list.FindNext(0x00280004);
    photometric = pi ? platform::Trim(pi->GetText()) : std::string();
  }
  if (planar >= 0) {
    const auto wanted = static_cast<std::uint16_t>(planar);
    if (iDDE* pc = list.FindNext(0x00280006)) {
      // An exchange: with 0 given and 1 stored, the caller gets 1 and the element then says 0.
      planar = pc->GetUShort();
      pc->SetUShort(wanted);
    } else {
      planar = 0;
      if (photometric == "RGB") {
        if (iDDE* made = maker.NewElement(0x0028, 0x0006, {static_cast<int>(wanted)})) {
          // The cursor is put back after the insertion so that the later lookups go on from the
          // same place; -1 becomes 0.
          const int keep = list.FCurrent;
          if (!list.InsertSorted(made)) delete made;
          list.FCurrent = keep < 0 ? 0 : keep;
        }
      }
    }
  }
  if (frames >= 0) {
    iDDE* nf = list.FindNext(0x00280008);
    frames = nf ? platform::TextToIntDef(nf->GetText(), 1) : 1;
  }
  auto read = [&](std::uint32_t tag, std::int32_t& out) {
    if (out < 0) return;
    iDDE* e = list.FindNext(tag);
    // A missing attribute gives 0, unlike the frame count, which falls back to 1.
    out = e ? static_cast<std::int32_t>(e->GetUShort()) : 0;
  };
  read(0x00280010, rows);
  read(0x00280011, columns);
  read(0x00280100, bitsAllocated);
  read(0x00280101, bitsStored);
}

}  // namespace QVN_dicom
