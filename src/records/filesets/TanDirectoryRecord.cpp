/*
 * Keeps the records of a DICOMDIR as an owned tree and lays that tree out as a flat list of items
 * for writing. Each record owns one item and reaches its element list through it; its child sets
 * own the records below. Offsets are running sums of item sizes, so keys and record types must be
 * complete before PrepareForWrite or PlaceChain runs. Records made from a file get their keys
 * through AddKeys, which makes its elements with the one shared DirectoryFactory.
 */
#include "records/filesets/TanDirectoryRecord.h"

#include <stdexcept>

#include "dicom/elements/TanDDESet.h"
#include "dicom/encoding/TanDDEFactory.h"
#include "dicom/files/TanDicomFileObject.h"
#include "platform/TextFormat.h"

namespace QVN_dicom {

namespace {

// Indexed by the numeric value of TanRecordKind, so both lists must keep the same order and
// length: Image is 9 and kTypeTexts[9] is "IMAGE".
constexpr const char* kTypeTexts[] = {
    "PATIENT",  "TOPIC",         "STUDY",   "SERIES",      "RESULTS",          "VISIT",
    "STUDY COMPONENT", "INTERPRETATION", "PRIVATE", "IMAGE", "OVERLAY", "MODALITY LUT",
    "VOI LUT",  "CURVE",         "STORED PRINT", "RT DOSE", "RT STRUCTURE SET", "RT PLAN",
    "RT TREAT RECORD", "PRESENTATION", "WAVEFORM", "SR DOCUMENT", "KEY OBJECT DOC",
};
constexpr int kKindCount = static_cast<int>(sizeof(kTypeTexts) / sizeof(kTypeTexts[0]));

constexpr std::uint32_t kNextOffsetTag = 0x00041400;
constexpr std::uint32_t kLowerOffsetTag = 0x00041420;
constexpr std::uint32_t kRecordTypeTag = 0x00041430;

}  // namespace

const char* RecordTypeText(TanRecordKind kind)
{
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kKindCount ? kTypeTexts[k] : "";
}

std::optional<TanRecordKind> RecordKindOfText(std::string_view text)
{
    const std::string_view t = platform::TrimView(text);
    for (int k = 0; k < kKindCount; ++k)
        if (t == kTypeTexts[k]) return static_cast<TanRecordKind>(k);
    return std::nullopt;
}

iDDEFactory& DirectoryFactory()
{
    // Built on the first call and then shared, so callers may keep the returned reference while
    // the program runs.
    static TanDDEFactory factory(2);
    return *factory.Get();
}

// ---------------------------------------------------------------- sets

TanDirectoryRecord* TanIESetBase::RecordAt(int index) const
{
    if (index < 0 || index >= Count()) throw std::out_of_range("vector");
    return FRecords[static_cast<std::size_t>(index)];
}

std::uint64_t TanIESetBase::SubtreeLength() const
{
    std::uint64_t sum = 0;
    for (const TanDirectoryRecord* r : FRecords)
        if (r) sum += r->SubtreeLength();
    return sum;
}

TanDirectoryRecord* TanIESetBase::Append(std::unique_ptr<TanDirectoryRecord> record)
{
    if (!record) return nullptr;
    // The pointer is released only after the vector holds it: if push_back throws, the unique_ptr
    // still deletes the record.
    FRecords.push_back(record.get());
    return record.release();
}

TanDirectoryRecord* TanIESetBase::Insert(int index, std::unique_ptr<TanDirectoryRecord> record)
{
    if (!record) return nullptr;
    if (index < 0 || index > Count()) throw std::out_of_range("vector");
    FRecords.insert(FRecords.begin() + index, record.get());
    return record.release();
}

void TanIESetBase::Erase(int index)
{
    TanDirectoryRecord* r = RecordAt(index);
    FRecords.erase(FRecords.begin() + index);
    TanDirectoryRecord::DeleteTree(r);
}

void TanIESetBase::Clear()
{
    while (!FRecords.empty()) {
        TanDirectoryRecord* r = FRecords.back();
        FRecords.pop_back();
        if (r) TanDirectoryRecord::DeleteTree(r);
    }
}

// ---------------------------------------------------------------- records

TanDirectoryRecord::TanDirectoryRecord()
{
    // FItem is set last, because a throwing constructor runs no destructor: until then the
    // unique_ptr frees the item on failure.
    iDDEFactory& f = DirectoryFactory();
    std::unique_ptr<iDDE> item(f.NewItem(false));
    if (!item || !item->Cast<TanDDEItemValue>()) throw std::bad_alloc();
    FElements = item->Cast<TanDDEItemValue>();
    // Appended in this order they take positions 0 to 3, where the setters look for them through
    // FixedKey.
    iDDE* made[] = {
        f.NewElement(0x0004, 0x1400, {0u}),
        f.NewElement(0x0004, 0x1410, {0xFFFFu}),
        f.NewElement(0x0004, 0x1420, {0u}),
        f.NewElement(0x0004, 0x1430, {""}),
    };
    bool ok = true;
    for (iDDE* e : made) {
        // After the first failure the remaining elements are deleted here; those already appended
        // belong to the list.
        if (ok && e && FElements->Append(e)) continue;
        delete e;
        ok = false;
    }
    if (!ok) throw std::bad_alloc();
    FItem = item.release();
}

TanDirectoryRecord::TanDirectoryRecord(iDDE* item) : FItem(item), FElements(item ? item->Cast<TanDDEItemValue>() : nullptr)
{
    if (FItem) FItem->FNotifyParent = {};
}

TanDirectoryRecord::~TanDirectoryRecord() { delete FItem; }

TanIESetBase* TanDirectoryRecord::SetFor(TanRecordKind kind) const
{
    for (TanIESetBase* s : ChildSets())
        if (s->Kind() == kind) return s;
    return nullptr;
}

iDDE* TanDirectoryRecord::Key(std::uint32_t tag) const { return FElements ? FElements->Find(tag) : nullptr; }

iDDE* TanDirectoryRecord::FixedKey(int position, std::uint32_t tag) const
{
    if (!FElements) return nullptr;
    // Records made here hold the tag at its fixed position; one read from a file may not, so a
    // mismatch falls back to a search by tag.
    if (position < FElements->Count()) {
        iDDE* e = FElements->At(position);
        if (e && e->Tag() == tag) return e;
    }
    return FElements->Find(tag);
}

void TanDirectoryRecord::InsertKey(iDDE* key)
{
    if (!key) return;
    // Takes ownership in either case: a key the list does not accept is deleted.
    if (!FElements || !FElements->InsertSorted(key)) delete key;
}

void TanDirectoryRecord::SetRecordType(std::string_view text)
{
    if (iDDE* e = FixedKey(3, kRecordTypeTag)) e->SetText(text);
}

void TanDirectoryRecord::SetNextRecordOffset(std::uint32_t offset)
{
    if (iDDE* e = FixedKey(0, kNextOffsetTag)) e->SetULong(offset);
}

void TanDirectoryRecord::SetLowerLevelOffset(std::uint32_t offset)
{
    if (iDDE* e = FixedKey(2, kLowerOffsetTag)) e->SetULong(offset);
}

std::string TanDirectoryRecord::KeyText(std::uint32_t tag) const
{
    const iDDE* e = Key(tag);
    return e ? platform::Trim(e->GetText()) : std::string();
}

std::uint32_t TanDirectoryRecord::ItemSize() const { return FItem ? FItem->TotalSize() : 0; }

bool TanDirectoryRecord::HasNoChildren() const
{
    for (const TanIESetBase* s : ChildSets())
        if (!s->IsEmpty()) return false;
    return true;
}

std::uint64_t TanDirectoryRecord::SubtreeLength() const
{
    std::uint64_t sum = 0;
    std::vector<const TanDirectoryRecord*> pending{this};
    while (!pending.empty()) {
        const TanDirectoryRecord* r = pending.back();
        pending.pop_back();
        sum += r->ItemSize();
        for (const TanIESetBase* s : r->ChildSets())
            for (const TanDirectoryRecord* c : s->Records())
                if (c) pending.push_back(c);
    }
    return sum;
}

void TanDirectoryRecord::AddKeys(const TanDicomFileObject& file, std::span<const KeyEntry> keys)
{
    iDDEFactory& f = DirectoryFactory();
    for (const KeyEntry& k : keys) {
        const std::uint16_t group = static_cast<std::uint16_t>(k.tag >> 16);
        const std::uint16_t element = static_cast<std::uint16_t>(k.tag & 0xFFFF);
        if (k.rule == KeyRule::EmptySequence) {
            InsertKey(f.NewSequence(group, element, false));
            continue;
        }
        iDDE* source = file.FData.Find(k.tag);
        // An element present without a value counts as missing under this rule, so no empty key is
        // written.
        if (source && k.rule == KeyRule::CopyIfNotEmpty && source->ByteLength() == 0) source = nullptr;
        iDDE* key = source ? f.ConvertElement(source) : nullptr;
        // Reached for a missing source and for a failed conversion alike, so both take the rule's
        // fallback: no key, the default text or an element without value.
        if (!key) {
            if (k.rule == KeyRule::CopyIfPresent || k.rule == KeyRule::CopyIfNotEmpty) continue;
            key = k.rule == KeyRule::CopyOrDefault ? f.NewElement(group, element, {k.fallback})
                                                   : f.NewElement(group, element, TanValueArgs());
        }
        InsertKey(key);
    }
}

namespace {

// One record whose children are being placed: where the walk over its child
// sets stands and the child placed last.
struct PlacingFrame {
    TanChildSets sets;
    std::size_t set = 0;
    std::size_t index = 0;
    TanDirectoryRecord* last = nullptr;
};

// Puts `record`'s item into the list and sets its lower-level offset; true
// when it has children to place.
bool PlaceItem(TanDirectoryRecord* record, std::uint64_t& running, TanDDESet& items)
{
    // Advancing past the item first makes the running offset that of the first child: an item of
    // 120 bytes at 400 leaves 520, which becomes the lower-level offset when children follow.
    running += record->ItemSize();
    if (record->Item() && !items.InsertSorted(record->Item())) throw std::bad_alloc();
    const bool children = !record->HasNoChildren();
    record->SetLowerLevelOffset(children ? static_cast<std::uint32_t>(running) : 0u);
    return children;
}

}  // namespace

void TanDirectoryRecord::PlaceChain(TanChildSets sets, std::uint64_t& running, TanDDESet& items)
{
    // Example: with running at 1000, A takes 100 bytes and has a child C of 50, and B of 80
    // follows A. A gets lower-level offset 1100, C ends at 1150 with next offset 0, A then gets
    // next offset 1150, and B ends the chain at 1230 with next offset 0.
    std::vector<PlacingFrame> stack;
    stack.push_back(PlacingFrame{sets});
    while (!stack.empty()) {
        PlacingFrame& top = stack.back();
        TanDirectoryRecord* child = nullptr;
        // Resumes at the stored position and passes over null entries and empty sets, so children
        // of different kinds form one chain.
        while (top.set < top.sets.size()) {
            const auto& records = top.sets[top.set]->Records();
            if (top.index < records.size()) {
                child = records[top.index++];
                if (child) break;
            } else {
                ++top.set;
                top.index = 0;
            }
        }
        if (!child) {
            if (top.last) top.last->SetNextRecordOffset(0);
            stack.pop_back();
            continue;
        }
        // The previous sibling's subtree is complete by now, so the running offset is where this
        // child starts.
        if (top.last) top.last->SetNextRecordOffset(static_cast<std::uint32_t>(running));
        // `top` must not be used after the push below, which may move the stack's storage and
        // leave the reference dangling.
        top.last = child;
        if (PlaceItem(child, running, items)) stack.push_back(PlacingFrame{child->ChildSets()});
    }
}

TanDirectoryRecord* TanDirectoryRecord::PrepareForWrite(std::uint64_t& running, TanDDESet& items)
{
    if (PlaceItem(this, running, items)) PlaceChain(ChildSets(), running, items);
    return this;
}

void TanDirectoryRecord::DeleteTree(TanDirectoryRecord* record)
{
    if (!record) return;
    if (record->HasNoChildren()) {
        delete record;
        return;
    }
    // Take every record of the subtree out of its parent's set first, so that
    // deleting one deletes nothing below it; the deepest go first.
    std::vector<TanDirectoryRecord*> all{record};
    // Walked by index because the vector grows during the loop; parents enter before their
    // children, which is what makes the reverse order right for deleting.
    for (std::size_t k = 0; k < all.size(); ++k) {
        for (TanIESetBase* s : all[k]->ChildSets()) {
            for (TanDirectoryRecord* c : s->FRecords)
                if (c) all.push_back(c);
            s->FRecords.clear();
        }
    }
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

}  // namespace QVN_dicom
