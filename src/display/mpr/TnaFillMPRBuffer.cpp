/*
 * Computes the pixels of an axial, coronal or sagittal plane from a stack of slices, either as a
 * plain cut or as a slab of several samples merged by maximum or mean, evenly or fading with
 * distance. Fill8 and Fill16 first settle whether the samples are signed, then Fill checks the
 * sizes and hands over to the routine of the plane. That routine limits the slab to the volume,
 * collects the source rows and passes them to kernels that sum in 32 bits, or in 64 bits for very
 * deep slabs. The signedness and the scratch buffers are kept in the object between calls, so two
 * fills of one object must not run at the same time.
 */
#include "display/mpr/TnaFillMPRBuffer.h"
#include "platform/CpuClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Copy takes the base sample alone. The uniform modes give every sample of the slab the same
// weight, while the weighted ones keep the base sample whole and let the others fade linearly with
// distance. None stands for a pair of settings that matches no mode, and nothing is drawn for it.
enum class SlabMode { Copy, UniformMaximum, UniformMean, WeightedMaximum, WeightedMean, None };

// A missing algorithm and a depth of 1 or less both become Copy. The fill routines rely on this:
// they read FDepth only when the mode is not Copy, so a null FAlgorithm is not dereferenced there.
SlabMode ModeOf(const TsgMPRSingleAlgorithmContainer* algorithm)
{
    if (algorithm == nullptr || algorithm->FDepth <= 1)
        return SlabMode::Copy;
    const std::uint8_t uniform = algorithm->FUniform;
    const std::uint8_t average = algorithm->FAverage;
    if (uniform == 1 && average == 0)
        return SlabMode::UniformMaximum;
    if (uniform == 1 && average == 1)
        return SlabMode::UniformMean;
    if (uniform == 0 && average == 0)
        return SlabMode::WeightedMaximum;
    if (uniform == 0 && average == 1)
        return SlabMode::WeightedMean;
    return SlabMode::None;
}

// Quotient truncated toward zero. Both operands are far below 2^53, so the
// correctly rounded double quotient never crosses an integer and the
// truncation gives the integer quotient exactly; it vectorizes where an
// integer division does not.
inline std::int64_t Div(std::int64_t x, double divisor)
{
    // The cast cuts toward zero for negative values too, as integer division does: -7 / 2 gives
    // -3, not -4.
    return static_cast<std::int64_t>(static_cast<double>(x) / divisor);
}

// w / d rounded up to the next double (w >= 0, d >= 1). For a sample s of 8 or
// 16 bits and d below 2^20, trunc(s x c) is then exactly trunc(s x w / d):
// the product never falls below an integer quotient it should reach (the
// rounding is toward nearest and the quotient itself is representable), and
// never reaches the next integer (its relative excess, below 2^-51, is far
// smaller than the distance 1 / d).
double UpwardQuotient(std::int32_t w, std::int32_t d)
{
    // The plain quotient may be rounded below the true one. For w = 1 and d = 49 it is, and 49 x c
    // would come out just under 1 and be cut to 0. The fma computes c x d - w with a single
    // rounding, so its sign tells reliably whether c fell short and has to move up one double.
    double c = static_cast<double>(w) / static_cast<double>(d);
    if (std::fma(c, static_cast<double>(d), -static_cast<double>(w)) < 0.0)
        c = std::nextafter(c, std::numeric_limits<double>::infinity());
    return c;
}

// acc[p] += trunc(s[p] x w / d), or acc[p] = max(acc[p], trunc(s[p] x w / d)),
// with c = UpwardQuotient(w, d).
template <typename T>
[[gnu::always_inline]] inline void AddQuotients(std::int32_t* __restrict acc, const T* __restrict s,
                                                std::size_t length, double c)
{
    // Each product is cut to an integer before it is added, so the sum is one of whole quotients:
    // two samples of 3 at weight 1/2 add 1 + 1, not 3. Adding the fractions first would change the
    // pixels.
    for (std::size_t p = 0; p < length; ++p)
        acc[p] += static_cast<std::int32_t>(static_cast<double>(s[p]) * c);
}

template <typename T>
[[gnu::always_inline]] inline void MaxQuotients(std::int32_t* __restrict acc, const T* __restrict s,
                                                std::size_t length, double c)
{
    for (std::size_t p = 0; p < length; ++p)
        acc[p] = std::max(acc[p], static_cast<std::int32_t>(static_cast<double>(s[p]) * c));
}

