#pragma once
// Tells whether the per-image records of a series, in the order of its image
// list, can form one regular volume: an empty text when they can, otherwise
// the reason. Reads records only, never pixels.

#include "records/images/TabDICOMFileInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class TnaEnableMPR {
public:
    TnaEnableMPR() = default;
    ~TnaEnableMPR() = default;

    std::string Check(const std::vector<const TabDICOMFileInfo*>& records) const;
    std::string CheckIncrements(const std::vector<const TabDICOMFileInfo*>& records) const;
    std::string CheckConsistency(const std::vector<const TabDICOMFileInfo*>& records) const;
    // Whether the three planes of `slices` source slices like `first` can
    // be shown, before any slice is read: the axial plane is a slice, the
    // coronal one a row of every slice, the sagittal one a column of every
    // slice. Empty when they can, otherwise the words a plane would show
    // ("Not shown: plane size 2 x 1048576 out of range").
    std::string CheckPlanes(const TabDICOMFileInfo& first, std::int64_t slices) const;

    // The distances between the slices' Image Position (Patient) taken
    // along the first slice's normal (row cosines x column cosines), from one
    // slice to the next in space (whatever the list's order), one per pair.
    // Empty when a slice has no orientation or all positions lie at one
    // place along the normal (no positions): the increments then come from
    // Spacing Between Slices or Slice Location.
    static std::vector<double> NormalSteps(const std::vector<const TabDICOMFileInfo*>& records);
    // The mean of the steps (0 without any): the slice spacing of a stack
    // whose slices are placed in space.
    static double MeanStep(const std::vector<double>& steps);
};
