/*
 * Packs and unpacks the fixed header in front of a message body. The length goes high byte first,
 * so 258 is written as 0, 0, 1, 2.
 */
#include "sources/protocol/PduHeader.h"

#include <algorithm>

namespace pdu {

std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint8_t type, std::uint32_t length)
{
    return {kMagic[0], kMagic[1], kMagic[2], kMagic[3], type, 0, 0, 0,
            static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

// All 12 bytes must be readable, since no size is passed; type and length keep their old values on
// a wrong magic.
bool DecodeHeader(const std::uint8_t* bytes, std::uint8_t& type, std::uint32_t& length)
{
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes)) return false;
    type = bytes[4];
    length = (std::uint32_t{bytes[8]} << 24) | (std::uint32_t{bytes[9]} << 16) | (std::uint32_t{bytes[10]} << 8) |
             std::uint32_t{bytes[11]};
    return true;
}

}  // namespace pdu