// One sagittal pixel from the n samples seg[0 .. n-1] of a slice row, seg[n-1]
// the base sample; sample seg[k] (k < n - 1) is weighed by weights[k] (the
// upward quotient of k + 1 and the divisor).
template <typename T>
[[gnu::always_inline]] inline std::int32_t SegmentMax(const T* __restrict seg, std::int32_t n)
{
    // Starts from the base sample, so n must be at least 1. With n = 1 the loop does not run and
    // the base sample is the result.
    T m = seg[n - 1];
    for (std::int32_t k = 0; k < n - 1; ++k)
        m = std::max(m, seg[k]);
    return m;
}

// Plain sum of the segment in 32 bits. It holds up to n = 32768, since 32768 x 65535 = 2147450880
// is still below 2^31, while one more sample of 65535 would pass it. The caller has to keep n
// within that bound.
template <typename T>
[[gnu::always_inline]] inline std::int32_t SegmentSum(const T* __restrict seg, std::int32_t n)
{
    std::int32_t sum = 0;
    for (std::int32_t k = 0; k < n; ++k)
        sum += seg[k];
    return sum;
}

// The base sample counts in full and the others by their rising weights. With n = 4 the weights
// along the segment are 1/4, 2/4, 3/4 and 1, which add up to 5/2, or (n + 1) / 2. That is why the
// mean is later formed as twice this sum over n + 1.
template <typename T>
[[gnu::always_inline]] inline std::int32_t SegmentWeightedSum(const T* __restrict seg, std::int32_t n,
                                                              const double* __restrict weights)
{
    std::int32_t sum = seg[n - 1];
    for (std::int32_t k = 0; k < n - 1; ++k)
        sum += static_cast<std::int32_t>(static_cast<double>(seg[k]) * weights[k]);
    return sum;
}

// Compares the base sample at full weight with the faded others, so a distant sample wins only if
// it still leads after fading: with n = 4, 200 at weight 1/4 counts as 50 and loses to a base of
// 60.
template <typename T>
[[gnu::always_inline]] inline std::int32_t SegmentWeightedMax(const T* __restrict seg, std::int32_t n,
                                                              const double* __restrict weights)
{
    std::int32_t m = seg[n - 1];
    for (std::int32_t k = 0; k < n - 1; ++k)
        m = std::max(m, static_cast<std::int32_t>(static_cast<double>(seg[k]) * weights[k]));
    return m;
}

