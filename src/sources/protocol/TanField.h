#pragma once
// The field kinds of message bodies: byte, word (2 bytes), long (4 bytes),
// short string S (a length byte and at most 255 bytes of text) and buffer B
// (a 4-byte length and the bytes). Words and longs are little-endian.
//
// TanFieldWriter encodes in two passes over the same fill function: the
// first pass only adds up the sizes, the second writes into a body of
// exactly that size. TanFieldReader reads fields in order and never past the
// body's end: a field that would overrun fails the reader for good.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "records/patients/TanBufferObject.h"

class TanFieldWriter {
public:
    void Byte(std::uint8_t value);
    void Word(std::uint16_t value);
    void Long(std::uint32_t value);
    // Texts longer than 255 bytes are cut to their first 255.
    void Short(std::string_view text);
    void Buffer(const TanBufferObject* buffer);
    void Bytes(const void* data, std::uint32_t count);

    // Runs `fill` to size the body, allocates it, and runs `fill` again to
    // write it. Null when the body would pass 2^32 - 1 bytes or can't be had.
    static std::unique_ptr<TanBufferObject> Encode(const std::function<void(TanFieldWriter&)>& fill);

private:
    void Put(const void* data, std::size_t count);

    unsigned char* FOut = nullptr;  // null while sizing
    std::uint64_t FSize = 0;
};

class TanFieldReader {
public:
    TanFieldReader(const unsigned char* data, std::uint32_t size) : FData(data), FSize(size) {}

    bool Byte(std::uint8_t& value);
    bool Word(std::uint16_t& value);
    bool Long(std::uint32_t& value);
    bool Short(std::string& text);
    // A new buffer with a copy of the bytes, position 0.
    bool Buffer(std::unique_ptr<TanBufferObject>& buffer);

    // Passes over a buffer field, giving where its bytes start and how many
    // there are.
    bool SkipBuffer(std::uint32_t& offset, std::uint32_t& count);

    // Checks that `count` items of at least `minimumEach` bytes can still
    // follow; fails the reader otherwise.
    bool CountFits(std::uint64_t count, std::uint64_t minimumEach);

    bool Ok() const { return FOk; }
    bool AtEnd() const { return FPosition >= FSize; }
    std::uint32_t Left() const { return FSize - FPosition; }

private:
    bool Take(std::uint64_t count, const unsigned char*& at);

    const unsigned char* FData;
    std::uint32_t FSize;
    std::uint32_t FPosition = 0;
    bool FOk = true;
};
