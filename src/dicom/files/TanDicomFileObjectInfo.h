// The header listing of one DICOM file: one row per element in five text
// columns (tag in parentheses, VR, length, dictionary name, value), with lookup
// of a row by its exact tag text. Shared by the file dump, the header window and
// the header rows built from network replies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QVN_dicom {

class TanDicomFileObjectInfo {
 public:
  TanDicomFileObjectInfo();
  ~TanDicomFileObjectInfo();

  // Empties the five columns; the current row becomes 0. The room the texts
  // took is kept for the next rows, so a listing that is filled again and
  // again allocates little.
  void Clear();
  void AddRow(std::string_view tag, std::string_view vr, std::string_view length, std::string_view name,
              std::string_view value);
  int GetRowCount() const { return FCount; }
  // Makes a row current; -1 leaves the current row unchanged.
  void SetRow(int row);

  // Columns of the current row. A current row outside the rows is a failed
  // check with an empty result.
  const std::string& GetTag() const;
  const std::string& GetVR() const;
  const std::string& GetLength() const;
  const std::string& GetName() const;
  const std::string& GetValue() const;
  bool GetFlag() const { return FFlag; }

  // The first row whose tag column equals `tag` exactly, made current; -1 (the
  // current row unchanged) when no row has it.
  int FindTag(const std::string& tag);

 private:
  const std::string& Cell(const std::vector<std::string>& column) const;

  int FRow = 0;
  int FCount = 0;  // rows in use; the column entries after them are spare
  std::vector<std::string> FTags;
  std::vector<std::string> FVRs;
  std::vector<std::string> FNames;
  std::vector<std::string> FLengths;
  std::vector<std::string> FValues;
  bool FFlag = true;
};

}  // namespace QVN_dicom
