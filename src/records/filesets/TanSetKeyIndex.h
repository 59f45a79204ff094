// The keys of the records of a directory's sets, kept beside the sets while
// files are added, so that finding a file's patient, study, series or SOP
// instance and the place of a new instance record cost no walk over the
// records' element texts.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/filesets/TanDirectoryRecord.h"

namespace QVN_dicom {

class TanInstance;

class TanSetKeyIndex {
public:
    using KeyOf = std::string (*)(const TanDirectoryRecord& record);

    // The first record of a PATIENT, STUDY or SERIES set whose key (`keyOf`)
    // is `key`; null when there is none.
    TanDirectoryRecord* Find(const TanIESetBase& set, const std::string& key, KeyOf keyOf);
    // To be called after `record` was put into the set by the builder.
    void Added(const TanIESetBase& set, TanDirectoryRecord* record, KeyOf keyOf);

    // What places an instance record among the others of its set.
    struct InstanceKey {
        std::string sopClass;
        std::int32_t number = 0;
        std::int64_t time = 0;
        std::string sopInstance;
    };
    static InstanceKey KeyOfInstance(const TanInstance& record);
    // Whether a stored record with key `stored` goes after a new one.
    static bool After(const InstanceKey& stored, const InstanceKey& added);

    // The index of the record of an instance set holding `sopInstance`; -1
    // when there is none.
    int FindInstance(const TanIESetBase& set, const std::string& sopInstance);
    // Where a new record goes: before the first record of its SOP class that
    // goes after it, else after the last one of the first run of its class,
    // else at the end.
    int InsertPosition(const TanIESetBase& set, const InstanceKey& key);
    // To be called after the builder inserted, or put in place of another,
    // the record at `index`.
    void InstanceInserted(const TanIESetBase& set, int index, const InstanceKey& key);
    void InstanceReplaced(const TanIESetBase& set, int index, const InstanceKey& key);

private:
    // Which records an entry was made for: an entry whose set no longer
    // holds them is made again.
    struct Stamp {
        std::size_t count = 0;
        const TanDirectoryRecord* first = nullptr;
        const TanDirectoryRecord* last = nullptr;
        static Stamp Of(const TanIESetBase& set);
        bool operator==(const Stamp&) const = default;
    };
    struct KeyEntry {
        Stamp stamp;
        std::unordered_map<std::string, TanDirectoryRecord*> records;
    };
    struct InstanceEntry {
        Stamp stamp;
        std::vector<InstanceKey> keys;  // in set order
        std::unordered_map<std::string, const TanDirectoryRecord*> records;
        // Runs of one SOP class, in set order; valid while `ordered`.
        std::vector<std::pair<std::string, int>> runs;
        // Each class in one run, each run in ascending order.
        bool ordered = true;
    };
    KeyEntry& EntryFor(const TanIESetBase& set, KeyOf keyOf);
    InstanceEntry& InstanceEntryFor(const TanIESetBase& set);
    static void Reorder(InstanceEntry& entry);

    std::unordered_map<const TanIESetBase*, KeyEntry> FKeys;
    std::unordered_map<const TanIESetBase*, InstanceEntry> FInstances;
};

}  // namespace QVN_dicom
