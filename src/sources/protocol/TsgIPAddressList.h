#pragma once
// A byte buffer seen as a stack of IPv4 addresses, 4 bytes each in dotted
// order (a.b.c.d as the bytes a, b, c, d), the last 4 bytes the top. Bytes
// before the first address are left alone. The view does not own the buffer.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/patients/TanBufferObject.h"

class TsgIPAddressList {
public:
    TsgIPAddressList() = default;

    void SetBuffer(TanBufferObject* buffer) { FBuffer = buffer; }

    // Four dotted numbers 0-255 to their bytes; false, with `out` untouched,
    // for any other text. Never writes more than 4 bytes.
    static bool ParseAddress(std::string_view text, std::uint8_t out[4]);
    static std::string FormatAddress(const std::uint8_t bytes[4]);

    // The top address; "" without a buffer or with fewer than 4 bytes. The
    // buffer's position is left on the top address.
    std::string Top();
    // Appends the address's 4 bytes; a text that is no dotted address is
    // reported and appends nothing (false).
    bool Push(std::string_view text);
    // Removes the last 4 bytes (all that is left when fewer).
    void Pop();

private:
    TanBufferObject* FBuffer = nullptr;
};