// The kernels, built for the baseline processor and for AVX2, chosen at load
// time.
#define TNA_MPR_KERNELS(SUFFIX, T)                                                                                \
    ORVENIX_AVX2_CLONES void AddQuotients##SUFFIX(std::int32_t* acc, const T* s, std::size_t length, double c)    \
    {                                                                                                             \
        AddQuotients(acc, s, length, c);                                                                          \
    }                                                                                                             \
    ORVENIX_AVX2_CLONES void MaxQuotients##SUFFIX(std::int32_t* acc, const T* s, std::size_t length, double c)    \
    {                                                                                                             \
        MaxQuotients(acc, s, length, c);                                                                          \
    }                                                                                                             \
    /* Uniform slabs: out = max(out, s); acc = s; acc += s; out = trunc(acc / n). */                              \
    ORVENIX_AVX2_CLONES void MaxInto##SUFFIX(T* __restrict out, const T* __restrict s, std::size_t length)        \
    {                                                                                                             \
        for (std::size_t p = 0; p < length; ++p)                                                                  \
            out[p] = std::max(out[p], s[p]);                                                                      \
    }                                                                                                             \
    /* Four rows at a time: the output row is read and written once for four. */                                \
    ORVENIX_AVX2_CLONES void MaxInto4##SUFFIX(T* __restrict out, const T* __restrict a, const T* __restrict b,    \
                                              const T* __restrict c, const T* __restrict d, std::size_t length)   \
    {                                                                                                             \
        for (std::size_t p = 0; p < length; ++p)                                                                  \
            out[p] = std::max(std::max(out[p], a[p]), std::max(std::max(b[p], c[p]), d[p]));                     \
    }                                                                                                             \
    ORVENIX_AVX2_CLONES void AddInto4##SUFFIX(std::int32_t* __restrict acc, const T* __restrict a,                \
                                              const T* __restrict b, const T* __restrict c, const T* __restrict d, \
                                              std::size_t length)                                                 \
    {                                                                                                             \
        for (std::size_t p = 0; p < length; ++p)                                                                  \
            acc[p] += (std::int32_t(a[p]) + std::int32_t(b[p])) + (std::int32_t(c[p]) + std::int32_t(d[p]));     \
    }                                                                                                             \
    ORVENIX_AVX2_CLONES void Widen##SUFFIX(std::int32_t* __restrict acc, const T* __restrict s, std::size_t length) \
    {                                                                                                             \
        for (std::size_t p = 0; p < length; ++p)                                                                  \
            acc[p] = s[p];                                                                                        \
    }                                                                                                             \
    ORVENIX_AVX2_CLONES void AddInto##SUFFIX(std::int32_t* __restrict acc, const T* __restrict s,                 \
                                             std::size_t length)                                                  \
    {                                                                                                             \
        for (std::size_t p = 0; p < length; ++p)                                                                  \
            acc[p] += s[p];                                                                                       \
    }                                                                                                             \
    ORVENIX_AVX2_CLONES void Quotients##SUFFIX(T* __restrict out, const std::int32_t* __restrict acc,             \
                                               std::size_t length, double n)                                      \
    {                                                                                                             \
        for (std::size_t p = 0; p < length; ++p)                                                                  \
            out[p] = static_cast<T>(static_cast<std::int32_t>(static_cast<double>(acc[p]) / n));                 \
    }                                                                                                             \
    /* Sagittal rows: out[t] from the segment of `n` samples ending at column c0  */                              \
    /* of slice row rows - 1 - t; mode 0 maximum, 1 mean, 2 weighted maximum,   */                                \
    /* 3 weighted mean.                                                          */                               \
    ORVENIX_AVX2_CLONES void SagittalRows##SUFFIX(                                                                \
        const T* slice, std::size_t columns, std::int32_t rows, std::int32_t c0, std::int32_t n, int mode,        \
        const double* weights, T* out)                                                                            \
    {                                                                                                             \
        for (std::int32_t t = 0; t < rows; ++t) {                                                                 \
            const T* seg = slice + static_cast<std::size_t>(rows - 1 - t) * columns + (c0 - n + 1);               \
            std::int32_t v = 0;                                                                                   \
            switch (mode) {                                                                                       \
            case 0: v = SegmentMax(seg, n); break;                                                                \
            case 1: v = static_cast<std::int32_t>(static_cast<double>(SegmentSum(seg, n)) / n); break;            \
            case 2: v = SegmentWeightedMax(seg, n, weights); break;                                               \
            default:                                                                                              \
                v = static_cast<std::int32_t>(2.0 * SegmentWeightedSum(seg, n, weights) / (n + 1));               \
                break;                                                                                            \
            }                                                                                                     \
            out[t] = static_cast<T>(v);                                                                           \
        }                                                                                                         \
    }
// Each sample type gets its own set of plainly named kernels, because the suffix makes the names
// distinct. The dispatch macro further down wraps them in overloads that share one name, so the
// templates can call a kernel by the type of the pointer alone. The helper templates above are
// forced inline so that their loops are compiled within each processor's build of a kernel.
TNA_MPR_KERNELS(U8, std::uint8_t)
TNA_MPR_KERNELS(S8, std::int8_t)
TNA_MPR_KERNELS(U16, std::uint16_t)
TNA_MPR_KERNELS(S16, std::int16_t)
#undef TNA_MPR_KERNELS

