/*
 * Maps frames to runs of fragment items through byte offsets. The list holds the offset table
 * first and a closing delimiter last, so fragments stand at positions 1 to n - 2. A frame reaches
 * from its table entry to the next entry, or to the total for the last frame, and FirstAtLeast
 * turns such offsets into positions. It uses cached running sums that Refresh rebuilds when the
 * key differs, or walks the list when they cannot be stored. Adding a fragment also shifts the
 * table entries of later frames.
 */
#include "dicom/elements/TanFrames.h"

#include <algorithm>
#include <new>

#include "dicom/elements/TanDDE.h"
#include "platform/Check.h"

namespace QVN_dicom {

TanOFArrayLE* TanFrames::Table() const {
  if (FList->IsEmpty()) return nullptr;
  return FList->At(0)->Cast<TanOFArrayLE>();
}

int TanFrames::Entries() const {
  const TanOFArrayLE* table = Table();
  return table ? static_cast<int>(table->Count()) : 0;
}

int TanFrames::Count() const {
  const int e = Entries();
  if (e > 0) return e;
  // With an empty table, all fragments count as one frame; three elements are the least that
  // include a fragment.
  return FList->Count() >= 3 ? 1 : 0;
}

std::uint32_t TanFrames::Offset(int frame) const {
  const int e = Entries();
  if (e == 0 || !TAN_CHECK(frame >= 0 && frame < e)) return 0;
  return Table()->At(static_cast<unsigned>(frame));
}

bool TanFrames::HasOffsetTable() const { return Entries() > 0; }

TanFrames::Key TanFrames::CurrentKey() const {
  Key key;
  const int n = FList->Count();
  key.count = n;
  if (n >= 3) {
    // The list's byte length is kept by the list itself: the fragments' share
    // of it comes without a walk.
    key.bytes = static_cast<std::uint64_t>(FList->ByteLength()) - FList->At(0)->TotalSize() -
                FList->At(n - 1)->TotalSize();
    key.first = FList->At(1);
    key.last = FList->At(n - 2);
  }
  return key;
}

bool TanFrames::Refresh() const {
  const Key key = CurrentKey();
  if (key == FKey) return true;
  // Cleared first, so a failed rebuild leaves a count of -1, which no list has, and the next call
  // tries again.
  FKey = Key{};
  const int fragments = key.count >= 3 ? key.count - 2 : 0;
  try {
    FOffsets.clear();
    FOffsets.reserve(static_cast<std::size_t>(fragments) + 1);
  } catch (const std::bad_alloc&) {
    FOffsets = {};
    return false;
  }
  std::uint64_t sum = 0;
  // Fragments of total size 108 and 58 give 0, 108, 166. The space reserved above covers every
  // push, so none of them can throw.
  FOffsets.push_back(0);
  for (int p = 1; p <= fragments; ++p) {
    sum += FList->At(p)->TotalSize();
    FOffsets.push_back(sum);
  }
  FKey = key;
  return true;
}

void TanFrames::Appended(const iDDE* fragment, int oldCount) const {
  // Only offsets that were current just before the insertion can be extended.
  if (FKey.count != oldCount || FOffsets.empty()) return;
  try {
    FOffsets.push_back(FOffsets.back() + fragment->TotalSize());
  } catch (const std::bad_alloc&) {
    FKey = Key{};
    return;
  }
  // With fewer than three elements there was no fragment before, so the new one is the first as
  // well as the last.
  if (oldCount < 3) FKey.first = fragment;
  FKey.count = oldCount + 1;
  FKey.bytes += fragment->TotalSize();
  FKey.last = fragment;
  if (!(CurrentKey() == FKey)) FKey = Key{};  // not the insertion expected: rebuild next time
}

std::uint64_t TanFrames::FragmentBytes() const {
  if (Refresh()) return FOffsets.back();
  const int n = FList->Count();
  std::uint64_t sum = 0;
  for (int p = 1; p <= n - 2; ++p) sum += FList->At(p)->TotalSize();
  return sum;
}

int TanFrames::FirstAtLeast(std::uint64_t offset) const {
  const int n = FList->Count();
  if (Refresh()) {
    // Offsets of the fragments only (the total at the back is left out).
    const auto begin = FOffsets.begin();
    const auto end = FOffsets.end() - 1;
    // With offsets 0, 108 and total 166, offset 108 gives position 2, and 109 gives 3, one past
    // the last fragment.
    return 1 + static_cast<int>(std::lower_bound(begin, end, offset) - begin);
  }
  std::uint64_t sum = 0;
  int p = 1;
  while (p <= n - 2 && sum < offset) {
    sum += FList->At(p)->TotalSize();
    ++p;
  }
  return p;
}

// The new entry is the size of all fragments so far, which is where the next one will start.
// Without a table the frame index stays -1, and the other methods then return zero, null or false.
TanFrame::TanFrame(TanFrames& frames) : FFrames(frames), FOpenedNew(true) {
  TanOFArrayLE* table = frames.Table();
  if (!TAN_CHECK(table != nullptr)) return;
  const std::uint64_t sum = frames.FragmentBytes();
  table->PushBack(static_cast<std::uint32_t>(sum));
  FFrame = static_cast<int>(table->Count()) - 1;
}

TanFrame::TanFrame(TanFrames& frames, int frame) : FFrames(frames), FFrame(frame) {}

TanFrame::~TanFrame() {
  if (!FOpenedNew || FFrame < 0 || FragmentCount() > 0) return;
  TanOFArrayLE* table = FFrames.Table();
  // Withdrawn only while it is still the last entry; removing an earlier one would renumber the
  // frames after it.
  if (table && static_cast<int>(table->Count()) == FFrame + 1) table->PopBack();
}

// With an empty table, frame 0 gets start 0 and the total as end, so it covers every fragment.
void TanFrame::Range(std::uint32_t& start, std::uint32_t& end) const {
  const int e = FFrames.Entries();
  start = (e > 0 && FFrame >= 0 && FFrame < e) ? FFrames.Table()->At(static_cast<unsigned>(FFrame)) : 0;
  if (FFrame >= 0 && FFrame + 1 < e) {
    end = FFrames.Table()->At(static_cast<unsigned>(FFrame + 1));
  } else {
    const std::uint64_t sum = FFrames.FragmentBytes();
    end = static_cast<std::uint32_t>(sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : sum);
  }
}

// First fragment position whose offset is at least `start`; one past the last
// fragment (n - 1) when none is.
int TanFrame::FirstFragment(std::uint32_t start) const { return FFrames.FirstAtLeast(start); }

int TanFrame::FragmentCount() const {
  if (FFrame < 0) return 0;
  std::uint32_t start, end;
  Range(start, end);
  // Offsets rise with the position, so the fragments from start up to (not
  // including) end stand between these two positions.
  const int first = FFrames.FirstAtLeast(start);
  const int past = FFrames.FirstAtLeast(end);
  return past > first ? past - first : 0;
}

// The position is checked against the last fragment of the list, not of this frame, so callers
// keep j below FragmentCount().
iDDE* TanFrame::Fragment(int j) const {
  if (FFrame < 0) return nullptr;
  std::uint32_t start, end;
  Range(start, end);
  const int p = FirstFragment(start) + j;
  if (!TAN_CHECK_TEXT(j >= 0 && p <= FFrames.FList->Count() - 2, "fragment position < Count()")) return nullptr;
  return FFrames.FList->At(p);
}

std::uint32_t TanFrame::Size() const {
  if (FFrame < 0) return 0;
  std::uint32_t start, end;
  Range(start, end);
  const int first = FFrames.FirstAtLeast(start);
  const int past = FFrames.FirstAtLeast(end);
  std::uint32_t size = 0;
  // Adds value lengths only, whereas the offsets are sums of TotalSize.
  for (int p = first; p < past; ++p) size += FFrames.FList->At(p)->ByteLength();
  return size;
}

bool TanFrame::AddFragment(std::uint32_t length, const void* bytes, bool pad) {
  TanOFArrayLE* table = FFrames.Table();
  if (!TAN_CHECK(table != nullptr && FFrame >= 0)) return false;
  std::uint32_t start, end;
  Range(start, end);
  const int b = FirstFragment(start);
  const int count = FragmentCount();
  // Parity is that of the whole frame: 10 bytes present and 5 more make 15, so this fragment is
  // padded.
  const bool padded = pad && ((static_cast<std::uint64_t>(length) + Size()) & 1);
  auto* fragment = new TanFragmentDDE(0xFFFE, 0xE000, padded ? VR_NO : VR_no, length, bytes);
  const int oldCount = FFrames.FList->Count();
  const int position = b + count;
  // A refused insertion leaves the fragment owned here.
  if (!FFrames.FList->InsertAt(position, fragment)) {
    delete fragment;
    return false;
  }
  // Only an insertion right before the delimiter extends the cached sums; one into an earlier
  // frame changes the key and causes a rebuild.
  if (position == oldCount - 1) FFrames.Appended(fragment, oldCount);
  const std::uint32_t added = fragment->TotalSize();
  const int e = static_cast<int>(table->Count());
  // Later frames now start further on: entries 0 and 200 become 0 and 308 when frame 0 gains a
  // fragment of total size 108.
  for (int i = FFrame + 1; i < e; ++i) table->SetAt(static_cast<unsigned>(i), table->At(static_cast<unsigned>(i)) + added);
  return fragment->IsValid();
}

}  // namespace QVN_dicom
