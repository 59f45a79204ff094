#include "dicom/elements/TanDDE.h"

#include "dicom/elements/DDEInfoTable.h"

namespace QVN_dicom {

std::string DictionaryName(std::uint16_t group, std::uint16_t element) {
  ndl::DDEInfoTable table;
  const ndl::DDE_ENTRY* entry = table.Find(group, element);
  if (ndl::DDEInfoTable::IsRetired(*entry)) return std::string("RETIRED - ") + entry->name;
  return entry->name;
}

}  // namespace QVN_dicom
