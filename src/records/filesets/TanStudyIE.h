// STUDY directory record: the study keys and the SERIES, VISIT, RESULTS,
// STUDY COMPONENT and PRIVATE sets.
#pragma once

#include "records/filesets/TanSeriesIE.h"

namespace QVN_dicom {

// Holds one study's keys and, in typed sets, its series and other child records. As in
// TanSeriesIE, the getters read by tag, and ChildSets gives the same sets untyped for code that
// walks the tree. Image counts pass upwards: the study sums its series, and each of those counts
// its own images.
class TanStudyIE : public TanDirectoryRecord, public TanLiveCount<TanStudyIE> {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::Study;
    explicit TanStudyIE(iDDE* item) : TanDirectoryRecord(item) {}
    explicit TanStudyIE(const TanDicomFileObject& file);
    ~TanStudyIE() override;
    TanRecordKind Kind() const override { return kKind; }
    TanChildSets ChildSets() const override { return FSetList; }

    std::string GetStudyDate() const { return KeyText(0x00080020); }
    std::string GetStudyTime() const { return KeyText(0x00080030); }
    std::string GetStudyDescription() const { return KeyText(0x00081030); }
    std::string GetStudyInstanceUID() const { return KeyText(0x0020000D); }
    std::string GetStudyID() const { return KeyText(0x00200010); }
    std::string GetAccessionNumber() const { return KeyText(0x00080050); }
    std::string GetReferringPhysicianName() const { return KeyText(0x00080090); }
    std::string GetSpecificCharacterSet() const { return CharacterSetOrDefault(*this); }
    int ImageCount() const;

    TanIESet<TanSeriesIE> FSeries;
    TanIESet<TanVisitIE> FVisit;
    TanIESet<TanResultIE> FResults;
    TanIESet<TanStudyComponentIE> FStudyComponent;
    TanIESet<TanPrivateIE> FPrivate;

private:
    // Points at the members above, so the entries are tied to this very object. The size is
    // written by hand and has to grow with a new set.
    std::array<TanIESetBase*, 5> FSetList{&FSeries, &FVisit, &FResults, &FStudyComponent, &FPrivate};
};

}  // namespace QVN_dicom
