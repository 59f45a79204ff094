// The records that exist only in a DICOMDIR read from a file and hold PRIVATE
// children (and, for RESULTS, INTERPRETATION children): PRIVATE, VISIT, STUDY
// COMPONENT, INTERPRETATION and RESULTS.
#pragma once

#include <array>

#include "records/filesets/TanDirectoryRecord.h"

namespace QVN_dicom {

// A record kind whose only child set holds PRIVATE records.
template <TanRecordKind K>
class TanPrivateParentIE;

class TanPrivateIE : public TanDirectoryRecord {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::Private;
    explicit TanPrivateIE(iDDE* item);
    ~TanPrivateIE() override;
    TanRecordKind Kind() const override { return kKind; }
    TanChildSets ChildSets() const override { return FSetList; }

    TanIESet<TanPrivateIE> FPrivate;

private:
    std::array<TanIESetBase*, 1> FSetList{&FPrivate};
};

template <TanRecordKind K>
class TanPrivateParentIE : public TanDirectoryRecord {
public:
    static constexpr TanRecordKind kKind = K;
    explicit TanPrivateParentIE(iDDE* item) : TanDirectoryRecord(item) {}
    ~TanPrivateParentIE() override { FPrivate.Clear(); }
    TanRecordKind Kind() const override { return kKind; }
    TanChildSets ChildSets() const override { return FSetList; }

    TanIESet<TanPrivateIE> FPrivate;

private:
    std::array<TanIESetBase*, 1> FSetList{&FPrivate};
};

using TanVisitIE = TanPrivateParentIE<TanRecordKind::Visit>;
using TanStudyComponentIE = TanPrivateParentIE<TanRecordKind::StudyComponent>;
using TanInterpretationIE = TanPrivateParentIE<TanRecordKind::Interpretation>;

class TanResultIE : public TanDirectoryRecord {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::Results;
    explicit TanResultIE(iDDE* item);
    ~TanResultIE() override;
    TanRecordKind Kind() const override { return kKind; }
    TanChildSets ChildSets() const override { return FSetList; }

    TanIESet<TanInterpretationIE> FInterpretation;
    TanIESet<TanPrivateIE> FPrivate;

private:
    std::array<TanIESetBase*, 2> FSetList{&FInterpretation, &FPrivate};
};

}  // namespace QVN_dicom
