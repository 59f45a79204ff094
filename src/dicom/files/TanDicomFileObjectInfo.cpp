/*
 * Keeps a listing as parallel columns that share one row index, plus a current row that the
 * getters read. Rows are appended, then one is selected by index or by searching for its tag text.
 * The row count, not the column size, decides which rows exist, because clearing keeps old cells
 * for reuse.
 */
#include "dicom/files/TanDicomFileObjectInfo.h"

#include "platform/Check.h"

namespace QVN_dicom {

TanDicomFileObjectInfo::TanDicomFileObjectInfo() = default;

TanDicomFileObjectInfo::~TanDicomFileObjectInfo() { Clear(); }

void TanDicomFileObjectInfo::Clear() {
  FCount = 0;
  FRow = 0;
}

void TanDicomFileObjectInfo::AddRow(std::string_view tag, std::string_view vr, std::string_view length,
                                    std::string_view name, std::string_view value, int level) {
  const auto row = static_cast<std::size_t>(FCount);
  // After 300 rows and a Clear, the columns still hold 300 cells, so they next grow at row 300,
  // all six together.
  if (row == FTags.size()) {
    FTags.emplace_back();
    FVRs.emplace_back();
    FLengths.emplace_back();
    FNames.emplace_back();
    FValues.emplace_back();
    FLevels.emplace_back();
  }
  auto put = [](std::string& cell, std::string_view text) {
    cell.clear();
    cell.append(text.data(), text.size());
  };
  put(FTags[row], tag);
  put(FVRs[row], vr);
  put(FLengths[row], length);
  put(FNames[row], name);
  put(FValues[row], value);
  FLevels[row] = level;
  ++FCount;
}

void TanDicomFileObjectInfo::SetRow(int row) {
  // A failed search's -1 keeps the current row; other values are stored unchecked and tested when
  // read.
  if (row != -1) FRow = row;
}

const std::string& TanDicomFileObjectInfo::Cell(const std::vector<std::string>& column) const {
  static const std::string kEmpty;
  if (!TAN_CHECK_TEXT(FRow >= 0 && FRow < FCount, "row < GetRowCount()"))
    return kEmpty;
  return column[static_cast<std::size_t>(FRow)];
}

const std::string& TanDicomFileObjectInfo::GetTag() const { return Cell(FTags); }
const std::string& TanDicomFileObjectInfo::GetVR() const { return Cell(FVRs); }
const std::string& TanDicomFileObjectInfo::GetLength() const { return Cell(FLengths); }
const std::string& TanDicomFileObjectInfo::GetName() const { return Cell(FNames); }
const std::string& TanDicomFileObjectInfo::GetValue() const { return Cell(FValues); }

// A row out of range also gives 0, the same as a top-level row.
int TanDicomFileObjectInfo::GetLevel() const {
  return FRow >= 0 && FRow < FCount ? FLevels[static_cast<std::size_t>(FRow)] : 0;
}

int TanDicomFileObjectInfo::FindTag(const std::string& tag) {
  // Cells past FCount may be left from before a Clear; a miss leaves the current row unchanged.
  for (std::size_t i = 0; i < static_cast<std::size_t>(FCount); ++i) {
    if (FTags[i] == tag) {
      FRow = static_cast<int>(i);
      return FRow;
    }
  }
  return -1;
}

int TanDicomFileObjectInfo::FindTopLevelTag(const std::string& tag) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(FCount); ++i) {
    if (FLevels[i] == 0 && FTags[i] == tag) {
      FRow = static_cast<int>(i);
      return FRow;
    }
  }
  return -1;
}

}  // namespace QVN_dicom
