#pragma once
// Which bits of a monochrome sample hold its value: Bits Stored bits ending
// at High Bit, within the 8 or 16 bits the sample is allocated. The bits
// outside them are no part of the value (old images keep overlay planes
// there, and a signed sample's sign may not have been extended into them):
// the value is the stored bits moved down to bit 0, read as a two's
// complement number of Bits Stored bits when the image is signed. Every
// reader of a frame's samples goes through here before any lookup table or
// window, so that all of them see the same values.

#include <cstddef>
#include <cstdint>

class TabDICOMFileInfo;

class TnaStoredBits {
public:
    // The samples of an image of `record`, signed when the pixel
    // representation is not 0. A record whose Bits Stored and High Bit do not
    // fit its samples (or are unknown) keeps its samples whole; a High Bit
    // that is unknown is Bits Stored - 1.
    static TnaStoredBits Of(const TabDICOMFileInfo& record, std::int32_t pixelRepresentation);
    // Samples of 1 or 2 bytes taken whole, by the sign rule alone.
    static TnaStoredBits Whole(std::int32_t bytesPerSample, bool isSigned);

    // True when every sample's value is the whole sample: nothing to cut.
    bool IsWhole() const { return FShift == 0 && FStored == FBits; }
    std::int32_t GetBytesPerSample() const { return FBits / 8; }

    // The value of one sample of raw bits `raw` (the low 8 or 16 bits).
    std::int32_t ValueOf(std::uint32_t raw) const
    {
        const std::int32_t v = std::int32_t((raw >> FShift) & std::uint32_t(FMask));
        return FSigned ? (v ^ FSign) - FSign : v;
    }

    // Copies `bytes` bytes of little-endian samples from `from` to `to`, each
    // whole sample as its value in the sample's width (two's complement when
    // signed); an odd last byte of 16-bit samples is copied as it is. `to`
    // may be `from`.
    void Copy(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) const;
    void Cut(std::uint8_t* samples, std::size_t bytes) const { Copy(samples, samples, bytes); }

private:
    TnaStoredBits(std::int32_t bits, std::int32_t stored, std::int32_t shift, bool isSigned);

    std::int32_t FBits;    // allocated: 8 or 16
    std::int32_t FStored;  // Bits Stored
    std::int32_t FShift;   // High Bit + 1 - Bits Stored: the lowest stored bit
    bool FSigned;
    std::int32_t FMask;    // Bits Stored ones
    std::int32_t FSign;    // the stored value's top bit
};
