// The Directory Record Sequence (0004,1220) of a DICOMDIR with the tree of
// records its items describe: read from a DICOMDIR by following the records'
// offsets (by item order when they cannot be followed), and put back into the
// sequence in pre-order with every record's offsets for writing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/filesets/TanPatientIE.h"
#include "records/filesets/TanTopicIE.h"

namespace QVN_dicom {

class TanDirRecSequence {
public:
    // An empty sequence of defined length and three empty root sets.
    TanDirRecSequence();
    // Takes (0004,1220) out of the data set of a DICOMDIR read whole and
    // builds the record tree from its items: through the offsets (0004,1200),
    // (0004,1400) and (0004,1420) when each lands on the start of an item and
    // none is reached twice, otherwise by the order of the items.
    explicit TanDirRecSequence(TanDicomFileObject& file);
    ~TanDirRecSequence();
    TanDirRecSequence(const TanDirRecSequence&) = delete;
    TanDirRecSequence& operator=(const TanDirRecSequence&) = delete;

    void Clear();
    bool IsEmpty() const { return FPatient.IsEmpty() && FTopic.IsEmpty() && FPrivate.IsEmpty(); }
    // Puts the items back in pre-order, assigns every offset and appends
    // (0004,1220) to the file's data set.
    TanDirRecSequence& PrepareForWrite(TanDicomFileObject& file);
    // File offset of the first item of (0004,1220) when it is appended to the
    // file's data set as it stands.
    static std::uint64_t FirstRecordOffset(const TanDicomFileObject& file);

    iDDE* Element() const { return FSequence; }
    TanChildSets RootSets() const { return FRootSets; }
    // "" unless reading stopped early (memory exhausted).
    const std::string& ReadError() const { return FReadError; }
    // Number of items left out while reading: inactive records, records no
    // open record accepts, unknown record types and their subtrees, and
    // items no offset reaches.
    int DroppedItems() const { return FDropped; }
    // A line for the log when the tree was not read through the offsets
    // (and why), or when offsets left records out; "" otherwise.
    const std::string& ReadNote() const { return FReadNote; }

    TanIESet<TanPatientIE> FPatient;
    TanIESet<TanTopicIE> FTopic;
    TanIESet<TanPrivateIE> FPrivate;

private:
    struct Placement {
        int index;   // of the item
        int parent;  // index of the parent's item, -1 at the root
    };
    void Read(TanDDESet& items, std::uint32_t firstOffset);
    // "" with the placements when the offsets can be followed, else why not.
    std::string PlaceByOffsets(const std::vector<iDDE*>& items, std::uint32_t firstOffset,
                               std::vector<Placement>& placements);
    void ReadPlaced(std::vector<iDDE*>& items, const std::vector<Placement>& placements);
    void ReadByItemOrder(std::vector<iDDE*>& items);

    iDDE* FSequence = nullptr;
    std::array<TanIESetBase*, 3> FRootSets{&FPatient, &FTopic, &FPrivate};
    std::string FReadError;
    std::string FReadNote;
    int FDropped = 0;
};

}  // namespace QVN_dicom