#define TNA_MPR_DISPATCH(SUFFIX, T)                                                                               \
    inline void AddQuotientsOf(std::int32_t* a, const T* s, std::size_t l, double c)                            \
    {                                                                                                            \
        AddQuotients##SUFFIX(a, s, l, c);                                                                        \
    }                                                                                                            \
    inline void MaxQuotientsOf(std::int32_t* a, const T* s, std::size_t l, double c)                            \
    {                                                                                                            \
        MaxQuotients##SUFFIX(a, s, l, c);                                                                        \
    }                                                                                                            \
    inline void MaxIntoOf(T* out, const T* s, std::size_t l) { MaxInto##SUFFIX(out, s, l); }                     \
    inline void MaxInto4Of(T* out, const T* const* s, std::size_t l)                                            \
    {                                                                                                            \
        MaxInto4##SUFFIX(out, s[0], s[1], s[2], s[3], l);                                                        \
    }                                                                                                            \
    inline void AddInto4Of(std::int32_t* a, const T* const* s, std::size_t l)                                   \
    {                                                                                                            \
        AddInto4##SUFFIX(a, s[0], s[1], s[2], s[3], l);                                                          \
    }                                                                                                            \
    inline void WidenOf(std::int32_t* a, const T* s, std::size_t l) { Widen##SUFFIX(a, s, l); }                  \
    inline void AddIntoOf(std::int32_t* a, const T* s, std::size_t l) { AddInto##SUFFIX(a, s, l); }              \
    inline void QuotientsOf(T* out, const std::int32_t* a, std::size_t l, double n)                             \
    {                                                                                                            \
        Quotients##SUFFIX(out, a, l, n);                                                                         \
    }                                                                                                            \
    inline void SagittalRowsOf(const T* s, std::size_t columns, std::int32_t rows, std::int32_t c0,             \
                               std::int32_t n, int mode, const double* weights, T* out)                          \
    {                                                                                                            \
        SagittalRows##SUFFIX(s, columns, rows, c0, n, mode, weights, out);                                       \
    }
TNA_MPR_DISPATCH(U8, std::uint8_t)
TNA_MPR_DISPATCH(S8, std::int8_t)
TNA_MPR_DISPATCH(U16, std::uint16_t)
TNA_MPR_DISPATCH(S16, std::int16_t)
#undef TNA_MPR_DISPATCH

// Reduces n rows of `length` samples (src[0] the base sample) into `out`.
// `d` is the divisor of the faded maximum.
template <typename T, typename Acc>
void ReduceRows(const T* const* src, std::int32_t n, std::size_t length, T* out, SlabMode mode,
                std::int32_t d, Acc* acc)
{
    // src must hold n row pointers of `length` samples each, ordered by distance from the base
    // row, and `out` must not overlap them. The accumulator is touched only by the mean modes and
    // the weighted maximum, so for Copy and the uniform maximum it may be empty.
    switch (mode) {
    case SlabMode::Copy:
        std::memcpy(out, src[0], length * sizeof(T));
        return;
    case SlabMode::UniformMaximum:
    {
        // The output row itself holds the running maximum, so no wider accumulator is needed. The
        // base row is already in it, and the loops go on from row 1.
        std::memcpy(out, src[0], length * sizeof(T));
        std::int32_t i = 1;
        // Rows lying one after another (a coronal slab) are read in their
        // order, one stream; rows of separate slices four at a time.
        const bool adjacent = src[1] == src[0] + length;
        // With n = 8 separate rows, one pass takes rows 1 to 4 and the loop after it takes 5, 6
        // and 7 singly. Adjacent rows skip this loop and all go through the single-row kernel.
        for (; !adjacent && i + 4 <= n; i += 4)
            MaxInto4Of(out, src + i, length);
        for (; i < n; ++i)
            MaxIntoOf(out, src[i], length);
        return;
    }
    case SlabMode::UniformMean: {
        // The vector kernels exist for 32-bit sums only. With a 64-bit accumulator this block is
        // left out at compile time and the plain loops below do the same arithmetic.
        if constexpr (std::is_same_v<Acc, std::int32_t>) {
            WidenOf(acc, src[0], length);
            std::int32_t i = 1;
            for (; i + 4 <= n; i += 4)
                AddInto4Of(acc, src + i, length);
            for (; i < n; ++i)
                AddIntoOf(acc, src[i], length);
            QuotientsOf(out, acc, length, n);
            return;
        }
        const T* s0 = src[0];
        for (std::size_t p = 0; p < length; ++p)
            acc[p] = s0[p];
        for (std::int32_t i = 1; i < n; ++i) {
            const T* s = src[i];
            for (std::size_t p = 0; p < length; ++p)
                acc[p] += s[p];
        }
        const double dn = n;
        // The mean is cut toward zero, not rounded: a sum of 11 over 4 rows gives 2, and -11 gives
        // -2.
        for (std::size_t p = 0; p < length; ++p)
            out[p] = static_cast<T>(Div(acc[p], dn));
        return;
    }
    // Row i is weighed by (n - i) / n, and each quotient is cut before it is added. For n = 3 and
    // samples 100, 80 and 60 the sum is 100 + 53 + 20 = 173. The weights 1, 2/3 and 1/3 add up to
    // 2, that is (n + 1) / 2, so the pixel is 2 x 173 / 4 = 86.5, cut to 86.
    case SlabMode::WeightedMean: {
        const T* s0 = src[0];
        for (std::size_t p = 0; p < length; ++p)
            acc[p] = s0[p];
        const double dn = n;
        for (std::int32_t i = 1; i < n; ++i) {
            const T* s = src[i];
            const Acc w = n - i;
            // The weight is the same along the whole row, so the 32-bit path prepares one factor
            // and multiplies by it. The 64-bit path divides sample by sample, and both give the
            // same whole quotients.
            if constexpr (std::is_same_v<Acc, std::int32_t>) {
                AddQuotientsOf(acc, s, length, UpwardQuotient(w, n));
            } else {
                for (std::size_t p = 0; p < length; ++p)
                    acc[p] += static_cast<Acc>(Div(static_cast<Acc>(s[p]) * w, dn));
            }
        }
        const double dn1 = n + 1;
        // The doubling needs 64 bits. 32768 rows of 65535 sum to exactly 2^30 here, and twice that
        // is 2^31, one more than a 32-bit integer holds.
        for (std::size_t p = 0; p < length; ++p)
            out[p] = static_cast<T>(Div(2 * static_cast<std::int64_t>(acc[p]), dn1));
        return;
    }
    // The weight of row i is (n - i) / d, and the caller chooses d, which must be at least 1 and
    // no less than n - 1. For n = 4, a d of 3 gives the rows 1, 1, 2/3 and 1/3, while a d of 4
    // gives 1, 3/4, 2/4 and 1/4.
    case SlabMode::WeightedMaximum: {
        const T* s0 = src[0];
        for (std::size_t p = 0; p < length; ++p)
            acc[p] = s0[p];
        const double dd = d;
        for (std::int32_t i = 1; i < n; ++i) {
            const T* s = src[i];
            const Acc w = n - i;
            if constexpr (std::is_same_v<Acc, std::int32_t>) {
                MaxQuotientsOf(acc, s, length, UpwardQuotient(w, d));
            } else {
                for (std::size_t p = 0; p < length; ++p)
                    acc[p] = std::max(acc[p], static_cast<Acc>(Div(static_cast<Acc>(s[p]) * w, dd)));
            }
        }
        // Narrowing loses nothing: no weight is above 1, so the maximum stays within the range of
        // the sample type.
        for (std::size_t p = 0; p < length; ++p)
            out[p] = static_cast<T>(acc[p]);
        return;
    }
    case SlabMode::None:
        return;
    }
}

// One pixel from n samples read backward from `last` (last[0], last[-1], ...).
template <typename T>
T ReduceBackward(const T* last, std::int32_t n, SlabMode mode, std::int32_t d)
{
    // Merges in 64 bits, so the depth is not bound by the 32-bit limit of the kernels. The samples
    // before `last` are read at negative offsets, which means the caller must make sure that n - 1
    // of them lie in the same slice row.
    std::int64_t value = last[0];
    switch (mode) {
    case SlabMode::Copy:
    case SlabMode::None:
        break;
    case SlabMode::UniformMaximum:
        for (std::int32_t i = 1; i < n; ++i)
            value = std::max<std::int64_t>(value, last[-i]);
        break;
    case SlabMode::UniformMean:
        for (std::int32_t i = 1; i < n; ++i)
            value += last[-i];
        value = Div(value, n);
        break;
    case SlabMode::WeightedMean:
        // The same formula as the weighted mean of rows: the sample i steps before the base is
        // weighed by (n - i) / n and cut, and the doubled sum is then divided by n + 1.
        for (std::int32_t i = 1; i < n; ++i)
            value += Div(static_cast<std::int64_t>(last[-i]) * (n - i), n);
        value = Div(2 * value, n + 1);
        break;
    case SlabMode::WeightedMaximum:
        for (std::int32_t i = 1; i < n; ++i)
            value = std::max(value, Div(static_cast<std::int64_t>(last[-i]) * (n - i), d));
        break;
    }
    return static_cast<T>(value);
}

// Gives the samples of a slice, or null when they cannot be used: no buffer source, an index
// outside the list, or samples of the other signedness. A slice whose kind is still unknown also
// yields null, because an empty optional differs from both true and false. The width of the
// samples is not checked, so T has to match the stored one. Callers put zeros in place of a null
// slice.
template <typename T>
const T* SliceAt(const TnaFillMPRBuffer::TnaSliceSet& slices, std::int32_t index)
{
    if (!slices.MainBuffer || index < 0 || index >= slices.Count)
        return nullptr;
    // Samples of the other kind than the fill reads are no samples of it.
    if (slices.SignedSamples && slices.SignedSamples(index) != std::is_signed_v<T>)
        return nullptr;
    return reinterpret_cast<const T*>(slices.MainBuffer(index));
}

} // namespace

TnaFillMPRBuffer::TnaFillMPRBuffer(const TnaSliceSet& slices, std::int32_t plane)
    : FSlices(slices), FPlane(plane), FReadSigned(slices.Signed)
{
}

// The first slice that knows its kind decides for the whole stack, and the declared Signed value
// counts only when none does. Slices that disagree or do not know are then turned away by SliceAt:
// with unknown, signed, unsigned the answer is signed, and only the middle slice supplies samples.
bool TnaFillMPRBuffer::SlicesSigned() const
{
    if (FSlices.SignedSamples)
        for (std::int32_t k = 0; k < FSlices.Count; ++k)
            if (const std::optional<bool> kind = FSlices.SignedSamples(k))
                return *kind;
    return FSlices.Signed;
}

std::int32_t TnaFillMPRBuffer::PlaneRows(std::int32_t windowSlices) const
{
    return FPlane == Axial ? FSlices.Rows : windowSlices;
}

// A sagittal row is a slice column laid flat, so its width is the number of slice rows. Slices of
// 400 columns and 512 rows with a window of 30 give planes of 400 x 512 axial, 400 x 30 coronal
// and 512 x 30 sagittal, columns first.
std::int32_t TnaFillMPRBuffer::PlaneColumns() const
{
    return FPlane == Sagittal ? FSlices.Rows : FSlices.Columns;
}

// Keeps the whole window inside the list where it fits. With 100 slices and a window of 30 the
// first slice may be 0 to 70, so 90 becomes 70. A window longer than the list starts at 0, and a
// negative one counts as empty.
std::int32_t TnaFillMPRBuffer::ClampFirstSlice(std::int32_t firstSlice, std::int32_t windowSlices,
                                               std::int32_t count)
{
    const std::int32_t highest = std::max(0, count - std::max(0, windowSlices));
    return std::clamp(firstSlice, 0, highest);
}

// The kind is asked again at every fill, since slices may learn it between two calls. The plane's
// memory stays the same and is only viewed as signed, which changes how samples compare and add.
// `capacity` counts samples.
void TnaFillMPRBuffer::Fill8(std::uint8_t* plane, std::size_t capacity, std::int32_t index,
                             std::int32_t firstSlice, std::int32_t windowSlices)
{
    FReadSigned = SlicesSigned();
    if (FReadSigned)
        Fill(reinterpret_cast<std::int8_t*>(plane), capacity, index, firstSlice, windowSlices);
    else
        Fill(plane, capacity, index, firstSlice, windowSlices);
}

// Works like Fill8 with 16-bit samples. `capacity` is again a number of samples, not of bytes.
void TnaFillMPRBuffer::Fill16(std::uint16_t* plane, std::size_t capacity, std::int32_t index,
                              std::int32_t firstSlice, std::int32_t windowSlices)
{
    FReadSigned = SlicesSigned();
    if (FReadSigned)
        Fill(reinterpret_cast<std::int16_t*>(plane), capacity, index, firstSlice, windowSlices);
    else
        Fill(plane, capacity, index, firstSlice, windowSlices);
}

template <typename T>
void TnaFillMPRBuffer::Fill(T* plane, std::size_t capacity, std::int32_t index, std::int32_t firstSlice,
                            std::int32_t windowSlices)
{
    // The routines below clamp their index to 0 .. count - 1 and divide by the row length, so an
    // empty stack or slice must be turned away here. The plane is then left as it was.
    if (plane == nullptr || FSlices.Count <= 0 || FSlices.Rows <= 0 || FSlices.Columns <= 0)
        return;
    // Settings that match no mode also leave the plane untouched, and the routines below need not
    // handle None.
    if (ModeOf(FAlgorithm) == SlabMode::None)
        return;
    const std::size_t rowLength = static_cast<std::size_t>(PlaneColumns());
    if (FPlane == Axial) {
        // The axial plane is drawn whole or not at all, while the other two planes are shortened
        // to the rows that fit.
        if (static_cast<std::size_t>(FSlices.Rows) * rowLength <= capacity)
            FillAxial(plane, index);
        return;
    }
    if (FPlane != Coronal && FPlane != Sagittal)
        return;
    // Only whole rows that fit the plane's capacity, and only slices of the list.
    std::int32_t rows = std::clamp(windowSlices, 0, FSlices.Count);
    // With room for 1000 samples and rows of 400, two rows are filled. The first slice is clamped
    // afterwards with this reduced count, so first + rows does not pass the end of the list.
    rows = static_cast<std::int32_t>(std::min<std::size_t>(rows, capacity / rowLength));
    const std::int32_t first = ClampFirstSlice(firstSlice, rows, FSlices.Count);
    if (FPlane == Coronal)
        FillCoronal(plane, index, first, rows);
    else
        FillSagittal(plane, index, first, rows);
}

// Merges whole slices at once: each source "row" is a complete slice of Rows x Columns samples.
// The slab runs from the slice at `index` toward higher indices and is cut short at the end of the
// list, so for 10 slices, index 8 and depth 5 only two slices are merged.
template <typename T>
void TnaFillMPRBuffer::FillAxial(T* plane, std::int32_t index)
{
    const std::int32_t k0 = std::clamp(index, 0, FSlices.Count - 1);
    const SlabMode mode = ModeOf(FAlgorithm);
    const std::int32_t depth = mode == SlabMode::Copy ? 1 : FAlgorithm->FDepth;
    // The sum is formed in 64 bits because a very large depth added to k0 could pass the 32-bit
    // range before the minimum cuts it down.
    const std::int32_t n = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(k0) + depth, FSlices.Count) - k0);
    const std::size_t length = static_cast<std::size_t>(FSlices.Rows) * FSlices.Columns;

    std::vector<const T*> sources(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const T* s = SliceAt<T>(FSlices, k0 + i);
        // A slice that cannot be read takes part as zeros and still counts in the divisor of a
        // mean. All slices have the same length, so the zero buffer grows at most once in a call,
        // and pointers to it already stored in `sources` stay valid.
        if (s == nullptr) {
            if (FZeros.size() < length * sizeof(T))
                FZeros.assign(length * sizeof(T), 0);
            s = reinterpret_cast<const T*>(FZeros.data());
        }
        sources[static_cast<std::size_t>(i)] = s;
    }
    // The axial faded maximum divides by n - 1, so the slice next to the base keeps full weight.
    // The other two planes divide by n. For n = 1 the divisor would be 0, but the mode is then
    // Copy and does not use it.
    const std::int32_t d = n - 1;
    const SlabMode used = n == 1 ? SlabMode::Copy : mode;
    // Beyond 32768 slices a 32-bit sum of 16-bit samples could overflow, so the sums move to a
    // local 64-bit row.
    if (n > 32768) {
        std::vector<std::int64_t> wide(length);
        ReduceRows(sources.data(), n, length, plane, used, d, wide.data());
        return;
    }
    // The shared accumulator only grows and is reused by later fills. Its old contents do no harm,
    // since each mode that uses it first overwrites it with the base row.
    if (used != SlabMode::Copy && used != SlabMode::UniformMaximum && FAccumulator.size() < length)
        FAccumulator.resize(length);
    ReduceRows(sources.data(), n, length, plane, used, d, FAccumulator.data());
}

