/*
 * Handles the last 4 bytes of a borrowed buffer as the top address, leaving dotted text to the
 * platform functions. Without a buffer each stack call does nothing.
 */
#include "sources/protocol/TsgIPAddressList.h"

#include <array>
#include <cstring>

#include "platform/TcpSocket.h"
#include "sources/protocol/NetworkLog.h"

bool TsgIPAddressList::ParseAddress(std::string_view text, std::uint8_t out[4])
{
    // The text is parsed into a local array first, so a refused one leaves the caller's bytes
    // alone.
    std::array<std::uint8_t, 4> bytes{};
    if (!platform::ParseIPv4(text, bytes)) return false;
    std::memcpy(out, bytes.data(), 4);
    return true;
}

std::string TsgIPAddressList::FormatAddress(const std::uint8_t bytes[4]) { return platform::FormatIPv4(bytes); }

std::string TsgIPAddressList::Top()
{
    if (FBuffer == nullptr || FBuffer->FSize < 4) return {};
    FBuffer->Seek(FBuffer->FSize - 4);
    return FormatAddress(FBuffer->FBuffer + FBuffer->FSize - 4);
}

bool TsgIPAddressList::Push(std::string_view text)
{
    std::uint8_t bytes[4];
    if (!ParseAddress(text, bytes)) {
        netlog::Report("route: not a dotted IPv4 address, nothing pushed: \"" + std::string(text.substr(0, 64)) + "\"");
        return false;
    }
    return FBuffer != nullptr && FBuffer->Append(4, bytes);
}

void TsgIPAddressList::Pop()
{
    if (FBuffer == nullptr || FBuffer->FSize == 0) return;
    // Truncate takes the count to drop: 3 leftover bytes give 3, not 4.
    FBuffer->Truncate(FBuffer->FSize < 4 ? FBuffer->FSize : 4);
}
