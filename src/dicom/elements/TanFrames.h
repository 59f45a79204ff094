// Frame views of encapsulated pixel data: which fragment items make up each
// frame, by the Basic Offset Table at position 0 of the list.
//
// TanFrames keeps the offsets of the fragment items from the first one, so
// that finding a frame's fragments costs a binary search instead of a walk
// from the start; the offsets are rebuilt whenever the fragments changed
// (their number, their total size, or the first or last item), and a fragment
// added at the end by TanFrame::AddFragment extends them in place. Reading or
// building n frames one after another is therefore linear in n.
#pragma once

#include <cstdint>
#include <vector>

namespace QVN_dicom {

class TanDDESet;
class iDDE;
template <class T, template <class> class BO>
class TanCVArray;
template <class T>
struct TanLEV;

class TanFrames {
 public:
  explicit TanFrames(TanDDESet* list) : FList(list) {}
  int Count() const;
  // Offset-table entry of a frame; 0 when the table is empty or too short.
  std::uint32_t Offset(int frame) const;
  bool HasOffsetTable() const;

  TanDDESet* FList;

 private:
  friend class TanFrame;
  TanCVArray<std::uint32_t, TanLEV>* Table() const;
  int Entries() const;

  // Sum of the TotalSize of the fragment items (positions 1 to n - 2).
  std::uint64_t FragmentBytes() const;
  // The first fragment position whose offset is at least `offset`; n - 1 (one
  // past the last fragment) when none is.
  int FirstAtLeast(std::uint64_t offset) const;
  // Brings the offsets up to date; false when they could not be stored, and
  // the callers then walk the list instead.
  bool Refresh() const;
  // Records a fragment just inserted right after the last one.
  void Appended(const iDDE* fragment, int oldCount) const;

  struct Key {
    int count = -1;
    std::uint64_t bytes = 0;
    const iDDE* first = nullptr;
    const iDDE* last = nullptr;
    bool operator==(const Key&) const = default;
  };
  Key CurrentKey() const;

  // FOffsets[i] is the offset of fragment position i + 1; the last entry is
  // the total, so there is one entry more than there are fragments.
  mutable std::vector<std::uint64_t> FOffsets;
  mutable Key FKey;
};

class TanFrame {
 public:
  // Opens a new frame after the last fragment present.
  explicit TanFrame(TanFrames& frames);
  // Names an existing frame.
  TanFrame(TanFrames& frames, int frame);
  // A new frame that received no fragment withdraws its offset-table entry.
  ~TanFrame();
  TanFrame(const TanFrame&) = delete;
  TanFrame& operator=(const TanFrame&) = delete;

  int FragmentCount() const;
  // The j-th fragment item of this frame; null (after a failed check) when the
  // position lies beyond the fragments.
  iDDE* Fragment(int j) const;
  // Sum of the value lengths of this frame's fragments, padding included.
  std::uint32_t Size() const;
  // Adds a fragment after the frame's last one; padded to even length when
  // `pad` is set and the frame's size would otherwise be odd.
  bool AddFragment(std::uint32_t length, const void* bytes, bool pad);

  int Index() const { return FFrame; }

 private:
  void Range(std::uint32_t& start, std::uint32_t& end) const;
  int FirstFragment(std::uint32_t start) const;

  TanFrames& FFrames;
  int FFrame = -1;
  bool FOpenedNew = false;
};

}  // namespace QVN_dicom
