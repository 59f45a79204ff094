/*
 * Turns stored samples into plain 8- or 16-bit values by dropping the bits outside the stored ones
 * and extending the sign. Of takes the bit layout from the record, falling back to whole samples
 * when that layout does not fit. The constructor derives the mask and sign bit once, and Copy
 * applies them to a run of bytes.
 */
#include "display/pixels/TnaStoredBits.h"

#include <cstring>

#include "platform/CpuClones.h"
#include "records/images/TabDICOMFileInfo.h"

namespace {

// Each sample becomes ((s >> shift) & mask), with its sign bit (when `sign` is
// not 0) extended by the flip-and-subtract: all in the sample's own width, so
// that the loops run as vector ands, xors and subtractions (and shifts where
// the stored bits do not start at bit 0).
template <class T>
[[gnu::always_inline]] inline void CopyAny(std::uint8_t* to, const std::uint8_t* from, std::size_t count,
                                           unsigned shift, T mask, T sign)
{
    for (std::size_t i = 0; i < count; ++i) {
        T s;
        // memcpy allows unaligned samples; each is read before its place is written, so `to` may
        // equal `from`.
        std::memcpy(&s, from + sizeof(T) * i, sizeof(T));
        // For 12 signed bits, 0xFFF ^ 0x800 = 0x7FF, and less 0x800 gives 0xFFFF, which is -1.
        const T v = T((T(T(s >> shift) & mask) ^ sign) - sign);
        std::memcpy(to + sizeof(T) * i, &v, sizeof(T));
    }
}

template <class T>
[[gnu::always_inline]] inline void CopyLow(std::uint8_t* to, const std::uint8_t* from, std::size_t count, T mask,
                                           T sign)
{
    for (std::size_t i = 0; i < count; ++i) {
        T s;
        std::memcpy(&s, from + sizeof(T) * i, sizeof(T));
        const T v = T(T(T(s & mask) ^ sign) - sign);
        std::memcpy(to + sizeof(T) * i, &v, sizeof(T));
    }
}

ORVENIX_AVX2_CLONES void Copy16(std::uint8_t* to, const std::uint8_t* from, std::size_t count, unsigned shift,
                                std::uint16_t mask, std::uint16_t sign)
{
    if (shift == 0) CopyLow<std::uint16_t>(to, from, count, mask, sign);
    else CopyAny<std::uint16_t>(to, from, count, shift, mask, sign);
}

ORVENIX_AVX2_CLONES void Copy8(std::uint8_t* to, const std::uint8_t* from, std::size_t count, unsigned shift,
                               std::uint8_t mask, std::uint8_t sign)
{
    if (shift == 0) CopyLow<std::uint8_t>(to, from, count, mask, sign);
    else CopyAny<std::uint8_t>(to, from, count, shift, mask, sign);
}

}  // namespace

// Needs `stored` of at least 1, or the sign shift would be negative.
TnaStoredBits::TnaStoredBits(std::int32_t bits, std::int32_t stored, std::int32_t shift, bool isSigned)
    : FBits(bits), FStored(stored), FShift(shift), FSigned(isSigned),
      FMask(std::int32_t((std::uint32_t(1) << stored) - 1u)), FSign(std::int32_t(std::uint32_t(1) << (stored - 1)))
{
}

// Full mask and no shift: copying leaves every bit as it was, signed or not.
TnaStoredBits TnaStoredBits::Whole(std::int32_t bytesPerSample, bool isSigned)
{
    const std::int32_t bits = bytesPerSample == 1 ? 8 : 16;
    return TnaStoredBits(bits, bits, 0, isSigned);
}

TnaStoredBits TnaStoredBits::Of(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation)
{
    const bool isSigned = pixelRepresentation != 0;
    const TnaStoredBits whole = Whole(record.FBytesPerSample, isSigned);
    if (record.FBytesPerSample != 1 && record.FBytesPerSample != 2) return whole;
    const std::int32_t bits = whole.FBits;
    const std::int32_t stored = record.FBitsStored;
    // A negative high bit places the stored bits at bit 0.
    const std::int32_t high = record.FHighBit < 0 ? stored - 1 : record.FHighBit;
    // Past this check the shift is never negative and the stored bits lie inside the sample.
    if (stored < 1 || stored > bits || high < stored - 1 || high >= bits) return whole;
    // 12 bits stored with high bit 15 give a shift of 4.
    return TnaStoredBits(bits, stored, high + 1 - stored, isSigned);
}

void TnaStoredBits::Copy(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) const
{
    if (bytes == 0) return;
    const unsigned shift = unsigned(FShift);
    if (FBits == 8) {
        Copy8(to, from, bytes, shift, std::uint8_t(FMask), FSigned ? std::uint8_t(FSign) : std::uint8_t(0));
        return;
    }
    const std::size_t count = bytes / 2;
    Copy16(to, from, count, shift, std::uint16_t(FMask), FSigned ? std::uint16_t(FSign) : std::uint16_t(0));
    // An odd last byte is half a sample and goes over unmasked: of 5 bytes, byte 4.
    if (bytes % 2 != 0) to[bytes - 1] = from[bytes - 1];
}
