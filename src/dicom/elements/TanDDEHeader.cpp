#include "dicom/elements/TanDDEHeader.h"

#include <cstring>

#include "dicom/elements/DDEInfoTable.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

std::uint32_t MakeTagLE(const void* words) {
  std::uint16_t w[2];
  std::memcpy(w, words, 4);
  return MakeTag(w[0], w[1]);
}

std::uint32_t MakeTagBE(const void* words) {
  std::uint16_t w[2];
  std::memcpy(w, words, 4);
  return MakeTag(ReverseBytes(w[0]), ReverseBytes(w[1]));
}

std::uint16_t DictionaryVRCode(std::uint16_t group, std::uint16_t element) {
  ndl::DDEInfoTable table;
  return ndl::DDEInfoTable::VRCode(*table.Find(group, element));
}

std::string NumText(std::uint16_t number) { return platform::ToHex(number, 4); }

std::string TagText(std::uint16_t group, std::uint16_t element) {
  return NumText(group) + "," + NumText(element);
}

std::string LengthText32(std::uint32_t length) {
  if (length == kUndefinedLength) return "FFFFFFFFh";
  return platform::ToDecimal(length);
}

}  // namespace QVN_dicom
