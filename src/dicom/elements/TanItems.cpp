/*
 * Presents an element list as an item's elements or a sequence's items, leaving out of the counts
 * the delimiter that the list stores like any other element.
 */
#include "dicom/elements/TanItems.h"

#include "dicom/elements/TanDDE.h"

namespace QVN_dicom {

int TanTags::Count() const {
  const int n = FList->Count();
  return FList->Find(kItemDelimitationTag) ? n - 1 : n;
}

iDDE* TanTags::Find(std::uint32_t tag) const { return FList->Find(tag); }

int TanItems::Count() const {
  const int n = FList->Count();
  return FList->Find(kSequenceDelimitationTag) ? n - 1 : n;
}

TanDDEItemValue* TanItems::Item(int position) const {
  iDDE* e = FList->At(position);
  return e ? e->AsItem() : nullptr;
}

void TanItems::ReleaseItems() {
  const int c = Count();
  if (c == FList->Count()) {
    FList->DetachAll();
    return;
  }
  iDDE* delimiter = nullptr;
  // The delimiter is expected last, at position c. It is taken out first because DetachAll empties
  // the whole list, then appended again.
  FList->Extract(c, delimiter);
  FList->DetachAll();
  if (delimiter) FList->Append(delimiter);
}

}  // namespace QVN_dicom
