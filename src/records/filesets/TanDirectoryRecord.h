// Directory records of a DICOMDIR: the record kinds, the owning record set and
// the base of every record (one item of the Directory Record Sequence).
//
// The record tree can be arbitrarily deep (a run of PRIVATE items nests each
// under the one before it), so every walk over it here keeps its own stack
// instead of recursing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QVN_dicom {

class iDDE;
class iDDEFactory;
class TanDDESet;
class TanDicomFileObject;
class TanDirectoryRecord;

enum class TanRecordKind : std::uint8_t {
    Patient,
    Topic,
    Study,
    Series,
    Results,
    Visit,
    StudyComponent,
    Interpretation,
    Private,
    Image,
    Overlay,
    ModalityLut,
    VoiLut,
    Curve,
    StoredPrint,
    RtDose,
    RtStructureSet,
    RtPlan,
    RtTreatRecord,
    Presentation,
    Waveform,
    SrDocument,
    KeyObjectDoc,
};

// The Directory Record Type text of a kind ("PATIENT", "RT TREAT RECORD" ...).
const char* RecordTypeText(TanRecordKind kind);
// The kind of a Directory Record Type text, compared whole and case-sensitively
// after trimming; nothing for any other text.
std::optional<TanRecordKind> RecordKindOfText(std::string_view text);

// The element factory of explicit VR little endian that every DICOMDIR element
// is made by.
iDDEFactory& DirectoryFactory();

// Live object count of one class, kept by ordinary construction and
// destruction; read by tests.
template <class T>
class TanLiveCount {
public:
    TanLiveCount() { FLive.fetch_add(1, std::memory_order_relaxed); }
    TanLiveCount(const TanLiveCount&) { FLive.fetch_add(1, std::memory_order_relaxed); }
    ~TanLiveCount() { FLive.fetch_sub(1, std::memory_order_relaxed); }
    TanLiveCount& operator=(const TanLiveCount&) = default;
    static int Live() { return FLive.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<int> FLive{0};
};

// The records of one kind under one parent, in the order they were added. The
// set owns its records; clearing or destroying it deletes them with their
// subtrees, the last record first.
class TanIESetBase {
public:
    explicit TanIESetBase(TanRecordKind kind) : FKind(kind) {}
    ~TanIESetBase() { Clear(); }
    TanIESetBase(const TanIESetBase&) = delete;
    TanIESetBase& operator=(const TanIESetBase&) = delete;

    TanRecordKind Kind() const { return FKind; }
    int Count() const { return static_cast<int>(FRecords.size()); }
    bool IsEmpty() const { return FRecords.empty(); }
    // The record at `index`; std::out_of_range("vector") outside the set.
    TanDirectoryRecord* RecordAt(int index) const;
    TanDirectoryRecord* Last() const { return FRecords.empty() ? nullptr : FRecords.back(); }
    // Sum of the subtree lengths of the records.
    std::uint64_t SubtreeLength() const;

    // The adding operations take the record (which must be of the set's kind).
    TanDirectoryRecord* Append(std::unique_ptr<TanDirectoryRecord> record);
    TanDirectoryRecord* Insert(int index, std::unique_ptr<TanDirectoryRecord> record);
    void Erase(int index);
    void Clear();

    // The records, for walks over the tree.
    const std::vector<TanDirectoryRecord*>& Records() const { return FRecords; }

private:
    friend class TanDirectoryRecord;
    std::vector<TanDirectoryRecord*> FRecords;
    TanRecordKind FKind;
};

template <class T>
class TanIESet : public TanIESetBase {
public:
    TanIESet() : TanIESetBase(T::kKind) {}
    T* At(int index) const { return static_cast<T*>(RecordAt(index)); }
    T* Append(std::unique_ptr<T> record) { return static_cast<T*>(TanIESetBase::Append(std::move(record))); }
    T* Insert(int index, std::unique_ptr<T> record)
    {
        return static_cast<T*>(TanIESetBase::Insert(index, std::move(record)));
    }
    // A new record around an item read from a DICOMDIR, appended.
    T* AddFromItem(iDDE* item) { return Append(std::make_unique<T>(item)); }
};

using TanChildSets = std::span<TanIESetBase* const>;

class TanDirectoryRecord {
public:
    // A new record: an item of defined length holding (0004,1400) 0,
    // (0004,1410) FFFFH, (0004,1420) 0 and an empty (0004,1430).
    TanDirectoryRecord();
    // A record around an item read from a DICOMDIR; the record owns the item.
    explicit TanDirectoryRecord(iDDE* item);
    virtual ~TanDirectoryRecord();
    TanDirectoryRecord(const TanDirectoryRecord&) = delete;
    TanDirectoryRecord& operator=(const TanDirectoryRecord&) = delete;

    virtual TanRecordKind Kind() const = 0;
    // The child sets in the order children are written.
    virtual TanChildSets ChildSets() const = 0;
    // The set for children of `kind`, or null when this record takes none.
    TanIESetBase* SetFor(TanRecordKind kind) const;

    iDDE* Item() const { return FItem; }
    TanDDESet* Elements() const { return FElements; }

    void SetRecordType(std::string_view text);
    void SetNextRecordOffset(std::uint32_t offset);
    void SetLowerLevelOffset(std::uint32_t offset);

    // The trimmed text of the element with `tag`, or "" without one.
    std::string KeyText(std::uint32_t tag) const;
    // Encoded size of the item: its header plus its elements.
    std::uint32_t ItemSize() const;
    bool HasNoChildren() const;
    // Encoded size of the item and of every item below it.
    std::uint64_t SubtreeLength() const;
    // Puts the item and the items of the whole subtree, in pre-order, into
    // `items` (the element list of (0004,1220)) and assigns their offsets;
    // `running` is the file offset of this record's item and comes back as the
    // offset behind the subtree. The caller sets this record's next offset.
    TanDirectoryRecord* PrepareForWrite(std::uint64_t& running, TanDDESet& items);

    // Places the records of `sets` one after another as one chain, each with
    // its subtree, from `running` on; the last record's next offset is 0.
    static void PlaceChain(TanChildSets sets, std::uint64_t& running, TanDDESet& items);
    // Deletes a record with its subtree without recursing.
    static void DeleteTree(TanDirectoryRecord* record);

    // How a key of a record made from a file is taken from the file.
    enum class KeyRule : std::uint8_t {
        CopyOrEmpty,     // copied, else an element without value
        CopyOrDefault,   // copied, else the default text
        CopyIfPresent,   // copied when present, else no key
        CopyIfNotEmpty,  // copied when present with a value, else no key
        EmptySequence,   // always a new empty sequence of defined length
    };
    struct KeyEntry {
        std::uint32_t tag;
        KeyRule rule;
        const char* fallback;
    };

protected:
    // Adds the keys, in tag order, from the data set of `file`; a key copied
    // from the file is converted into explicit VR little endian.
    void AddKeys(const TanDicomFileObject& file, std::span<const KeyEntry> keys);
    // Inserts a key in tag order; a null key (the factory could not make it)
    // is left out.
    void InsertKey(iDDE* key);
    // The element with `tag`, or null.
    iDDE* Key(std::uint32_t tag) const;
    // The element at `position` when it has `tag`, else the element with `tag`.
    iDDE* FixedKey(int position, std::uint32_t tag) const;

    iDDE* FItem = nullptr;
    TanDDESet* FElements = nullptr;
};

}  // namespace QVN_dicom
