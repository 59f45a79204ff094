#pragma once
// Tells whether the per-image records of a series, in the order of its image
// list, can form one regular volume: an empty text when they can, otherwise
// the reason. Reads records only, never pixels.

#include "records/images/TabDICOMFileInfo.h"

#include <string>
#include <vector>

class TnaEnableMPR {
public:
    TnaEnableMPR() = default;
    ~TnaEnableMPR() = default;

    std::string Check(const std::vector<const TabDICOMFileInfo*>& records) const;
    std::string CheckIncrements(const std::vector<const TabDICOMFileInfo*>& records) const;
    std::string CheckConsistency(const std::vector<const TabDICOMFileInfo*>& records) const;
};
