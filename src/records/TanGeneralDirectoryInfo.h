// The directory information of a DICOMDIR: (0004,1200), (0004,1202),
// (0004,1212) and the Directory Record Sequence with its record tree.
#pragma once

#include <cstdint>

#include "records/TanDirRecSequence.h"

namespace QVN_dicom {

class TanGeneralDirectoryInfo {
public:
    // A new, empty directory: the three elements with the value 0.
    TanGeneralDirectoryInfo();
    // Takes the sequence and the three elements out of the data set of a
    // DICOMDIR read whole; an element the file lacks is made with the value 0.
    explicit TanGeneralDirectoryInfo(TanDicomFileObject& file);
    ~TanGeneralDirectoryInfo();
    TanGeneralDirectoryInfo(const TanGeneralDirectoryInfo&) = delete;
    TanGeneralDirectoryInfo& operator=(const TanGeneralDirectoryInfo&) = delete;

    // Appends the three elements and the sequence to the data set of the
    // file about to be written (its meta group and (0004,1130) in place) and
    // sets their values; the elements stay owned here.
    void PrepareToWrite(TanDicomFileObject& file);
    // File offset of the first item of (0004,1220) in that file.
    static std::uint64_t FirstRecordOffset(const TanDicomFileObject& file);

    iDDE* FirstRecordElement() const { return FFirst; }
    iDDE* LastRecordElement() const { return FLast; }
    iDDE* ConsistencyElement() const { return FConsistency; }

    TanDirRecSequence FRecords;

private:
    iDDE* FFirst = nullptr;
    iDDE* FLast = nullptr;
    iDDE* FConsistency = nullptr;
};

}  // namespace QVN_dicom
