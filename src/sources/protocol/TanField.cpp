/*
 * Turns numbers, texts and buffers into body bytes and back. On the writing side each field ends
 * in Put, which either counts or copies, and Encode runs the caller's fill function once in each
 * mode. On the reading side fields get their bytes through Take, which checks the bounds and moves
 * the position. After one failure later reads fail too, so callers can chain reads and test the
 * result once.
 */
#include "sources/protocol/TanField.h"

#include <cstring>
#include <limits>

#include "sources/protocol/PduHeader.h"

void TanFieldWriter::Put(const void* data, std::size_t count)
{
    // While sizing nothing is copied but FSize still grows: it is the total of the first pass and
    // the write offset of the second.
    if (FOut != nullptr && count > 0) std::memcpy(FOut + FSize, data, count);
    FSize += count;
}

void TanFieldWriter::Byte(std::uint8_t value) { Put(&value, 1); }

void TanFieldWriter::Word(std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    Put(bytes, 2);
}

void TanFieldWriter::Long(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Put(bytes, 4);
}

void TanFieldWriter::Short(std::string_view text)
{
    if (text.size() > pdu::kShortStringMax) text = text.substr(0, pdu::kShortStringMax);
    Byte(static_cast<std::uint8_t>(text.size()));
    Put(text.data(), text.size());
}

void TanFieldWriter::Buffer(const TanBufferObject* buffer)
{
    // A null buffer is written like an empty one: a length of 0 and no bytes.
    const std::uint32_t n = buffer != nullptr ? buffer->FSize : 0;
    Long(n);
    if (n > 0) Put(buffer->FBuffer, n);
}

void TanFieldWriter::Bytes(const void* data, std::uint32_t count) { Put(data, count); }

std::unique_ptr<TanBufferObject> TanFieldWriter::Encode(const std::function<void(TanFieldWriter&)>& fill)
{
    TanFieldWriter sizing;
    fill(sizing);
    if (sizing.FSize > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    auto body = std::make_unique<TanBufferObject>();
    if (sizing.FSize > 0 && !body->Assign(static_cast<std::uint32_t>(sizing.FSize))) return nullptr;
    TanFieldWriter writing;
    writing.FOut = body->FBuffer;
    // Put does not compare with the size of the block, so fill must produce the same fields in
    // both passes.
    fill(writing);
    return body;
}

bool TanFieldReader::Take(std::uint64_t count, const unsigned char*& at)
{
    // Comparing with what is left avoids a sum that could wrap: with size 10 and position 8, a
    // count of 3 is more than 2 and fails the reader.
    if (!FOk || count > std::uint64_t{FSize} - FPosition) {
        FOk = false;
        return false;
    }
    at = FData + FPosition;
    FPosition += static_cast<std::uint32_t>(count);
    return true;
}

bool TanFieldReader::Byte(std::uint8_t& value)
{
    const unsigned char* at = nullptr;
    if (!Take(1, at)) return false;
    value = at[0];
    return true;
}

bool TanFieldReader::Word(std::uint16_t& value)
{
    const unsigned char* at = nullptr;
    if (!Take(2, at)) return false;
    value = static_cast<std::uint16_t>(at[0] | (at[1] << 8));
    return true;
}

bool TanFieldReader::Long(std::uint32_t& value)
{
    const unsigned char* at = nullptr;
    if (!Take(4, at)) return false;
    value = std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
            (std::uint32_t{at[3]} << 24);
    return true;
}

bool TanFieldReader::Short(std::string& text)
{
    std::uint8_t n = 0;
    const unsigned char* at = nullptr;
    if (!Byte(n) || !Take(n, at)) return false;
    text.assign(reinterpret_cast<const char*>(at), n);
    return true;
}

bool TanFieldReader::Buffer(std::unique_ptr<TanBufferObject>& buffer)
{
    std::uint32_t n = 0;
    const unsigned char* at = nullptr;
    // The length is held against the bytes left before a copy is made, so a false length costs no
    // allocation.
    if (!Long(n) || !Take(n, at)) return false;
    auto copy = std::make_unique<TanBufferObject>();
    if (n > 0 && !copy->Append(n, at)) {
        FOk = false;
        return false;
    }
    copy->Seek(0);
    buffer = std::move(copy);
    return true;
}

bool TanFieldReader::SkipBuffer(std::uint32_t& offset, std::uint32_t& count)
{
    const unsigned char* at = nullptr;
    if (!Long(count) || !Take(count, at)) return false;
    // The offset counts from the start of the reader's data: a first field of 20 bytes gives
    // offset 4 and count 20.
    offset = static_cast<std::uint32_t>(at - FData);
    return true;
}

bool TanFieldReader::CountFits(std::uint64_t count, std::uint64_t minimumEach)
{
    if (FOk && count * minimumEach <= std::uint64_t{FSize} - FPosition) return true;
    FOk = false;
    return false;
}
