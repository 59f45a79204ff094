// SERIES directory record: the series keys and one set per instance-level
// record type, then PRIVATE.
#pragma once

#include "records/filesets/TanInstance.h"

namespace QVN_dicom {

// Gives typed access to one SERIES record. The text getters ask KeyText for a tag, while the child
// records sit in typed public sets, one for each record type. Code that does not know the type
// goes through Kind and ChildSets, which hands out the same sets as base pointers. A record is
// built either around a given item or from a file.
class TanSeriesIE : public TanDirectoryRecord, public TanLiveCount<TanSeriesIE> {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::Series;
    explicit TanSeriesIE(iDDE* item) : TanDirectoryRecord(item) {}
    // A new record with the series keys of the file.
    explicit TanSeriesIE(const TanDicomFileObject& file);
    ~TanSeriesIE() override;
    TanRecordKind Kind() const override { return kKind; }
    TanChildSets ChildSets() const override { return FSetList; }

    // The tag's group stands in the high 16 bits and its element in the low ones: 0x00080060 is
    // (0008,0060).
    std::string GetModality() const { return KeyText(0x00080060); }
    std::string GetSeriesInstanceUID() const { return KeyText(0x0020000E); }
    std::int32_t GetSeriesNumber() const;
    std::string GetSeriesDate() const { return KeyText(0x00080021); }
    std::string GetSeriesTime() const { return KeyText(0x00080031); }
    std::string GetSeriesDescription() const { return KeyText(0x0008103E); }
    std::string GetInstitutionName() const { return KeyText(0x00080080); }
    std::string GetSpecificCharacterSet() const;
    // Counts FImage alone; overlays, presentations, documents and the other sets add nothing.
    int ImageCount() const { return FImage.Count(); }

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
    // Holds addresses of this object's own members, so they are good only while the object lives
    // and stays in place. A new set needs an entry here and a larger size, or ChildSets does not
    // show it.
    std::array<TanIESetBase*, 15> FSetList{&FImage,        &FOverlay,     &FModalityLut,      &FVoiLut,
                                           &FCurve,        &FStoredPrint, &FRtDose,           &FRtStructureSet,
                                           &FRtPlan,       &FRtTreatmentRecord, &FPresentation, &FWaveform,
                                           &FSrDocument,   &FKeyObjectDoc, &FPrivate};
};

// The Specific Character Set of a record, "ISO_IR 6" when absent or blank.
std::string CharacterSetOrDefault(const TanDirectoryRecord& record);

}  // namespace QVN_dicom
