#include "records/filesets/TanDirRecSequence.h"

#include <new>
#include <vector>

#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanItems.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"

namespace QVN_dicom {

namespace {

constexpr std::uint32_t kSequenceTag = 0x00041220;
constexpr std::uint32_t kInUseTag = 0x00041410;
constexpr std::uint32_t kRecordTypeTag = 0x00041430;

iDDE* NewSequenceElement()
{
    iDDE* e = DirectoryFactory().NewSequence(0x0004, 0x1220, false);
    if (!e || !e->Cast<TanDDESequenceValue>()) {
        delete e;
        throw std::bad_alloc();
    }
    return e;
}

// A record of `kind` around a read item.
std::unique_ptr<TanDirectoryRecord> RecordFromItem(TanRecordKind kind, iDDE* item)
{
    switch (kind) {
        case TanRecordKind::Patient: return std::make_unique<TanPatientIE>(item);
        case TanRecordKind::Topic: return std::make_unique<TanTopicIE>(item);
        case TanRecordKind::Study: return std::make_unique<TanStudyIE>(item);
        case TanRecordKind::Series: return std::make_unique<TanSeriesIE>(item);
        case TanRecordKind::Results: return std::make_unique<TanResultIE>(item);
        case TanRecordKind::Visit: return std::make_unique<TanVisitIE>(item);
        case TanRecordKind::StudyComponent: return std::make_unique<TanStudyComponentIE>(item);
        case TanRecordKind::Interpretation: return std::make_unique<TanInterpretationIE>(item);
        case TanRecordKind::Private: return std::make_unique<TanPrivateIE>(item);
        case TanRecordKind::Image: return std::make_unique<TanImageIE>(item);
        case TanRecordKind::Overlay: return std::make_unique<TanOverlayIE>(item);
        case TanRecordKind::ModalityLut: return std::make_unique<TanModalityLutIE>(item);
        case TanRecordKind::VoiLut: return std::make_unique<TanVoiLutIE>(item);
        case TanRecordKind::Curve: return std::make_unique<TanCurveIE>(item);
        case TanRecordKind::StoredPrint: return std::make_unique<TanStoredPrintIE>(item);
        case TanRecordKind::RtDose: return std::make_unique<TanRtDoseIE>(item);
        case TanRecordKind::RtStructureSet: return std::make_unique<TanRtStructureSetIE>(item);
        case TanRecordKind::RtPlan: return std::make_unique<TanRtPlanIE>(item);
        case TanRecordKind::RtTreatRecord: return std::make_unique<TanRtTreatmentRecordIE>(item);
        case TanRecordKind::Presentation: return std::make_unique<TanPresentationIE>(item);
        case TanRecordKind::Waveform: return std::make_unique<TanWaveformIE>(item);
        case TanRecordKind::SrDocument: return std::make_unique<TanSrDocumentIE>(item);
        case TanRecordKind::KeyObjectDoc: return std::make_unique<TanKeyObjectDocIE>(item);
    }
    return std::make_unique<TanPrivateIE>(item);
}

bool IsInactive(const TanDDESet& elements)
{
    const iDDE* flag = elements.Find(kInUseTag);
    return flag && flag->ByteLength() >= 2 && flag->Count() >= 1 && flag->GetUShort() == 0x0000;
}

}  // namespace

TanDirRecSequence::TanDirRecSequence() : FSequence(NewSequenceElement()) {}

TanDirRecSequence::TanDirRecSequence(TanDicomFileObject& file)
{
    const int at = file.FData.IndexOf(kSequenceTag);
    iDDE* element = nullptr;
    if (at >= 0 && file.FData.At(at) && file.FData.At(at)->Cast<TanDDESequenceValue>()) file.FData.Extract(at, element);
    // A data set without a Directory Record Sequence (or with one that is not
    // a sequence) is a directory without records.
    FSequence = element ? element : NewSequenceElement();
    FSequence->FNotifyParent = {};
    Read(*FSequence->Cast<TanDDESequenceValue>());
}

TanDirRecSequence::~TanDirRecSequence()
{
    Clear();
    delete FSequence;
}

void TanDirRecSequence::Clear()
{
    if (FSequence && FSequence->Cast<TanDDESequenceValue>()) TanItems(FSequence->Cast<TanDDESequenceValue>()).ReleaseItems();
    FPatient.Clear();
    FTopic.Clear();
    FPrivate.Clear();
}

// Rebuilds the tree from the order of the items alone. The open records form
// a stack: an item becomes a child of the deepest open record whose kind
// accepts its type, closing the records above it; a record accepted by none
// is dropped with the items that then nest under it.
void TanDirRecSequence::Read(TanDDESet& list)
{
    // The items leave the list first; each then belongs to the record made
    // around it, and whatever is left in `pending` at the end is deleted here.
    std::vector<iDDE*> pending;
    {
        TanItems items(&list);
        const int n = items.Count();
        pending.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) pending.push_back(list.At(i));
        items.ReleaseItems();
    }
    struct Open {
        TanDirectoryRecord* record;
        bool dropped;
    };
    std::vector<Open> open;
    std::vector<std::unique_ptr<TanDirectoryRecord>> dropped;
    try {
        for (iDDE*& slot : pending) {
            iDDE* item = slot;
            TanDDEItemValue* elements = item ? item->Cast<TanDDEItemValue>() : nullptr;
            if (!elements) continue;
            const iDDE* typeElement = elements->Find(kRecordTypeTag);
            const auto kind = typeElement ? RecordKindOfText(typeElement->GetText()) : std::nullopt;
            if (!kind) {
                // An unknown record type, or none: the item is left out with
                // the PRIVATE items that follow it; the open records stay open.
                auto holder = std::make_unique<TanPrivateIE>(item);
                slot = nullptr;
                dropped.push_back(nullptr);
                dropped.back() = std::move(holder);
                open.push_back({dropped.back().get(), true});
                ++FDropped;
                continue;
            }
            TanIESetBase* target = nullptr;
            bool droppedParent = false;
            while (!open.empty()) {
                target = open.back().record->SetFor(*kind);
                if (target) {
                    droppedParent = open.back().dropped;
                    break;
                }
                open.pop_back();
            }
            if (open.empty()) {
                for (TanIESetBase* s : FRootSets)
                    if (s->Kind() == *kind) target = s;
            }
            std::unique_ptr<TanDirectoryRecord> record = RecordFromItem(*kind, item);
            slot = nullptr;
            TanDirectoryRecord* r = record.get();
            const bool drop = droppedParent || !target || IsInactive(*elements);
            if (drop) ++FDropped;
            if (drop && !droppedParent) {
                dropped.push_back(nullptr);
                dropped.back() = std::move(record);
            } else {
                target->Append(std::move(record));
            }
            open.push_back({r, drop});
        }
    } catch (const std::bad_alloc&) {
        FReadError = "Not enough memory to read the directory records.";
    }
    for (iDDE* item : pending) delete item;
    for (auto& d : dropped) TanDirectoryRecord::DeleteTree(d.release());
}

std::uint64_t TanDirRecSequence::FirstRecordOffset(const TanDicomFileObject& file)
{
    return 132 + std::uint64_t{file.FMeta.ByteLength()} + file.FData.ByteLength() + 12;
}

TanDirRecSequence& TanDirRecSequence::PrepareForWrite(TanDicomFileObject& file)
{
    TanDDESet& items = *FSequence->Cast<TanDDESequenceValue>();
    TanItems(&items).ReleaseItems();
    if (!IsEmpty()) {
        std::uint64_t running = FirstRecordOffset(file);
        TanDirectoryRecord::PlaceChain(RootSets(), running, items);
    }
    if (!file.FData.Append(FSequence)) throw std::bad_alloc();
    return *this;
}

}  // namespace QVN_dicom
