// The owning list of data elements: the base of data sets, items, sequences and
// encapsulated pixel data.
//
// Elements added by InsertSorted stand in ascending unsigned tag order (equal
// tags in insertion order); Append and InsertAt add by position. The list keeps a
// current index for searches that continue from the last hit, and reports every
// change of its encoded size through FOnLengthChanged to whoever holds it.
#pragma once

#include <cstdint>
#include <vector>

#include "dicom/elements/TanFrames.h"
#include "dicom/elements/TanValueBasis.h"
#include "dicom/elements/iDDE.h"

namespace QVN_dicom {

class TanDDESet : public TanValueBasis {
 public:
  TanDDESet(int reserve, std::uint16_t vr);
  ~TanDDESet() override;

  int Count() const { return static_cast<int>(FElements.size()); }
  bool IsEmpty() const { return FElements.empty(); }
  // Element at a position; a position past the end is a failed check (null).
  iDDE* At(int position) const;
  std::uint32_t ByteLength() const override { return FByteLength; }
  bool AllValid() const;

  iDDE* Find(std::uint32_t tag) const;
  iDDE* FindNext(std::uint32_t tag);
  int IndexOf(std::uint32_t tag) const;
  int IndexOfNext(std::uint32_t tag);

  // The adding operations take ownership; they refuse (false, element still the
  // caller's) only when the list cannot grow.
  bool InsertSorted(iDDE* element);
  bool Append(iDDE* element);
  bool InsertAt(int position, iDDE* element);
  void Extract(int position, iDDE*& element);
  void EraseAt(int position);
  void Remove(std::uint32_t tag);
  void DetachAll();
  void Clear();

  void NotifyLengthChanged();
  // Encodes the elements one after another; the caller provides ByteLength() bytes.
  void WriteElements(unsigned char* position) const;

  int FCurrent = -1;

 protected:
  std::vector<iDDE*> FElements;

 private:
  static void OnChildChanged(void* list, iDDE* sender);
  void TakeAllOut(bool destroy);
  int Search(int from, std::uint32_t tag) const;
  bool BeginAdd();
  void Place(int position, iDDE* element);
  iDDE* TakeOut(int position);
  void PairChanged(int left, int sign);

  std::uint32_t FByteLength = 0;
  // Number of neighbouring pairs out of tag order; 0 means searches may bisect.
  int FDescents = 0;
};

class TanDDEItemValue : public TanDDESet {
 public:
  explicit TanDDEItemValue(std::uint16_t vr) : TanDDESet(0, vr) {}
};

class TanDDESequenceValue : public TanDDESet {
 public:
  explicit TanDDESequenceValue(std::uint16_t vr) : TanDDESet(0, vr) {}
};

// Encapsulated pixel data: the Basic Offset Table item at position 0, one item
// per fragment, the Sequence Delimitation Item last.
class TanEPDValue : public TanDDESet {
 public:
  explicit TanEPDValue(std::uint16_t vr) : TanDDESet(0, vr), FFrames(this) {}
  TanFrames FFrames;
};

}  // namespace QVN_dicom
