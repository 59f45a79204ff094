// PATIENT directory record: the patient keys and the STUDY and PRIVATE sets.
#pragma once

#include "records/filesets/TanStudyIE.h"

namespace QVN_dicom {

class TanPatientIE : public TanDirectoryRecord, public TanLiveCount<TanPatientIE> {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::Patient;
    explicit TanPatientIE(iDDE* item) : TanDirectoryRecord(item) {}
    explicit TanPatientIE(const TanDicomFileObject& file);
    ~TanPatientIE() override;
    TanRecordKind Kind() const override { return kKind; }
    TanChildSets ChildSets() const override { return FSetList; }

    // Text values as the element gives them (surrounding blanks dropped).
    std::string GetPatientName() const { return KeyText(0x00100010); }
    std::string GetPatientID() const { return KeyText(0x00100020); }
    std::string GetPatientBirthDate() const { return KeyText(0x00100030); }
    std::string GetPatientSex() const { return KeyText(0x00100040); }
    std::string GetSpecificCharacterSet() const { return CharacterSetOrDefault(*this); }
    int ImageCount() const;

    TanIESet<TanStudyIE> FStudy;
    TanIESet<TanPrivateIE> FPrivate;

private:
    std::array<TanIESetBase*, 2> FSetList{&FStudy, &FPrivate};
};

}  // namespace QVN_dicom
