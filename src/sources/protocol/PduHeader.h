#pragma once
// The 12-byte header in front of every message: the magic "QVN\0", the
// message type, three bytes the receiver ignores, and the body length in
// network byte order. Inside bodies numbers are little-endian.

#include <array>
#include <cstdint>

namespace pdu {

enum Type : std::uint8_t {
    kPing = 201,
    kPingReply = 202,
    kQueryPatients = 211,
    kPatientList = 212,
    kReadFile = 213,
    kFileData = 214,
    kReadFileRange = 215,
    kFileRangeData = 216,
    kReadHeaderInfo = 217,
    kHeaderInfo = 218,
    kSendToBurn = 221,
    kSendToBurnResult = 222,
    kEditSeries = 231,
    kDeleteSeries = 233,
    kNameList = 235,
};

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::array<std::uint8_t, 4> kMagic = {'Q', 'V', 'N', 0};
// The longest short string; longer texts are cut.
inline constexpr std::size_t kShortStringMax = 255;

std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint8_t type, std::uint32_t length);
// False when the magic is wrong; bytes 5 to 7 are not looked at.
bool DecodeHeader(const std::uint8_t* bytes, std::uint8_t& type, std::uint32_t& length);

}  // namespace pdu
