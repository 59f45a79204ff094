// VR codes: the two VR letters as a little-endian 16-bit number, first letter in
// the low byte; never byte-swapped, in any transfer syntax.
#pragma once

#include <cstdint>
#include <string>

namespace QVN_dicom {

constexpr std::uint16_t MakeVRCode(char first, char second) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(first) |
                                    (static_cast<unsigned>(static_cast<unsigned char>(second)) << 8));
}
constexpr std::uint16_t MakeVRCode(const char* text) {
  return (text && text[0]) ? MakeVRCode(text[0], text[1]) : 0;
}

// The internal codes: "no" for items and delimiters (an odd length stays odd),
// "NO" for a pixel-data fragment padded to even length.
constexpr std::uint16_t VR_no = MakeVRCode('n', 'o');
constexpr std::uint16_t VR_NO = MakeVRCode('N', 'O');

constexpr std::uint16_t VR_AE = MakeVRCode('A', 'E'), VR_AS = MakeVRCode('A', 'S'), VR_AT = MakeVRCode('A', 'T'),
                        VR_CS = MakeVRCode('C', 'S'), VR_DA = MakeVRCode('D', 'A'), VR_DS = MakeVRCode('D', 'S'),
                        VR_DT = MakeVRCode('D', 'T'), VR_FD = MakeVRCode('F', 'D'), VR_FL = MakeVRCode('F', 'L'),
                        VR_IS = MakeVRCode('I', 'S'), VR_LO = MakeVRCode('L', 'O'), VR_LT = MakeVRCode('L', 'T'),
                        VR_OB = MakeVRCode('O', 'B'), VR_OD = MakeVRCode('O', 'D'), VR_OF = MakeVRCode('O', 'F'),
                        VR_OL = MakeVRCode('O', 'L'), VR_OV = MakeVRCode('O', 'V'), VR_OW = MakeVRCode('O', 'W'),
                        VR_PN = MakeVRCode('P', 'N'), VR_SH = MakeVRCode('S', 'H'), VR_SL = MakeVRCode('S', 'L'),
                        VR_SQ = MakeVRCode('S', 'Q'), VR_SS = MakeVRCode('S', 'S'), VR_ST = MakeVRCode('S', 'T'),
                        VR_SV = MakeVRCode('S', 'V'), VR_TM = MakeVRCode('T', 'M'), VR_UC = MakeVRCode('U', 'C'),
                        VR_UI = MakeVRCode('U', 'I'), VR_UL = MakeVRCode('U', 'L'), VR_UN = MakeVRCode('U', 'N'),
                        VR_UR = MakeVRCode('U', 'R'), VR_US = MakeVRCode('U', 'S'), VR_UT = MakeVRCode('U', 'T'),
                        VR_UV = MakeVRCode('U', 'V');

inline std::string VRCodeText(std::uint16_t code) {
  return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
}

// The pad byte of a value of this VR: a space for the text VRs, NUL otherwise.
constexpr unsigned char PadByteOf(std::uint16_t vr) {
  switch (vr) {
    case VR_AE: case VR_AS: case VR_CS: case VR_DA: case VR_DS: case VR_DT: case VR_IS: case VR_LO:
    case VR_LT: case VR_PN: case VR_SH: case VR_ST: case VR_TM: case VR_UT: case VR_UC: case VR_UR:
      return ' ';
    default:
      return 0;
  }
}

}  // namespace QVN_dicom
