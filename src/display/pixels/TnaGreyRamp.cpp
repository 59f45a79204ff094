/*
 * Turns rows of stored values into 32-bit grey pixels by computing the ramp instead of looking it
 * up. From derives the constants once, and MapRow then picks a scalar, 256-bit or 512-bit loop
 * from the caller's choice and the number of levels. A vector loop hands the pixels before its
 * first aligned store and the remainder at the end to the scalar loop, so the paths have to agree
 * bit for bit. After streamed rows the caller has to run FinishStreaming before the output is
 * read.
 */
#include "display/pixels/TnaGreyRamp.h"

#include <cstring>
#include <type_traits>

#include "display/view/TnaColorTable.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TNA_GREY_SIMD 1
#endif

// The quotient floor(c x 255 / n) is (c x M) >> s with M = floor(255 x 2^s /
// n) + 1: c x M / 2^s exceeds c x 255 / n by less than n / 2^s, which is below
// 1 / n when n^2 < 2^s, while the fractional part of c x 255 / n is at most
// 1 - 1 / n; so the floor is exact. s is 32 for n >= 256 and 24 below, which
// keeps M under 2^32.
//
// Below 16384 levels the vector forms take it in single precision instead, as
// trunc(fma(c, 255 / n, 0.5 / n)), which equals floor(c x 255 / n) for every c
// of every n below 26447 (checked exhaustively).

bool TnaGreyRamp::From(const TnaColorTable& ramp, TnaGreyRamp& out)
{
    const std::int32_t n = ramp.GetSize();
    // At most 65535 levels keeps n^2 under 2^32, which the exactness proof needs. The bound on the
    // low end keeps v - low inside 32 bits for 8 and 16-bit samples. On refusal `out` is left as
    // it was.
    if (n < 1 || n > 0xFFFF || ramp.GetLow() < -(1 << 30) || ramp.GetLow() > (1 << 30)) return false;
    out.FLow = ramp.GetLow();
    out.FLevels = n;
    out.FShift = n >= 256 ? 32 : 24;
    // With n = 256 the shift is 32 and M is 255 x 2^24 + 1; c = 128 then gives 127.5 before the
    // shift drops the fraction, so 127. With n = 255 a shift of 32 would make M 2^32 + 1, one bit
    // too wide, hence 24 there.
    out.FMultiplier = std::uint32_t((std::uint64_t(255) << out.FShift) / std::uint64_t(n) + 1);
    out.FMask = ramp.GetMask();
    return true;
}

bool TnaGreyRamp::Supported(Isa isa)
{
#ifdef TNA_GREY_SIMD
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    // AVX-512 also requires AVX2 and FMA, because MapRow sends ramps of 16384 levels or more to
    // the AVX2 loop even when AVX512 was asked for.
    static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    switch (isa) {
    case Isa::Plain: return true;
    case Isa::AVX2: return avx2;
    case Isa::AVX512: return avx512;
    }
    return false;
#else
    return isa == Isa::Plain;
#endif
}

TnaGreyRamp::Isa TnaGreyRamp::Best()
{
    static const Isa best = Supported(Isa::AVX512) ? Isa::AVX512 : Supported(Isa::AVX2) ? Isa::AVX2 : Isa::Plain;
    return best;
}

void TnaGreyRamp::FinishStreaming()
{
#ifdef TNA_GREY_SIMD
    // Streamed stores are weakly ordered, so the fence makes them visible before later stores.
    // Without AVX2 no row was streamed and there is nothing to order.
    if (Supported(Isa::AVX2)) _mm_sfence();
#endif
}

template <class T>
void TnaGreyRamp::MapRow(const T* src, std::uint8_t* out, std::int32_t count, bool stream, Isa isa) const
{
    if (count <= 0) return;
#ifdef TNA_GREY_SIMD
    // The single-precision form is the only one of sixteen lanes.
    if (isa == Isa::AVX512 && FLevels < 16384) {
        MapRowAVX512(src, out, count, stream);
        return;
    }
    // AVX512 with 16384 levels or more arrives here too and takes the integer branch of the AVX2
    // loop.
    if (isa != Isa::Plain) {
        MapRowAVX2(src, out, count, stream);
        return;
    }
#endif
    (void)stream;
    (void)isa;
    MapRowPlain(src, out, count);
}

