// TOPIC directory record (read from a DICOMDIR only): STUDY, SERIES, the
// fourteen instance-level sets and PRIVATE.
#pragma once

#include "records/filesets/TanStudyIE.h"

namespace QVN_dicom {

// Gathers studies, series and instance-level records directly under one topic, so a series or an
// image may hang here without a parent of its own kind in between. It can be built only around an
// item, having no constructor from a file, and it offers no key getters. Generic code reaches the
// children through ChildSets, typed code through the public sets.
class TanTopicIE : public TanDirectoryRecord {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::Topic;
    explicit TanTopicIE(iDDE* item) : TanDirectoryRecord(item) {}
    ~TanTopicIE() override;
    TanRecordKind Kind() const override { return kKind; }
    TanChildSets ChildSets() const override { return FSetList; }

    TanIESet<TanStudyIE> FStudy;
    TanIESet<TanSeriesIE> FSeries;
    TanIESet<TanImageIE> FImage;
    TanIESet<TanOverlayIE> FOverlay;
    TanIESet<TanModalityLutIE> FModalityLut;
    TanIESet<TanVoiLutIE> FVoiLut;
    TanIESet<TanCurveIE> FCurve;
    TanIESet<TanStoredPrintIE> FStoredPrint;
    TanIESet<TanRtDoseIE> FRtDose;
    TanIESet<TanRtStructureSetIE> FRtStructureSet;
    TanIESet<TanRtPlanIE> FRtPlan;
    TanIESet<TanRtTreatmentRecordIE> FRtTreatmentRecord;
    TanIESet<TanPresentationIE> FPresentation;
    TanIESet<TanWaveformIE> FWaveform;
    TanIESet<TanSrDocumentIE> FSrDocument;
    TanIESet<TanKeyObjectDocIE> FKeyObjectDoc;
    TanIESet<TanPrivateIE> FPrivate;

private:
    // Seventeen pointers to this object's own sets, the two higher levels first and PRIVATE last.
    // A set left out here would be missing from ChildSets though its member exists.
    std::array<TanIESetBase*, 17> FSetList{&FStudy,          &FSeries,      &FImage,        &FOverlay,
                                           &FModalityLut,    &FVoiLut,      &FCurve,        &FStoredPrint,
                                           &FRtDose,         &FRtStructureSet, &FRtPlan,    &FRtTreatmentRecord,
                                           &FPresentation,   &FWaveform,    &FSrDocument,   &FKeyObjectDoc,
                                           &FPrivate};
};

}  // namespace QVN_dicom