// Plane row j comes from slice firstSlice + j alone, so the slab lies within one slice and runs
// from row `index` toward higher rows. It is cut at the last row: with 512 rows, index 510 and
// depth 5, two rows are merged.
template <typename T>
void TnaFillMPRBuffer::FillCoronal(T* plane, std::int32_t index, std::int32_t firstSlice, std::int32_t rows)
{
    const std::int32_t r0 = std::clamp(index, 0, FSlices.Rows - 1);
    const SlabMode mode = ModeOf(FAlgorithm);
    const std::int32_t depth = mode == SlabMode::Copy ? 1 : FAlgorithm->FDepth;
    const std::int32_t n = static_cast<std::int32_t>(
        std::min<std::int64_t>(FSlices.Rows, static_cast<std::int64_t>(r0) + depth) - r0);
    const std::size_t length = static_cast<std::size_t>(FSlices.Columns);
    const SlabMode used = n == 1 ? SlabMode::Copy : mode;
    if (used != SlabMode::Copy && used != SlabMode::UniformMaximum && FAccumulator.size() < length)
        FAccumulator.resize(length);

    std::vector<const T*> sources(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < rows; ++j) {
        T* out = plane + static_cast<std::size_t>(j) * length;
        const T* slice = SliceAt<T>(FSlices, firstSlice + j);
        // Since no other slice contributes to this row, an unreadable slice simply gives a row of
        // zeros. Skipping it would leave old pixels in the plane.
        if (slice == nullptr) {
            std::fill(out, out + length, T(0));
            continue;
        }
        // These rows lie directly one after another in the slice, which is the case ReduceRows
        // recognizes as adjacent. The pointer list is refilled for each slice.
        for (std::int32_t i = 0; i < n; ++i)
            sources[static_cast<std::size_t>(i)] = slice + static_cast<std::size_t>(r0 + i) * length;
        if (n > 32768) {
            std::vector<std::int64_t> wide(length);
            ReduceRows(sources.data(), n, length, out, used, n, wide.data());
        } else {
            ReduceRows(sources.data(), n, length, out, used, n, FAccumulator.data());
        }
    }
}