template <class T>
void TnaGreyRamp::MapRowPlain(const T* src, std::uint8_t* out, std::int32_t count) const
{
    for (std::int32_t j = 0; j < count; ++j) {
        // A grey of 0x7F becomes 0xFF7F7F7F. The copy goes through memcpy because `out` need not
        // be aligned to four bytes.
        const std::uint32_t p = Pixel(Grey(std::int32_t(src[j])));
        std::memcpy(out + 4 * std::size_t(j), &p, 4);
    }
}

#ifdef TNA_GREY_SIMD
namespace {

// Eight samples widened to 32-bit lanes.
template <class T>
__attribute__((target("avx2"))) inline __m256i LoadEight(const T* p)
{
    // Each form reads exactly eight samples (8, 16 or 32 bytes), so the load does not run past the
    // end of the row. Sign or zero extension follows T, as the scalar cast does.
    if constexpr (std::is_same_v<T, std::int16_t>)
        return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void PutEight(std::uint8_t* at, bool stream, __m256i v)
{
    // The streaming store faults on an address that is not a multiple of 32; callers begin at
    // StreamStart and advance by 32 bytes.
    if (stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(at), v);
    else _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}

// Sixteen samples widened to 32-bit lanes. (The zero-masked forms of the
// AVX-512 operations are used throughout: the plain ones start from an
// undefined register, which some compilers warn about.)
constexpr __mmask16 kAll16 = 0xFFFF;

template <class T>
__attribute__((target("avx512f,avx512bw"))) inline __m512i LoadSixteen(const T* p)
{
    if constexpr (std::is_same_v<T, std::int16_t>)
        return _mm512_maskz_cvtepi16_epi32(kAll16, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return _mm512_maskz_cvtepu16_epi32(kAll16, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return _mm512_maskz_cvtepi8_epi32(kAll16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return _mm512_maskz_cvtepu8_epi32(kAll16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm512_loadu_si512(p);
}

// The pixels start here when they are streamed: the first address of `out`
// on a `bytes` boundary.
std::int32_t StreamStart(const std::uint8_t* out, std::int32_t count, std::size_t bytes)
{
    // An address 8 bytes past a 32-byte boundary gives 6, since 24 bytes remain. If `out` is not a
    // multiple of four, no pixel ever lands on a boundary and the result is count, so the whole
    // row goes through the scalar loop.
    std::int32_t j = 0;
    while (j < count && reinterpret_cast<std::uintptr_t>(out + 4 * std::size_t(j)) % bytes != 0) ++j;
    return j;
}

}  // namespace

template <class T>
__attribute__((target("avx2,fma"))) void TnaGreyRamp::MapRowAVX2(const T* src, std::uint8_t* out,
                                                                  std::int32_t count, bool stream) const
{
    std::int32_t j = stream ? StreamStart(out, count, 32) : 0;
    MapRowPlain(src, out, j);
    const __m256i low = _mm256_set1_epi32(FLow), n = _mm256_set1_epi32(FLevels), zero = _mm256_setzero_si256();
    // Byte 0 of each lane into bytes 0, 1 and 2; then the mask on those and
    // 255 into byte 3.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0, -1, 4, 4,
                                            4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    // The shuffle's -1 entries leave byte 3 zero, so this one XOR both applies the mask and sets
    // that byte to 255. With mask 0xFF, grey 0x40 ends as 0xFFBFBFBF.
    const __m256i finish = _mm256_set1_epi32(std::int32_t(Pixel(FMask)));
    if (FLevels < 16384) {
        const __m256 scale = _mm256_set1_ps(255.0f / float(FLevels)), half = _mm256_set1_ps(0.5f / float(FLevels));
        for (; j + 8 <= count; j += 8) {
            // The same clamp as in Grey, on signed lanes: below the window gives 0, above it n.
            const __m256i c = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(LoadEight(src + j), low), zero), n);
            // The added half guards exact quotients: for n = 400 and c = 80 the result is 51, and
            // a scale rounded down could otherwise truncate to 50. It is too small to lift any
            // other quotient to the next integer.
            const __m256i grey = _mm256_cvttps_epi32(_mm256_fmadd_ps(_mm256_cvtepi32_ps(c), scale, half));
            PutEight(out + 4 * std::size_t(j), stream, _mm256_xor_si256(_mm256_shuffle_epi8(grey, spread), finish));
        }
    } else {
        const __m256i m = _mm256_set1_epi32(std::int32_t(FMultiplier));
        const __m128i shift = _mm_cvtsi32_si128(FShift);
        for (; j + 8 <= count; j += 8) {
            const __m256i c = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(LoadEight(src + j), low), zero), n);
            // The multiply uses just the low half of each 64-bit lane, giving full 64-bit products
            // for lanes 0, 2, 4 and 6. The odd lanes are moved down first and their quotients
            // moved back up.
            const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(c, m), shift);
            const __m256i odd =
                _mm256_slli_epi64(_mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(c, 32), m), shift), 32);
            // 0xAA selects lanes 1, 3, 5 and 7 from `odd`.
            const __m256i grey = _mm256_blend_epi32(even, odd, 0xAA);
            PutEight(out + 4 * std::size_t(j), stream, _mm256_xor_si256(_mm256_shuffle_epi8(grey, spread), finish));
        }
    }
    // Up to seven pixels remain, or the whole row if it was shorter than a vector.
    MapRowPlain(src + j, out + 4 * std::size_t(j), count - j);
}

