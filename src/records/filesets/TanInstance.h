// Instance-level directory records: the base TanInstance (common keys, one
// PRIVATE child set) and the fourteen record types that name a stored object.
#pragma once

#include <array>
#include <span>
#include <memory>
#include <string>
#include <string_view>

#include "records/filesets/TanPrivateIE.h"

#include "records/images/TanImageDicomFileInfo.h"

namespace QVN_dicom {

// The per-image record that an IMAGE record makes of its file, counted while
// it lives; it is owned by whoever asked for it, not by the IMAGE record.
class TanImageRecordFileInfo final : public ::TanImageDicomFileInfo, public TanLiveCount<TanImageRecordFileInfo> {
public:
    using ::TanImageDicomFileInfo::TanImageDicomFileInfo;
};

class TanDicomFileObject;

class TanInstance : public TanDirectoryRecord {
public:
    explicit TanInstance(iDDE* item) : TanDirectoryRecord(item) {}
    ~TanInstance() override;

    TanChildSets ChildSets() const override { return FSetList; }
    // The number key of the record type read as an integer; 0 without one.
    virtual std::int32_t InstanceNumber() const = 0;

    std::string GetReferencedFileID() const;
    std::string GetReferencedSOPClassUID() const;
    std::string GetReferencedSOPInstanceUID() const;
    std::string GetInstanceCreationTime() const;
    void SetReferencedFileID(std::string_view text);
    void SetReferencedSOPClassUID(std::string_view text);
    void SetReferencedSOPInstanceUID(std::string_view text);
    void SetReferencedTransferSyntaxUID(std::string_view text);

    std::uint64_t SubtreeLength() const { return TanDirectoryRecord::SubtreeLength(); }

    TanIESet<TanPrivateIE> FPrivate;

protected:
    // A new record of `type` with the common keys of the file read as `fileId`.
    TanInstance(const TanDicomFileObject& file, std::string_view fileId, const char* type);
    std::int32_t NumberOf(std::uint32_t tag) const;
    void SetOrMake(std::uint32_t tag, std::string_view text);

private:
    std::array<TanIESetBase*, 1> FSetList{&FPrivate};
};

// One instance-level record class: its kind, type text and number key.
template <TanRecordKind K, std::uint32_t NumberTag>
class TanInstanceIE : public TanInstance {
public:
    static constexpr TanRecordKind kKind = K;
    explicit TanInstanceIE(iDDE* item) : TanInstance(item) {}
    // A new record from a file read as `fileId` (the Referenced File ID).
    TanInstanceIE(const TanDicomFileObject& file, std::string_view fileId);
    TanRecordKind Kind() const override { return kKind; }
    std::int32_t InstanceNumber() const override { return NumberOf(NumberTag); }
};

using TanOverlayIE = TanInstanceIE<TanRecordKind::Overlay, 0x00200022>;
using TanModalityLutIE = TanInstanceIE<TanRecordKind::ModalityLut, 0x00200026>;
using TanVoiLutIE = TanInstanceIE<TanRecordKind::VoiLut, 0x00200026>;
using TanCurveIE = TanInstanceIE<TanRecordKind::Curve, 0x00200024>;
using TanStoredPrintIE = TanInstanceIE<TanRecordKind::StoredPrint, 0x00200013>;
using TanRtDoseIE = TanInstanceIE<TanRecordKind::RtDose, 0x00200013>;
using TanRtStructureSetIE = TanInstanceIE<TanRecordKind::RtStructureSet, 0x00200013>;
using TanRtPlanIE = TanInstanceIE<TanRecordKind::RtPlan, 0x00200013>;
using TanRtTreatmentRecordIE = TanInstanceIE<TanRecordKind::RtTreatRecord, 0x00200013>;
using TanPresentationIE = TanInstanceIE<TanRecordKind::Presentation, 0x00200013>;
using TanWaveformIE = TanInstanceIE<TanRecordKind::Waveform, 0x00200013>;
using TanKeyObjectDocIE = TanInstanceIE<TanRecordKind::KeyObjectDoc, 0x00200013>;

class TanImageIE : public TanInstance, public TanLiveCount<TanImageIE> {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::Image;
    explicit TanImageIE(iDDE* item) : TanInstance(item) {}
    TanImageIE(const TanDicomFileObject& file, std::string_view fileId);
    TanRecordKind Kind() const override { return kKind; }
    std::int32_t InstanceNumber() const override { return NumberOf(0x00200013); }

    // Makes the per-image record of the file this record references: the
    // Referenced File ID is looked up under `fileSetFolder` (exactly, then
    // case-insensitively per component), the file is read and the ID itself
    // is kept as the record's file name. "" on success with `info` set, else
    // the reason and `info` null.
    std::string CreateFileInfo(const std::string& fileSetFolder, std::unique_ptr<TanImageRecordFileInfo>& info) const;
};

class TanSrDocumentIE : public TanInstance {
public:
    static constexpr TanRecordKind kKind = TanRecordKind::SrDocument;
    explicit TanSrDocumentIE(iDDE* item) : TanInstance(item) {}
    TanSrDocumentIE(const TanDicomFileObject& file, std::string_view fileId);
    TanRecordKind Kind() const override { return kKind; }
    std::int32_t InstanceNumber() const override { return NumberOf(0x00200013); }

    std::string GetVerificationFlag() const { return KeyText(0x0040A493); }
    // A new (0040,A030): a copy of the latest Verification DateTime of the
    // sequence's items, or one without value when there is none.
    static iDDE* LatestVerificationDateTime(iDDE* verifyingObserverSequence);
    // The moment of a DT text as days since 30 December 1899 with the time of
    // day as fraction; 0 for an empty text.
    static double DateTimeValue(std::string_view text);
};

}  // namespace QVN_dicom
