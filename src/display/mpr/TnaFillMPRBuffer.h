#pragma once
// Computes a reconstructed plane from the main buffers of the source slices:
// the axial plane (a slab of whole slices), the coronal plane (a slab of rows
// of every slice in the window of loaded slices) or the sagittal plane (a
// slab of columns, bottom row first, running toward column 0). Each pixel is
// a copy or the uniform or faded maximum or mean of its n samples, in 32-bit
// integer arithmetic with division truncating toward zero, stored in the
// plane's element width.
//
// Slices are prepared (decoded, mapped, rows top first) and all of one size
// and sample width. A slice whose main buffer the getter reports as missing
// (null) contributes zero samples: its coronal or sagittal plane row stays 0,
// and in an axial slab it counts as a slice of zeros.
//
// The samples are read signed or unsigned as the slices hold them once
// prepared: a lookup table makes them unsigned entries whatever the pixel
// representation. The first slice (in list order) with samples decides; a
// slice whose samples are of the other kind counts as missing.

#include "display/mpr/TsgMPRSingleAlgorithmContainer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TnaFillMPRBuffer {
public:
    enum : std::int32_t { Axial = 0, Coronal = 1, Sagittal = 2 };

    // Gives slice `index`'s prepared main buffer, or null when it has none.
    using SliceGetter = std::function<const std::uint8_t*(std::int32_t index)>;
    // Whether slice `index`'s prepared samples are signed; nothing when it
    // has none.
    using SignGetter = std::function<std::optional<bool>(std::int32_t index)>;

    struct TnaSliceSet {
        std::int32_t Count = 0;         // number of slices in the list
        std::int32_t Rows = 0;          // rows of every slice
        std::int32_t Columns = 0;       // columns of every slice
        bool Signed = false;            // samples read as signed (pixel representation 1)
        SliceGetter MainBuffer;
        // When given, the slices' own kind of samples, which `Signed` only
        // stands in for while no slice has samples.
        SignGetter SignedSamples;
    };

    TnaFillMPRBuffer(const TnaSliceSet& slices, std::int32_t plane);

    void SetAlgorithm(const TsgMPRSingleAlgorithmContainer* algorithm) { FAlgorithm = algorithm; }
    void SetSlices(const TnaSliceSet& slices) { FSlices = slices; }
    // Whether samples are read as signed while no slice has samples.
    void SetSigned(bool value) { FSlices.Signed = value; }
    std::int32_t GetPlane() const { return FPlane; }
    // Whether the last fill read the samples as signed (before the first
    // fill: the slice set's `Signed`).
    bool ReadSigned() const { return FReadSigned; }

    // Rows and columns of the plane for `windowSlices` slices in the window.
    std::int32_t PlaneRows(std::int32_t windowSlices) const;
    std::int32_t PlaneColumns() const;

    // Fill the plane (8-bit or 16-bit samples, `capacity` samples held by
    // `plane`) for the plane index and the window's first slice. The window
    // holds `windowSlices` slices (the plane's row count for the coronal and
    // sagittal planes; unused for the axial one). Nothing is written past
    // `capacity`; mode bytes other than 0 and 1 leave the plane unchanged.
    void Fill8(std::uint8_t* plane, std::size_t capacity, std::int32_t index, std::int32_t firstSlice,
               std::int32_t windowSlices);
    void Fill16(std::uint16_t* plane, std::size_t capacity, std::int32_t index, std::int32_t firstSlice,
                std::int32_t windowSlices);

    // First slice of a window of `windowSlices` slices kept within the list.
    static std::int32_t ClampFirstSlice(std::int32_t firstSlice, std::int32_t windowSlices, std::int32_t count);

private:
    template <typename T>
    void Fill(T* plane, std::size_t capacity, std::int32_t index, std::int32_t firstSlice,
              std::int32_t windowSlices);
    template <typename T>
    void FillAxial(T* plane, std::int32_t index);
    template <typename T>
    void FillCoronal(T* plane, std::int32_t index, std::int32_t firstSlice, std::int32_t rows);
    template <typename T>
    void FillSagittal(T* plane, std::int32_t index, std::int32_t firstSlice, std::int32_t rows);

    // The kind of samples the slices hold now (see above).
    bool SlicesSigned() const;

    TnaSliceSet FSlices;
    std::int32_t FPlane;
    bool FReadSigned = false;
    const TsgMPRSingleAlgorithmContainer* FAlgorithm = nullptr;
    std::vector<std::int32_t> FAccumulator;
    std::vector<std::uint8_t> FZeros;
};