template <class T>
__attribute__((target("avx512f,avx512bw"))) void TnaGreyRamp::MapRowAVX512(const T* src, std::uint8_t* out,
                                                                             std::int32_t count, bool stream) const
{
    std::int32_t j = stream ? StreamStart(out, count, 64) : 0;
    MapRowPlain(src, out, j);
    const __m512i low = _mm512_set1_epi32(FLow), n = _mm512_set1_epi32(FLevels), zero = _mm512_setzero_si512();
    // The shuffle works within each 128-bit block, so one pattern of four lanes is repeated. The
    // arguments run from the highest lane down, and an index byte of 0xFF yields zero.
    const __m512i spread = _mm512_set4_epi32(std::int32_t(0xFF0C0C0Cu), std::int32_t(0xFF080808u),
                                             std::int32_t(0xFF040404u), std::int32_t(0xFF000000u));
    const __m512i finish = _mm512_set1_epi32(std::int32_t(Pixel(FMask)));
    // There is no integer branch here: MapRow calls this loop just for ramps below 16384 levels,
    // where single precision is exact.
    const __m512 scale = _mm512_set1_ps(255.0f / float(FLevels)), half = _mm512_set1_ps(0.5f / float(FLevels));
    for (; j + 16 <= count; j += 16) {
        const __m512i c = _mm512_maskz_min_epi32(
            kAll16, _mm512_maskz_max_epi32(kAll16, _mm512_sub_epi32(LoadSixteen(src + j), low), zero), n);
        const __m512i grey =
            _mm512_maskz_cvttps_epi32(kAll16, _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(kAll16, c), scale, half));
        const __m512i pixels = _mm512_xor_si512(_mm512_shuffle_epi8(grey, spread), finish);
        if (stream) _mm512_stream_si512(reinterpret_cast<__m512i*>(out + 4 * std::size_t(j)), pixels);
        else _mm512_storeu_si512(out + 4 * std::size_t(j), pixels);
    }
    MapRowPlain(src + j, out + 4 * std::size_t(j), count - j);
}
#else
template <class T>
void TnaGreyRamp::MapRowAVX2(const T* src, std::uint8_t* out, std::int32_t count, bool) const
{
    MapRowPlain(src, out, count);
}
template <class T>
void TnaGreyRamp::MapRowAVX512(const T* src, std::uint8_t* out, std::int32_t count, bool) const
{
    MapRowPlain(src, out, count);
}
#endif

// The template bodies live in this source file, so a sample type used elsewhere needs its
// instantiation here. The 32-bit one serves resampled rows. A new type also needs its own load
// branch, as the last one reads 32-bit samples.
template void TnaGreyRamp::MapRow(const std::int8_t*, std::uint8_t*, std::int32_t, bool, Isa) const;
template void TnaGreyRamp::MapRow(const std::uint8_t*, std::uint8_t*, std::int32_t, bool, Isa) const;
template void TnaGreyRamp::MapRow(const std::int16_t*, std::uint8_t*, std::int32_t, bool, Isa) const;
template void TnaGreyRamp::MapRow(const std::uint16_t*, std::uint8_t*, std::int32_t, bool, Isa) const;
template void TnaGreyRamp::MapRow(const std::int32_t*, std::uint8_t*, std::int32_t, bool, Isa) const;
