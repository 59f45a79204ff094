// Reads the input as a "StatInfo.dat": whole from memory, and as a run of its
// records from the pieces the reader asks for, as the view's preparation
// reads a series' run (the input's first two bytes choose the run). Each
// reading ends after a number of pieces bounded by the records the input can
// hold, asks for each piece no earlier than the one before but for one byte,
// holds at most a fixed multiple of the input at once (no tables for a
// record above the bound of one image or past the file set's), keeps the
// frames of all its records within the file set's bound, and takes the
// records of the run as the whole reading takes them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzMemory.h"
#include "records/images/TabDICOMFileWriteRead.h"
#include "records/images/TabFrameCount.h"
#include "records/images/TabStatInfoReader.h"

namespace {

void CheckFrames(const TabDICOMFileInfoList& records) {
  std::int64_t frames = 0;
  for (const auto& record : records) {
    if (!record->HasFrameTables()) continue;
    if (record->FFrameCount > kFrameLimit) __builtin_trap();
    frames += std::max(record->FFrameCount, 0);
  }
  if (frames > kFileSetFrameLimit) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TabDICOMFileInfoList all;
  const std::size_t wholePeak = fuzzmemory::Peak([&] {
    TabDICOMFileWriteRead reader;
    all = reader.ReadAll(size ? data : nullptr, size);
    if (reader.UnreadBytes() > size) __builtin_trap();
  });
  if (wholePeak > fuzzmemory::ReadBound(size)) __builtin_trap();
  CheckFrames(all);

  const std::uint64_t first = size > 0 ? data[0] % 8 : 0;
  const std::uint64_t count = size > 1 ? 1 + data[1] % 8 : 1;
  TabDICOMFileInfoList run;
  const std::size_t runPeak = fuzzmemory::Peak([&] {
    TabStatInfoReader reader(first, count);
    const std::uint64_t most = 2 * (size / TabDICOMFileWriteRead::kRecordSize) + 4;
    std::uint64_t pieces = 0, last = 0;
    while (!reader.Done()) {
      const TabStatInfoReader::Piece piece = reader.Next();
      if (++pieces > most || piece.size == 0 || piece.offset + 1 < last) __builtin_trap();
      last = piece.offset;
      const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(piece.offset, size));
      const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size, size - from));
      // A copy of exactly the piece: a read past it is seen.
      const std::vector<unsigned char> copy(data + from, data + from + length);
      reader.Take(copy.data(), copy.size());
      for (auto& record : reader.TakeRecords()) run.push_back(std::move(record));
    }
    if (reader.RecordsMet() > size / TabDICOMFileWriteRead::kRecordSize) __builtin_trap();
  });
  if (runPeak > fuzzmemory::ReadBound(size)) __builtin_trap();
  CheckFrames(run);

  // The run as the whole reading took those records.
  const std::size_t expected = all.size() > first ? std::min<std::size_t>(all.size() - first, count) : 0;
  if (run.size() != expected) __builtin_trap();
  for (std::size_t i = 0; i < run.size(); ++i)
    if (TabDICOMFileWriteRead::Encode(*run[i]) != TabDICOMFileWriteRead::Encode(*all[first + i])) __builtin_trap();
  return 0;
}
