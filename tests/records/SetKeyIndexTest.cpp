// Instance records placed through the builder's key index stand where the
// placing rule puts them, record by record: before the first record of
// their SOP class that goes after them (Instance Number, then Instance
// Creation Time, then the greater SOP Instance UID), else after the first run
// of their class, else at the end; a second file of a stored SOP instance
// adds nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "dicom/elements/UIDGreater.h"
#include "records/filesets/TanGeneralDirectoryInfo.h"
#include "records/patients/DicomTimeOfDay.h"

using namespace QVN_dicom;
using namespace records_test;

namespace {

struct Key {
    std::string sopClass;
    int number;
    std::string time;
    std::string uid;
};

bool After(const Key& stored, const Key& added)
{
    if (stored.number != added.number) return stored.number > added.number;
    const auto a = DicomTimeOfDay(stored.time), b = DicomTimeOfDay(added.time);
    if (a != b) return a > b;
    return QVN_utility::UIDGreater(stored.uid, added.uid);
}

// The placing rule, one record after the other.
void Place(std::vector<Key>& keys, const Key& key)
{
    for (const Key& k : keys)
        if (k.uid == key.uid) return;
    const int count = static_cast<int>(keys.size());
    for (int i = 0; i < count; ++i) {
        if (keys[static_cast<std::size_t>(i)].sopClass != key.sopClass) continue;
        if (After(keys[static_cast<std::size_t>(i)], key)) {
            keys.insert(keys.begin() + i, key);
            return;
        }
        if (i + 1 < count && keys[static_cast<std::size_t>(i + 1)].sopClass != key.sopClass) {
            keys.insert(keys.begin() + i + 1, key);
            return;
        }
    }
    keys.push_back(key);
}

std::unique_ptr<TanImageIE> Record(const Key& k)
{
    auto file = MakeFile(k.sopClass, k.uid, {{0x00080013, k.time}, {0x00200013, std::to_string(k.number)}});
    return std::make_unique<TanImageIE>(*file, "F" + k.uid.substr(k.uid.rfind('.') + 1));
}

}  // namespace

TEST(SetKeyIndex, PlacesRecordsAsTheRuleDoes)
{
    const char* classes[] = {"1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.4", "1.2.840.10008.5.1.4.1.1.7"};
    const char* times[] = {"", "101010", "101010.5", "235959"};
    struct Case {
        const char* name;
        int stored;  // records already in the set, appended in any order (as read from a DICOMDIR)
        int classCount;
    };
    for (const Case& c : {Case{"one class", 0, 1}, Case{"three classes", 0, 3}, Case{"after a read set", 40, 3}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        TanGeneralDirectoryInfo directory;
        TanIESet<TanImageIE> set;
        std::vector<Key> model;
        for (int i = 0; i < 800; ++i) {
            // Few numbers and times, so that ties reach the UID; some UIDs again.
            const int n = static_cast<int>(random() % 900);
            Key k{classes[random() % static_cast<unsigned>(c.classCount)], static_cast<int>(random() % 30) - 3,
                  times[random() % 4], "1.2.826.0.9." + std::to_string(n < 800 ? i : n - 800)};
            if (i < c.stored) {
                model.push_back(k);
                set.Append(Record(k));
                continue;
            }
            Place(model, k);
            auto file = MakeFile(k.sopClass, k.uid, {{0x00080013, k.time}, {0x00200013, std::to_string(k.number)}});
            directory.InsertInstance(set, *file, "F" + std::to_string(i));
        }
        std::vector<std::string> placed, expected;
        for (const TanDirectoryRecord* r : set.Records())
            placed.push_back(static_cast<const TanImageIE*>(r)->GetReferencedSOPInstanceUID());
        for (const Key& k : model) expected.push_back(k.uid);
        EXPECT_EQ(placed, expected);
    }
}
