// The record tree of a DICOMDIR read from a file: each record's parent comes
// from the offsets (0004,1200), (0004,1400) and (0004,1420), whatever the
// order of the items; offsets that cannot be followed give the tree of the
// item order, with a line for the log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "dicom/elements/TanDDESet.h"
#include "dicom/elements/TanItems.h"
#include "records/filesets/TanDicomDirObject.h"
#include "records/filesets/TanDicomFileSet.h"

using namespace QVN_dicom;
using namespace records_test;

namespace {

// "TYPE#n(children)" for each record, n being the item's place (from 1) in
// the sequence, which the key of each record carries.
std::string Shape(TanChildSets sets)
{
    std::string out;
    for (const TanIESetBase* s : sets) {
        for (const TanDirectoryRecord* r : s->Records()) {
            if (!out.empty()) out += ',';
            std::string key;
            for (std::uint32_t tag : {0x00100020u, 0x0020000Du, 0x0020000Eu, 0x00041432u, 0x00041511u})
                if (key.empty()) key = r->KeyText(tag);
            out += std::string(RecordTypeText(r->Kind())) + "#" + key.substr(key.rfind('.') + 1);
            const std::string children = Shape(r->ChildSets());
            if (!children.empty()) out += "(" + children + ")";
        }
    }
    return out;
}

// One offset to write: item `from` (from 1; 0 for (0004,1200)) gets in its
// `next` (0004,1400) or lower (0004,1420) element the start of item `to`
// (from 1; 0 for the value 0) plus `plus` bytes.
struct Link {
    int from;
    char which;  // 'n' next, 'l' lower, 'f' the first-record offset
    int to;
    int plus = 0;
};

std::vector<std::string> Split(const std::string& words)
{
    std::vector<std::string> out;
    std::istringstream in(words);
    for (std::string w; std::getline(in, w, '/');) out.push_back(w);
    return out;
}

// Writes a DICOMDIR of the items (types separated by "/", a trailing "!"
// for an inactive record) and then the offsets of `links` into its bytes.
std::string WriteLinked(const ScratchDir& dir, const std::string& types, const std::vector<Link>& links)
{
    std::vector<iDDE*> items;
    int n = 0;
    for (std::string type : Split(types)) {
        std::uint16_t inUse = 0xFFFF;
        if (type.back() == '!') {
            type.pop_back();
            inUse = 0;
        }
        items.push_back(MakeKeyedRecordItem(type.c_str(), ++n, inUse));
    }
    {
        auto file = MakeDicomDir(items);
        EXPECT_TRUE(file->Save(dir / "RAW")) << file->GetSaveError();
    }
    // Where each item starts and where its offset values lie in the file.
    auto file = ReadWhole(dir / "RAW");
    std::vector<std::uint32_t> start(1, 0), next(1, 0), lower(1, 0);
    const iDDE* first = file->FData.Find(0x00041200);
    TanItems list(file->FData.Find(0x00041220)->Cast<TanDDESequenceValue>());
    for (int i = 0; i < list.Count(); ++i) {
        const iDDE* item = file->FData.Find(0x00041220)->Cast<TanDDESequenceValue>()->At(i);
        start.push_back(item->FValueOffset - 8);
        next.push_back(list.Item(i)->Find(0x00041400)->FValueOffset);
        lower.push_back(list.Item(i)->Find(0x00041420)->FValueOffset);
    }
    std::vector<unsigned char> bytes = FileBytes(dir / "RAW");
    for (const Link& l : links) {
        const std::uint32_t at = l.which == 'f' ? first->FValueOffset : l.which == 'n' ? next[l.from] : lower[l.from];
        const std::uint32_t value = (l.to ? start[static_cast<std::size_t>(l.to)] : 0) + static_cast<std::uint32_t>(l.plus);
        for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<unsigned char>(value >> (8 * b));
    }
    const std::string path = dir / "DICOMDIR";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace

TEST(DirectoryTreeFromOffsets, ParentsComeFromTheOffsets)
{
    struct Case {
        const char* name;
        const char* types;
        std::vector<Link> links;
        const char* shape;
        int dropped;
        const char* note;  // a part of the log line; "" for none
    };
    // Pre-order items P S R I I with all offsets right.
    const std::vector<Link> preorder = {{0, 'f', 1}, {1, 'l', 2}, {2, 'l', 3}, {3, 'l', 4}, {4, 'n', 5}};
    const auto with = [&preorder](std::vector<Link> extra) {
        std::vector<Link> all = preorder;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const char* byOrder = "PATIENT#1(STUDY#2(SERIES#3(IMAGE#4,IMAGE#5)))";
    const Case cases[] = {
        // Level by level, as gdcmgendir writes: by item order the second
        // patient would take every study.
        {"level by level", "PATIENT/PATIENT/STUDY/STUDY/SERIES/SERIES/IMAGE/IMAGE",
         {{0, 'f', 1}, {1, 'n', 2}, {1, 'l', 3}, {2, 'l', 4}, {3, 'l', 5}, {4, 'l', 6}, {5, 'l', 7}, {6, 'l', 8}},
         "PATIENT#1(STUDY#3(SERIES#5(IMAGE#7))),PATIENT#2(STUDY#4(SERIES#6(IMAGE#8)))", 0, ""},
        {"chain order, not item order", "PATIENT/STUDY/SERIES/IMAGE/IMAGE",
         {{0, 'f', 1}, {1, 'l', 2}, {2, 'l', 3}, {3, 'l', 5}, {5, 'n', 4}},
         "PATIENT#1(STUDY#2(SERIES#3(IMAGE#5,IMAGE#4)))", 0, ""},
        {"pre-order", "PATIENT/STUDY/SERIES/IMAGE/IMAGE", preorder, byOrder, 0, ""},
        // Records the offsets leave out, or that cannot stand where they are.
        {"unreached", "PATIENT/STUDY/SERIES/IMAGE/IMAGE", {{0, 'f', 1}, {1, 'l', 2}},
         "PATIENT#1(STUDY#2)", 3, "3 directory record(s) that no offset reaches are left out."},
        {"image beside a study", "PATIENT/STUDY/SERIES/IMAGE/IMAGE",
         {{0, 'f', 1}, {1, 'l', 2}, {2, 'n', 4}, {2, 'l', 3}, {3, 'l', 5}}, "PATIENT#1(STUDY#2(SERIES#3(IMAGE#5)))", 1,
         ""},
        {"inactive study", "PATIENT/STUDY!/SERIES/IMAGE/IMAGE", preorder, "PATIENT#1", 4, ""},
        // Offsets that cannot be followed: the item order decides.
        {"no first offset", "PATIENT/STUDY/SERIES/IMAGE/IMAGE", with({{0, 'f', 0}}), byOrder, 0,
         "no offset of its first record"},
        {"offset inside an item", "PATIENT/STUDY/SERIES/IMAGE/IMAGE", with({{3, 'l', 4, 2}}), byOrder, 0,
         "is not the start of a record"},
        {"offset past the sequence", "PATIENT/STUDY/SERIES/IMAGE/IMAGE", with({{5, 'n', 5, 100000}}), byOrder, 0,
         "is not the start of a record"},
        {"loop", "PATIENT/STUDY/SERIES/IMAGE/IMAGE", with({{5, 'n', 4}}), byOrder, 0, "is reached twice"},
        {"two parents", "PATIENT/STUDY/SERIES/IMAGE/IMAGE", with({{2, 'n', 3}}), byOrder, 0, "is reached twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = WriteLinked(dir, c.types, c.links);
        auto file = ReadWhole(path);
        TanDicomDirObject object(*file);
        const TanDirRecSequence& seq = object.DirectoryInfo().FRecords;
        EXPECT_EQ(Shape(seq.RootSets()), c.shape);
        EXPECT_EQ(seq.DroppedItems(), c.dropped);
        if (*c.note) {
            EXPECT_NE(seq.ReadNote().find(c.note), std::string::npos) << seq.ReadNote();
        } else {
            EXPECT_EQ(seq.ReadNote(), "");
        }
        // The file-set service hands the line to the log, with the file.
        TanDicomFileSet set;
        std::vector<std::string> logged;
        set.OnLog = [&logged](const std::string& line) { logged.push_back(line); };
        ASSERT_TRUE(set.OpenDicomDir(path));
        if (*c.note) {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(path), std::string::npos) << logged[0];
            EXPECT_NE(logged[0].find(c.note), std::string::npos) << logged[0];
        } else {
            EXPECT_TRUE(logged.empty());
        }
    }
}