// Plane row j holds one column of slice firstSlice + j, with the slice's last row first. Unlike
// the other planes, the slab runs from the column at `index` toward lower columns and ends at
// column 0: index 2 with depth 5 merges columns 0 to 2.
template <typename T>
void TnaFillMPRBuffer::FillSagittal(T* plane, std::int32_t index, std::int32_t firstSlice, std::int32_t rows)
{
    const std::int32_t c0 = std::clamp(index, 0, FSlices.Columns - 1);
    const SlabMode mode = ModeOf(FAlgorithm);
    const std::int32_t depth = mode == SlabMode::Copy ? 1 : FAlgorithm->FDepth;
    const std::int32_t n = std::min(depth, c0 + 1);
    const SlabMode used = n == 1 ? SlabMode::Copy : mode;
    const std::int32_t sliceRows = FSlices.Rows;
    const std::size_t sliceColumns = static_cast<std::size_t>(FSlices.Columns);
    const std::size_t length = static_cast<std::size_t>(sliceRows);
    // Sums of a row's n samples fit 32 bits up to 32768 samples: the 32-bit
    // kernels serve.
    const bool fast = used != SlabMode::Copy && used != SlabMode::None && n <= 32768;
    // The weights depend only on n, so they are worked out once for all slices. Entry k holds (k +
    // 1) / n, for n = 4 that is 1/4, 2/4 and 3/4. The last entry stays unused because the base
    // sample counts in full.
    std::vector<double> weights;
    if (fast && (used == SlabMode::WeightedMaximum || used == SlabMode::WeightedMean)) {
        weights.resize(static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k + 1 < n; ++k)
            weights[static_cast<std::size_t>(k)] = UpwardQuotient(k + 1, n);
    }
    // These numbers must match the cases of the SagittalRows kernel. Copy also ends up as 3 here,
    // but it does not reach the kernel because `fast` is false for it.
    const int kernelMode = used == SlabMode::UniformMaximum ? 0
        : used == SlabMode::UniformMean                    ? 1
        : used == SlabMode::WeightedMaximum                ? 2
                                                           : 3;

    for (std::int32_t j = 0; j < rows; ++j) {
        T* out = plane + static_cast<std::size_t>(j) * length;
        const T* slice = SliceAt<T>(FSlices, firstSlice + j);
        if (slice == nullptr) {
            std::fill(out, out + length, T(0));
            continue;
        }
        if (fast) {
            // For the uniform modes the weight list is empty, and the kernel does not read it in
            // modes 0 and 1.
            SagittalRowsOf(slice, sliceColumns, sliceRows, c0, n, kernelMode, weights.data(), out);
            continue;
        }
        if (used == SlabMode::Copy) {
            // One sample per slice row: several rows in flight at once.
            const T* base = slice + static_cast<std::size_t>(sliceRows - 1) * sliceColumns + c0;
            std::int32_t t = 0;
            for (; t + 4 <= sliceRows; t += 4) {
                // The walk goes upward from the slice's last row, so the offsets are negative and
                // are formed in ptrdiff_t, as an unsigned product would wrap when negated. With
                // 512 rows, t = 0 reads row 511 and t = 3 reads row 508.
                const T a = base[-static_cast<std::ptrdiff_t>(t) * static_cast<std::ptrdiff_t>(sliceColumns)];
                const T b = base[-static_cast<std::ptrdiff_t>(t + 1) * static_cast<std::ptrdiff_t>(sliceColumns)];
                const T c = base[-static_cast<std::ptrdiff_t>(t + 2) * static_cast<std::ptrdiff_t>(sliceColumns)];
                const T e = base[-static_cast<std::ptrdiff_t>(t + 3) * static_cast<std::ptrdiff_t>(sliceColumns)];
                out[t] = a;
                out[t + 1] = b;
                out[t + 2] = c;
                out[t + 3] = e;
            }
            // Takes the up to three rows left over when the number of slice rows is not a multiple
            // of four.
            for (; t < sliceRows; ++t)
                out[t] = base[-static_cast<std::ptrdiff_t>(t) * static_cast<std::ptrdiff_t>(sliceColumns)];
            continue;
        }
        // Only slabs of more than 32768 samples get here, as the kernels and the copy above have
        // handled the rest. The 64-bit reduction is slower but has room for their sums, and it
        // divides by n just as the kernel's weights do.
        for (std::int32_t t = 0; t < sliceRows; ++t) {
            const T* last = slice + static_cast<std::size_t>(sliceRows - 1 - t) * sliceColumns + c0;
            out[t] = ReduceBackward(last, n, used, n);
        }
    }
}
