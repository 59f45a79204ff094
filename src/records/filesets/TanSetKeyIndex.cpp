/*
 * Answers by hash lookup and binary search what would otherwise need the key texts of every record
 * in a set. Each set has a cached entry with a stamp of its record count, first and last record; a
 * lookup rebuilds the entry when the stamp no longer fits. The builder looks up first, then
 * changes the set, then reports the change, and the reporting methods patch the entry and stamp it
 * anew without checking it. A change reported without a lookup before it would therefore leave a
 * stale entry that looks current.
 */
#include "records/filesets/TanSetKeyIndex.h"

#include <algorithm>

#include "dicom/elements/UIDGreater.h"
#include "records/filesets/TanInstance.h"
#include "records/patients/DicomTimeOfDay.h"

namespace QVN_dicom {

TanSetKeyIndex::Stamp TanSetKeyIndex::Stamp::Of(const TanIESetBase& set)
{
    // front() is undefined on an empty container, so an empty set gets a null first record.
    return {set.Records().size(), set.Records().empty() ? nullptr : set.Records().front(), set.Last()};
}

TanSetKeyIndex::KeyEntry& TanSetKeyIndex::EntryFor(const TanIESetBase& set, KeyOf keyOf)
{
    // The entry is kept per set and not per `keyOf`, so calls for one set have to pass the same
    // function.
    KeyEntry& entry = FKeys[&set];
    const Stamp now = Stamp::Of(set);
    // Records with equal keys share one map slot, so the map may hold fewer entries than the set,
    // but not more.
    if (entry.stamp == now && entry.records.size() <= now.count) return entry;
    entry.records.clear();
    // emplace leaves an existing key alone, so of several records with one key the first in set
    // order is found.
    for (TanDirectoryRecord* r : set.Records()) entry.records.emplace(keyOf(*r), r);
    entry.stamp = now;
    return entry;
}

TanDirectoryRecord* TanSetKeyIndex::Find(const TanIESetBase& set, const std::string& key, KeyOf keyOf)
{
    const KeyEntry& entry = EntryFor(set, keyOf);
    const auto found = entry.records.find(key);
    return found == entry.records.end() ? nullptr : found->second;
}

void TanSetKeyIndex::Added(const TanIESetBase& set, TanDirectoryRecord* record, KeyOf keyOf)
{
    // Relies on a Find on this set just before the record was put in: the new stamp would hide any
    // other record missing from the map.
    KeyEntry& entry = FKeys[&set];
    entry.records.emplace(keyOf(*record), record);
    entry.stamp = Stamp::Of(set);
}

TanSetKeyIndex::InstanceKey TanSetKeyIndex::KeyOfInstance(const TanInstance& record)
{
    return {record.GetReferencedSOPClassUID(), record.InstanceNumber(), DicomTimeOfDay(record.GetInstanceCreationTime()),
            record.GetReferencedSOPInstanceUID()};
}

bool TanSetKeyIndex::After(const InstanceKey& stored, const InstanceKey& added)
{
    // The instance number decides, then the creation time, then the SOP instance UID. The SOP
    // class is not compared, so callers compare records of one class only.
    if (stored.number != added.number) return stored.number > added.number;
    if (stored.time != added.time) return stored.time > added.time;
    return QVN_utility::UIDGreater(stored.sopInstance, added.sopInstance);
}

void TanSetKeyIndex::Reorder(InstanceEntry& entry)
{
    entry.runs.clear();
    entry.ordered = true;
    for (std::size_t i = 0; i < entry.keys.size(); ++i) {
        const InstanceKey& k = entry.keys[i];
        if (!entry.runs.empty() && entry.runs.back().first == k.sopClass) {
            // The same run goes on, so record i - 1 exists and has the same class.
            if (After(entry.keys[i - 1], k)) entry.ordered = false;
            ++entry.runs.back().second;
            continue;
        }
        // A class met again after another one, as in A A B A, breaks the rule of one run per
        // class.
        for (const auto& run : entry.runs)
            if (run.first == k.sopClass) entry.ordered = false;
        entry.runs.emplace_back(k.sopClass, 1);
    }
}

TanSetKeyIndex::InstanceEntry& TanSetKeyIndex::InstanceEntryFor(const TanIESetBase& set)
{
    InstanceEntry& entry = FInstances[&set];
    const Stamp now = Stamp::Of(set);
    // Here the counts must match exactly, since `keys` has one element per record, duplicates
    // included.
    if (entry.stamp == now && entry.keys.size() == now.count) return entry;
    entry.keys.clear();
    entry.records.clear();
    for (const TanDirectoryRecord* r : set.Records()) {
        entry.keys.push_back(KeyOfInstance(*static_cast<const TanInstance*>(r)));
        entry.records.emplace(entry.keys.back().sopInstance, r);
    }
    Reorder(entry);
    entry.stamp = now;
    return entry;
}

int TanSetKeyIndex::FindInstance(const TanIESetBase& set, const std::string& sopInstance)
{
    const InstanceEntry& entry = InstanceEntryFor(set);
    const auto found = entry.records.find(sopInstance);
    if (found == entry.records.end()) return -1;
    const auto& records = set.Records();
    // The map yields a record and not its place, because places shift with every insertion; the
    // search compares pointers, not texts.
    return static_cast<int>(std::find(records.begin(), records.end(), found->second) - records.begin());
}

int TanSetKeyIndex::InsertPosition(const TanIESetBase& set, const InstanceKey& key)
{
    const InstanceEntry& entry = InstanceEntryFor(set);
    const int count = static_cast<int>(entry.keys.size());
    if (entry.ordered) {
        int start = 0;
        for (const auto& [sopClass, length] : entry.runs) {
            if (sopClass == key.sopClass) {
                const auto begin = entry.keys.begin() + start, end = begin + length;
                // Binary search for the first record that goes after the new one, which needs the
                // run in ascending order. With a run at index 4 holding numbers 1, 3, 5 and a new
                // 4, two records stay before it and the result is 6.
                const auto at = std::partition_point(begin, end, [&key](const InstanceKey& k) { return !After(k, key); });
                return static_cast<int>(at - entry.keys.begin());
            }
            start += length;
        }
        return count;
    }
    // The records no longer stand in runs in order: the rule record by record.
    for (int i = 0; i < count; ++i) {
        const InstanceKey& stored = entry.keys[static_cast<std::size_t>(i)];
        if (stored.sopClass != key.sopClass) continue;
        if (After(stored, key)) return i;
        // The first run of the class ends here. With A1, B1, A3 in the set and a new A5, the
        // answer is 1, not 3.
        if (i + 1 < count && entry.keys[static_cast<std::size_t>(i + 1)].sopClass != key.sopClass) return i + 1;
    }
    return count;
}

void TanSetKeyIndex::InstanceInserted(const TanIESetBase& set, int index, const InstanceKey& key)
{
    InstanceEntry& entry = FInstances[&set];
    // `index` has to come from InsertPosition on the set as it was before the insertion, so that
    // `keys` still matches the other records.
    entry.keys.insert(entry.keys.begin() + index, key);
    entry.records[key.sopInstance] = set.Records()[static_cast<std::size_t>(index)];
    if (entry.ordered) {
        // The insert position keeps the runs in order; only the run's length
        // (or a new run at the end) changes.
        int start = 0;
        bool counted = false;
        for (auto& run : entry.runs) {
            // Both ends count as inside: a run starting at 4 with 3 records takes indexes 4 to 7,
            // where 7 appends to it.
            if (run.first == key.sopClass && index >= start && index <= start + run.second) {
                ++run.second;
                counted = true;
                break;
            }
            start += run.second;
        }
        if (!counted) Reorder(entry);
    }
    entry.stamp = Stamp::Of(set);
}

void TanSetKeyIndex::InstanceReplaced(const TanIESetBase& set, int index, const InstanceKey& key)
{
    InstanceEntry& entry = FInstances[&set];
    const std::size_t at = static_cast<std::size_t>(index);
    // Must come before the key is overwritten, as the old UID is known only from there.
    entry.records.erase(entry.keys[at].sopInstance);
    entry.keys[at] = key;
    entry.records[key.sopInstance] = set.Records()[at];
    // The new key may differ in class or number, so the runs are worked out again from the start.
    Reorder(entry);
    entry.stamp = Stamp::Of(set);
}

}  // namespace QVN_dicom
