// Views of an item's elements and of a sequence's items.
#pragma once

#include <cstdint>

namespace QVN_dicom {

class TanDDESet;
class TanDDEItemValue;
class iDDE;

class TanTags {
 public:
  explicit TanTags(TanDDESet* list) : FList(list) {}
  // Elements of the item, not counting an Item Delimitation Item.
  int Count() const;
  bool IsEmpty() const { return Count() == 0; }
  iDDE* Find(std::uint32_t tag) const;

  TanDDESet* FList;
};

class TanItems {
 public:
  explicit TanItems(TanDDESet* list) : FList(list) {}
  // Items of the sequence, not counting a Sequence Delimitation Item.
  int Count() const;
  bool IsEmpty() const { return Count() == 0; }
  // The element list of item `position`; null when it is not an item.
  TanDDEItemValue* Item(int position) const;
  // Takes every item out without deleting it, keeping the delimiter.
  void ReleaseItems();

  TanDDESet* FList;
};

}  // namespace QVN_dicom
