#include "records/filesets/TanDirRecSequence.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanItems.h"
#include "dicom/elements/TanValueGetters.h"
#include "dicom/encoding/iDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"

namespace QVN_dicom {

namespace {

constexpr std::uint32_t kSequenceTag = 0x00041220;
constexpr std::uint32_t kFirstRecordTag = 0x00041200;
constexpr std::uint32_t kNextTag = 0x00041400;
constexpr std::uint32_t kLowerTag = 0x00041420;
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
    const std::uint32_t first = FindUInt32(file.FData, kFirstRecordTag).value_or(0);
    Read(*FSequence->Cast<TanDDESequenceValue>(), first);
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

namespace {

// Where an item read from a file starts in it; 0 for one not read from bytes.
std::uint32_t ItemStart(const iDDE* item)
{
    if (!item || item->FValueOffset < item->HeaderSize()) return 0;
    return item->FValueOffset - item->HeaderSize();
}

std::uint32_t OffsetIn(const iDDE* item, std::uint32_t tag)
{
    const TanDDEItemValue* elements = item ? item->Cast<TanDDEItemValue>() : nullptr;
    return elements ? FindUInt32(*elements, tag).value_or(0) : 0;
}

std::string Hex(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text + "H";
}

}  // namespace

void TanDirRecSequence::Read(TanDDESet& list, std::uint32_t firstOffset)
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
    bool byOffsets = false;
    try {
        std::vector<Placement> placements;
        const std::string why = pending.empty() ? std::string() : PlaceByOffsets(pending, firstOffset, placements);
        byOffsets = why.empty();
        if (byOffsets) {
            ReadPlaced(pending, placements);
        } else {
            FReadNote = "The directory records are nested by their order in the file: " + why;
            ReadByItemOrder(pending);
        }
    } catch (const std::bad_alloc&) {
        FReadError = "Not enough memory to read the directory records.";
    }
    // Items that became no record: left out by the offsets, or by the order.
    for (iDDE* item : pending) {
        if (item && byOffsets) ++FDropped;
        delete item;
    }
}

// Follows the offsets from the first root record: (0004,1400) to the next
// record of the same entity, (0004,1420) to the first record of the entity
// below. Every offset must be the start of an item of the sequence, and no
// item may be reached twice (which also rules out loops). The result lists
// each reached item with its parent's index (-1 for the root), each entity's
// records together in chain order, every parent before its children.
std::string TanDirRecSequence::PlaceByOffsets(const std::vector<iDDE*>& items, std::uint32_t firstOffset,
                                              std::vector<Placement>& placements)
{
    if (firstOffset == 0) return "the directory has no offset of its first record.";
    std::unordered_map<std::uint32_t, int> indexOf;
    indexOf.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t start = ItemStart(items[i]);
        if (start == 0) return "the positions of the items in the file are not known.";
        indexOf.emplace(start, static_cast<int>(i));
    }
    std::vector<bool> reached(items.size(), false);
    struct Chain {
        std::uint32_t offset;
        int parent;
    };
    std::vector<Chain> chains{{firstOffset, -1}};
    while (!chains.empty()) {
        const Chain chain = chains.back();
        chains.pop_back();
        for (std::uint32_t offset = chain.offset; offset != 0;) {
            const auto found = indexOf.find(offset);
            if (found == indexOf.end()) return "the offset " + Hex(offset) + " is not the start of a record.";
            const int index = found->second;
            if (reached[static_cast<std::size_t>(index)])
                return "the record at " + Hex(offset) + " is reached twice.";
            reached[static_cast<std::size_t>(index)] = true;
            placements.push_back({index, chain.parent});
            const iDDE* item = items[static_cast<std::size_t>(index)];
            if (const std::uint32_t lower = OffsetIn(item, kLowerTag)) chains.push_back({lower, index});
            offset = OffsetIn(item, kNextTag);
        }
    }
    const auto unreached = static_cast<std::size_t>(std::count(reached.begin(), reached.end(), false));
    if (unreached > 0)
        FReadNote = std::to_string(unreached) + " directory record(s) that no offset reaches are left out.";
    return std::string();
}

// Makes the records of the placed items. A record whose type is unknown, that
// is not in use, or that its parent does not take is left out with everything
// below it.
void TanDirRecSequence::ReadPlaced(std::vector<iDDE*>& items, const std::vector<Placement>& placements)
{
    std::vector<TanDirectoryRecord*> made(items.size(), nullptr);
    for (const Placement& p : placements) {
        iDDE*& slot = items[static_cast<std::size_t>(p.index)];
        TanDDEItemValue* elements = slot ? slot->Cast<TanDDEItemValue>() : nullptr;
        if (!elements) continue;
        TanDirectoryRecord* parent = p.parent < 0 ? nullptr : made[static_cast<std::size_t>(p.parent)];
        if (p.parent >= 0 && !parent) continue;
        const iDDE* typeElement = elements->Find(kRecordTypeTag);
        const auto kind = typeElement ? RecordKindOfText(typeElement->GetText()) : std::nullopt;
        if (!kind || IsInactive(*elements)) continue;
        TanIESetBase* target = nullptr;
        if (parent) {
            target = parent->SetFor(*kind);
        } else {
            for (TanIESetBase* s : FRootSets)
                if (s->Kind() == *kind) target = s;
        }
        if (!target) continue;
        std::unique_ptr<TanDirectoryRecord> record = RecordFromItem(*kind, slot);
        slot = nullptr;
        made[static_cast<std::size_t>(p.index)] = target->Append(std::move(record));
    }
}

// Rebuilds the tree from the order of the items alone, for directories whose
// offsets cannot be followed. The open records form
// a stack: an item becomes a child of the deepest open record whose kind
// accepts its type, closing the records above it; a record accepted by none
// is dropped with the items that then nest under it.
void TanDirRecSequence::ReadByItemOrder(std::vector<iDDE*>& pending)
{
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
    } catch (...) {
        for (auto& d : dropped) TanDirectoryRecord::DeleteTree(d.release());
        throw;
    }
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
