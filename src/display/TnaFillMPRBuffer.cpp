#include "display/TnaFillMPRBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

enum class SlabMode { Copy, UniformMaximum, UniformMean, WeightedMaximum, WeightedMean, None };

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
    return static_cast<std::int64_t>(static_cast<double>(x) / divisor);
}

// The same for |x| < 2^24 and divisor < 2^24: the single-precision quotient is
// exact then too, and twice as many lanes fit a vector.
inline std::int32_t DivSmall(std::int32_t x, float divisor)
{
    return static_cast<std::int32_t>(static_cast<float>(x) / divisor);
}

// Whether every product of a sample and a weight up to `n` stays below 2^24.
template <typename T>
bool ProductsSmall(std::int32_t n)
{
    const std::int64_t largest = std::max<std::int64_t>(std::numeric_limits<T>::max(),
                                                        -static_cast<std::int64_t>(std::numeric_limits<T>::min()));
    return largest * n < (std::int64_t(1) << 24);
}

// Reduces n rows of `length` samples (src[0] the base sample) into `out`.
// `d` is the divisor of the faded maximum.
template <typename T, typename Acc>
void ReduceRows(const T* const* src, std::int32_t n, std::size_t length, T* out, SlabMode mode,
                std::int32_t d, Acc* acc)
{
    switch (mode) {
    case SlabMode::Copy:
        std::memcpy(out, src[0], length * sizeof(T));
        return;
    case SlabMode::UniformMaximum:
        std::memcpy(out, src[0], length * sizeof(T));
        for (std::int32_t i = 1; i < n; ++i) {
            const T* s = src[i];
            for (std::size_t p = 0; p < length; ++p)
                out[p] = std::max(out[p], s[p]);
        }
        return;
    case SlabMode::UniformMean: {
        const T* s0 = src[0];
        for (std::size_t p = 0; p < length; ++p)
            acc[p] = s0[p];
        for (std::int32_t i = 1; i < n; ++i) {
            const T* s = src[i];
            for (std::size_t p = 0; p < length; ++p)
                acc[p] += s[p];
        }
        const double dn = n;
        for (std::size_t p = 0; p < length; ++p)
            out[p] = static_cast<T>(Div(acc[p], dn));
        return;
    }
    case SlabMode::WeightedMean: {
        const T* s0 = src[0];
        for (std::size_t p = 0; p < length; ++p)
            acc[p] = s0[p];
        const double dn = n;
        const bool small = ProductsSmall<T>(n);
        for (std::int32_t i = 1; i < n; ++i) {
            const T* s = src[i];
            const Acc w = n - i;
            if (small) {
                const float fn = static_cast<float>(n);
                const std::int32_t w32 = static_cast<std::int32_t>(w);
                for (std::size_t p = 0; p < length; ++p)
                    acc[p] += DivSmall(static_cast<std::int32_t>(s[p]) * w32, fn);
            } else {
                for (std::size_t p = 0; p < length; ++p)
                    acc[p] += static_cast<Acc>(Div(static_cast<Acc>(s[p]) * w, dn));
            }
        }
        const double dn1 = n + 1;
        for (std::size_t p = 0; p < length; ++p)
            out[p] = static_cast<T>(Div(2 * static_cast<std::int64_t>(acc[p]), dn1));
        return;
    }
    case SlabMode::WeightedMaximum: {
        const T* s0 = src[0];
        for (std::size_t p = 0; p < length; ++p)
            acc[p] = s0[p];
        const double dd = d;
        const bool small = ProductsSmall<T>(n);
        for (std::int32_t i = 1; i < n; ++i) {
            const T* s = src[i];
            const Acc w = n - i;
            if (small) {
                const float fd = static_cast<float>(d);
                const std::int32_t w32 = static_cast<std::int32_t>(w);
                for (std::size_t p = 0; p < length; ++p)
                    acc[p] = std::max(acc[p], static_cast<Acc>(DivSmall(static_cast<std::int32_t>(s[p]) * w32, fd)));
            } else {
                for (std::size_t p = 0; p < length; ++p)
                    acc[p] = std::max(acc[p], static_cast<Acc>(Div(static_cast<Acc>(s[p]) * w, dd)));
            }
        }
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

template <typename T>
const T* SliceAt(const TnaFillMPRBuffer::TnaSliceSet& slices, std::int32_t index)
{
    if (!slices.MainBuffer || index < 0 || index >= slices.Count)
        return nullptr;
    return reinterpret_cast<const T*>(slices.MainBuffer(index));
}

} // namespace

TnaFillMPRBuffer::TnaFillMPRBuffer(const TnaSliceSet& slices, std::int32_t plane)
    : FSlices(slices), FPlane(plane)
{
}

std::int32_t TnaFillMPRBuffer::PlaneRows(std::int32_t windowSlices) const
{
    return FPlane == Axial ? FSlices.Rows : windowSlices;
}

std::int32_t TnaFillMPRBuffer::PlaneColumns() const
{
    return FPlane == Sagittal ? FSlices.Rows : FSlices.Columns;
}

std::int32_t TnaFillMPRBuffer::ClampFirstSlice(std::int32_t firstSlice, std::int32_t windowSlices,
                                               std::int32_t count)
{
    const std::int32_t highest = std::max(0, count - std::max(0, windowSlices));
    return std::clamp(firstSlice, 0, highest);
}

void TnaFillMPRBuffer::Fill8(std::uint8_t* plane, std::size_t capacity, std::int32_t index,
                             std::int32_t firstSlice, std::int32_t windowSlices)
{
    if (FSlices.Signed)
        Fill(reinterpret_cast<std::int8_t*>(plane), capacity, index, firstSlice, windowSlices);
    else
        Fill(plane, capacity, index, firstSlice, windowSlices);
}

void TnaFillMPRBuffer::Fill16(std::uint16_t* plane, std::size_t capacity, std::int32_t index,
                              std::int32_t firstSlice, std::int32_t windowSlices)
{
    if (FSlices.Signed)
        Fill(reinterpret_cast<std::int16_t*>(plane), capacity, index, firstSlice, windowSlices);
    else
        Fill(plane, capacity, index, firstSlice, windowSlices);
}

template <typename T>
void TnaFillMPRBuffer::Fill(T* plane, std::size_t capacity, std::int32_t index, std::int32_t firstSlice,
                            std::int32_t windowSlices)
{
    if (plane == nullptr || FSlices.Count <= 0 || FSlices.Rows <= 0 || FSlices.Columns <= 0)
        return;
    if (ModeOf(FAlgorithm) == SlabMode::None)
        return;
    const std::size_t rowLength = static_cast<std::size_t>(PlaneColumns());
    if (FPlane == Axial) {
        if (static_cast<std::size_t>(FSlices.Rows) * rowLength <= capacity)
            FillAxial(plane, index);
        return;
    }
    if (FPlane != Coronal && FPlane != Sagittal)
        return;
    // Only whole rows that fit the plane's capacity, and only slices of the list.
    std::int32_t rows = std::clamp(windowSlices, 0, FSlices.Count);
    rows = static_cast<std::int32_t>(std::min<std::size_t>(rows, capacity / rowLength));
    const std::int32_t first = ClampFirstSlice(firstSlice, rows, FSlices.Count);
    if (FPlane == Coronal)
        FillCoronal(plane, index, first, rows);
    else
        FillSagittal(plane, index, first, rows);
}

template <typename T>
void TnaFillMPRBuffer::FillAxial(T* plane, std::int32_t index)
{
    const std::int32_t k0 = std::clamp(index, 0, FSlices.Count - 1);
    const SlabMode mode = ModeOf(FAlgorithm);
    const std::int32_t depth = mode == SlabMode::Copy ? 1 : FAlgorithm->FDepth;
    const std::int32_t n = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(k0) + depth, FSlices.Count) - k0);
    const std::size_t length = static_cast<std::size_t>(FSlices.Rows) * FSlices.Columns;

    std::vector<const T*> sources(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const T* s = SliceAt<T>(FSlices, k0 + i);
        if (s == nullptr) {
            if (FZeros.size() < length * sizeof(T))
                FZeros.assign(length * sizeof(T), 0);
            s = reinterpret_cast<const T*>(FZeros.data());
        }
        sources[static_cast<std::size_t>(i)] = s;
    }
    const std::int32_t d = n - 1;
    const SlabMode used = n == 1 ? SlabMode::Copy : mode;
    if (n > 32768) {
        std::vector<std::int64_t> wide(length);
        ReduceRows(sources.data(), n, length, plane, used, d, wide.data());
        return;
    }
    if (used != SlabMode::Copy && used != SlabMode::UniformMaximum && FAccumulator.size() < length)
        FAccumulator.resize(length);
    ReduceRows(sources.data(), n, length, plane, used, d, FAccumulator.data());
}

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
        if (slice == nullptr) {
            std::fill(out, out + length, T(0));
            continue;
        }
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

    for (std::int32_t j = 0; j < rows; ++j) {
        T* out = plane + static_cast<std::size_t>(j) * length;
        const T* slice = SliceAt<T>(FSlices, firstSlice + j);
        if (slice == nullptr) {
            std::fill(out, out + length, T(0));
            continue;
        }
        for (std::int32_t t = 0; t < sliceRows; ++t) {
            const T* last = slice + static_cast<std::size_t>(sliceRows - 1 - t) * sliceColumns + c0;
            out[t] = used == SlabMode::Copy ? *last : ReduceBackward(last, n, used, n);
        }
    }
}
