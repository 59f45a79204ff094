#include "dicom/elements/TanDDESet.h"

#include <algorithm>

#include "platform/Check.h"

namespace QVN_dicom {

namespace {
constexpr const char* kCapacityText = "Capacity of memory is less than required size.";
}

TanDDESet::TanDDESet(int reserve, std::uint16_t vr) : TanValueBasis(vr) {
  FValid = true;
  if (reserve > 0) {
    try {
      FElements.reserve(static_cast<std::size_t>(reserve));
    } catch (const std::exception&) {
      FValid = false;
      FErrorText = kCapacityText;
    }
  }
}

TanDDESet::~TanDDESet() {
  // Take each element out before deleting it, last to first, so a late length
  // report from a dying value never reaches this list.
  while (!FElements.empty()) {
    iDDE* e = FElements.back();
    FElements.pop_back();
    e->FNotifyParent = {};
    delete e;
  }
}

iDDE* TanDDESet::At(int position) const {
  if (!TAN_CHECK_TEXT(position >= 0 && position < Count(), "position < Count()")) return nullptr;
  return FElements[static_cast<std::size_t>(position)];
}

bool TanDDESet::AllValid() const {
  return std::all_of(FElements.begin(), FElements.end(), [](const iDDE* e) { return e->IsValid(); });
}

// First position at or after `from` whose tag is >= `tag`, when that tag equals
// `tag`; -1 otherwise. A list in tag order is bisected, any other walked.
int TanDDESet::Search(int from, std::uint32_t tag) const {
  const int n = Count();
  if (from < 0) from = 0;
  if (from >= n) return -1;
  int pos;
  if (FDescents == 0) {
    auto it = std::lower_bound(FElements.begin() + from, FElements.end(), tag,
                               [](const iDDE* e, std::uint32_t t) { return e->Tag() < t; });
    pos = static_cast<int>(it - FElements.begin());
  } else {
    pos = from;
    while (pos < n && FElements[static_cast<std::size_t>(pos)]->Tag() < tag) ++pos;
  }
  if (pos < n && FElements[static_cast<std::size_t>(pos)]->Tag() == tag) return pos;
  return -1;
}

iDDE* TanDDESet::Find(std::uint32_t tag) const {
  const int p = Search(0, tag);
  return p < 0 ? nullptr : FElements[static_cast<std::size_t>(p)];
}

iDDE* TanDDESet::FindNext(std::uint32_t tag) {
  const int p = IndexOfNext(tag);
  return p < 0 ? nullptr : FElements[static_cast<std::size_t>(p)];
}

int TanDDESet::IndexOf(std::uint32_t tag) const { return Search(0, tag); }

int TanDDESet::IndexOfNext(std::uint32_t tag) {
  if (FElements.empty()) return -1;
  const int p = Search(FCurrent, tag);
  if (p >= 0) FCurrent = p;
  return p;
}

// Adds or removes the contribution of the pair (left, left + 1) to FDescents.
void TanDDESet::PairChanged(int left, int sign) {
  if (left < 0 || left + 1 >= Count()) return;
  if (FElements[static_cast<std::size_t>(left)]->Tag() > FElements[static_cast<std::size_t>(left + 1)]->Tag())
    FDescents += sign;
}

bool TanDDESet::BeginAdd() {
  FErrorText.clear();
  FValid = FElements.size() < FElements.max_size() - 1;
  if (!FValid) FErrorText = kCapacityText;
  return FValid;
}

void TanDDESet::Place(int position, iDDE* element) {
  PairChanged(position - 1, -1);
  try {
    FElements.insert(FElements.begin() + position, element);
  } catch (const std::exception&) {
    PairChanged(position - 1, +1);
    FValid = false;
    FErrorText = kCapacityText;
    throw;
  }
  PairChanged(position - 1, +1);
  PairChanged(position, +1);
  element->FNotifyParent = {&TanDDESet::OnChildChanged, this};
  element->FSizeInParent = element->TotalSize();
  FByteLength += element->FSizeInParent;
  if (!element->IsValid()) {
    FValid = false;
    FErrorText = "Some elements is not initialized.";
  }
}

bool TanDDESet::InsertSorted(iDDE* element) {
  if (!BeginAdd()) return false;
  const std::uint32_t tag = element->Tag();
  const int n = Count();
  int pos;
  if (FDescents == 0) {
    if (n == 0 || FElements.back()->Tag() <= tag) {
      pos = n;
    } else {
      auto it = std::upper_bound(FElements.begin(), FElements.end(), tag,
                                 [](std::uint32_t t, const iDDE* e) { return t < e->Tag(); });
      pos = static_cast<int>(it - FElements.begin());
    }
  } else {
    pos = 0;
    while (pos < n && FElements[static_cast<std::size_t>(pos)]->Tag() <= tag) ++pos;
  }
  try {
    Place(pos, element);
  } catch (const std::exception&) {
    return false;
  }
  FCurrent = (pos == Count() - 1) ? pos : pos + 1;
  NotifyLengthChanged();
  return true;
}

bool TanDDESet::Append(iDDE* element) {
  if (!BeginAdd()) return false;
  try {
    Place(Count(), element);
  } catch (const std::exception&) {
    return false;
  }
  FCurrent = Count() - 1;
  NotifyLengthChanged();
  return true;
}

bool TanDDESet::InsertAt(int position, iDDE* element) {
  if (!TAN_CHECK(position >= 0 && position <= Count())) return false;
  if (!BeginAdd()) return false;
  try {
    Place(position, element);
  } catch (const std::exception&) {
    return false;
  }
  FCurrent = position;
  NotifyLengthChanged();
  return true;
}

iDDE* TanDDESet::TakeOut(int position) {
  iDDE* e = FElements[static_cast<std::size_t>(position)];
  PairChanged(position - 1, -1);
  PairChanged(position, -1);
  FElements.erase(FElements.begin() + position);
  PairChanged(position - 1, +1);
  e->FNotifyParent = {};
  FByteLength -= e->FSizeInParent;
  e->FSizeInParent = 0;
  const int n = Count();
  if (n == 0) FCurrent = -1;
  else if (FCurrent >= position && FCurrent > 0) --FCurrent;
  FValid = AllValid();
  if (FValid) FErrorText.clear();
  return e;
}

void TanDDESet::Extract(int position, iDDE*& element) {
  element = nullptr;
  if (FElements.empty()) {
    FCurrent = -1;
    return;
  }
  if (!TAN_CHECK(position >= 0 && position < Count())) return;
  element = TakeOut(position);
  NotifyLengthChanged();
}

void TanDDESet::EraseAt(int position) {
  if (FElements.empty()) {
    FCurrent = -1;
    return;
  }
  if (!TAN_CHECK(position >= 0 && position < Count())) return;
  iDDE* e = TakeOut(position);
  delete e;
  NotifyLengthChanged();
}

void TanDDESet::Remove(std::uint32_t tag) {
  const int p = IndexOf(tag);
  if (p >= 0) EraseAt(p);
}

void TanDDESet::DetachAll() { TakeAllOut(false); }

void TanDDESet::Clear() { TakeAllOut(true); }

// Takes every element out, last to first, clearing its parent event before it
// is deleted (when `destroy`) so a late length report never reaches this list.
void TanDDESet::TakeAllOut(bool destroy) {
  while (!FElements.empty()) {
    iDDE* e = FElements.back();
    FElements.pop_back();
    e->FNotifyParent = {};
    e->FSizeInParent = 0;
    if (destroy) delete e;
  }
  FByteLength = 0;
  FDescents = 0;
  FCurrent = -1;
  FValid = true;
  FErrorText.clear();
  NotifyLengthChanged();
}

void TanDDESet::NotifyLengthChanged() { ReportLength(FByteLength); }

void TanDDESet::OnChildChanged(void* list, iDDE* sender) {
  auto* self = static_cast<TanDDESet*>(list);
  const std::uint32_t now = sender->TotalSize();
  self->FByteLength = self->FByteLength - sender->FSizeInParent + now;
  sender->FSizeInParent = now;
  self->NotifyLengthChanged();
}

void TanDDESet::WriteElements(unsigned char* position) const {
  for (const iDDE* e : FElements) {
    e->Write(position);
    position += e->TotalSize();
  }
}

}  // namespace QVN_dicom
