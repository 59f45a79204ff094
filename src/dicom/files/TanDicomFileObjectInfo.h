// The header listing of one DICOM file: one row per element in five text
// columns (tag in parentheses, VR, length, dictionary name, value) and its
// nesting level, with lookup of a row by its exact tag text. Shared by the file
// dump, the header window and the header rows built from network replies.
//
// The level tells where a row's element lies, as dcmdump indents it: 0 for
// the elements of the meta group and of the data set themselves; an item of
// a sequence (or a fragment of encapsulated pixel data) one deeper than its
// element, the item's elements one deeper than the item; a delimiter at the
// level of the item or sequence it ends. Rows that come from a network reply
// carry no nesting: they are all at 0.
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
              std::string_view value, int level = 0);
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
  // The current row's nesting level; 0 outside the rows.
  int GetLevel() const;
  bool GetFlag() const { return FFlag; }

  // The first row whose tag column equals `tag` exactly, made current; -1 (the
  // current row unchanged) when no row has it.
  int FindTag(const std::string& tag);
  // The same among the rows of level 0 only: the data set's (or meta
  // group's) own element of that tag, never one of an item.
  int FindTopLevelTag(const std::string& tag);

 private:
  const std::string& Cell(const std::vector<std::string>& column) const;

  int FRow = 0;
  int FCount = 0;  // rows in use; the column entries after them are spare
  std::vector<std::string> FTags;
  std::vector<std::string> FVRs;
  std::vector<std::string> FNames;
  std::vector<std::string> FLengths;
  std::vector<std::string> FValues;
  std::vector<int> FLevels;
  bool FFlag = true;
};

}  // namespace QVN_dicom
