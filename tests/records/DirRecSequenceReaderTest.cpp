// The reader: the record tree rebuilt from item order alone, left-out
// records, malformed directories, and a deep run of nested PRIVATE items.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "dicom/elements/TanDDESet.h"
#include "dicom/encoding/iDDEFactory.h"
#include "records/filesets/TanDicomDirObject.h"

using namespace QVN_dicom;
using namespace records_test;

namespace {

// "TYPE(child,child)" for each record of the sets, comma-separated.
std::string Shape(TanChildSets sets)
{
    std::string out;
    for (const TanIESetBase* s : sets) {
        for (const TanDirectoryRecord* r : s->Records()) {
            if (!out.empty()) out += ',';
            out += RecordTypeText(r->Kind());
            EXPECT_EQ(r->Kind(), s->Kind());
            const std::string children = Shape(r->ChildSets());
            if (!children.empty()) out += "(" + children + ")";
        }
    }
    return out;
}

struct ItemEntry {
    const char* type;  // null: no (0004,1430)
    std::uint16_t inUse = 0xFFFF;
};

// The items with the key each type needs to be told apart by other readers
// (Patient ID, Study, Series, Private Record or Referenced SOP Instance UID).
std::unique_ptr<TanDicomFileObject> DirectoryOf(const std::vector<ItemEntry>& entries)
{
    std::vector<iDDE*> items;
    int n = 0;
    for (const ItemEntry& s : entries) items.push_back(MakeKeyedRecordItem(s.type, ++n, s.inUse));
    return MakeDicomDir(items);
}

// The listing lines without their keys.
std::string TypesOnly(const std::string& listing)
{
    std::string out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) out += line.substr(0, line.find('\t')) + "\n";
    return out;
}

std::vector<ItemEntry> Items(const std::string& words)
{
    // Types separated by "/"; a trailing "!" marks an inactive record.
    std::vector<ItemEntry> entries;
    static std::deque<std::string> keep;  // the type texts outlive the entries
    std::istringstream in(words);
    for (std::string w; std::getline(in, w, '/');) {
        ItemEntry s;
        if (!w.empty() && w.back() == '!') {
            w.pop_back();
            s.inUse = 0;
        }
        keep.push_back(w);
        s.type = w == "-" ? nullptr : keep.back().c_str();
        entries.push_back(s);
    }
    return entries;
}

}  // namespace

TEST(DirRecSequenceReader, TreeFollowsItemOrder)
{
    struct Case {
        const char* items;
        const char* shape;
        int dropped;
    };
    const Case cases[] = {
        {"PATIENT/STUDY/SERIES/IMAGE/IMAGE/SERIES/IMAGE/STUDY/SERIES/IMAGE",
         "PATIENT(STUDY(SERIES(IMAGE,IMAGE),SERIES(IMAGE)),STUDY(SERIES(IMAGE)))", 0},
        {"PATIENT/STUDY/SERIES/IMAGE/PRIVATE/IMAGE", "PATIENT(STUDY(SERIES(IMAGE(PRIVATE),IMAGE)))", 0},
        {"PRIVATE/PRIVATE/PRIVATE", "PRIVATE(PRIVATE(PRIVATE))", 0},
        {"TOPIC/STUDY/SERIES/IMAGE", "TOPIC(STUDY(SERIES(IMAGE)))", 0},
        {"TOPIC/IMAGE/KEY OBJECT DOC/SERIES", "TOPIC(SERIES,IMAGE,KEY OBJECT DOC)", 0},
        {"PATIENT/STUDY/SERIES/KEY OBJECT DOC/SR DOCUMENT/IMAGE",
         "PATIENT(STUDY(SERIES(IMAGE,SR DOCUMENT,KEY OBJECT DOC)))", 0},
        {"PATIENT/STUDY/VISIT/RESULTS/INTERPRETATION/STUDY COMPONENT/SERIES",
         "PATIENT(STUDY(SERIES,VISIT,RESULTS(INTERPRETATION),STUDY COMPONENT))", 0},
        {"PRIVATE/TOPIC/PATIENT", "PATIENT,TOPIC,PRIVATE", 0},
        {"PATIENT/STUDY/SERIES/IMAGE ", "PATIENT(STUDY(SERIES(IMAGE)))", 0},
        // A type no open record takes closes them all: what follows at the
        // root without a PATIENT, TOPIC or PRIVATE is left out as well.
        {"PATIENT/IMAGE/STUDY", "PATIENT", 2},
        // An inactive record is read and left out with everything under it.
        {"PATIENT/STUDY!/SERIES/IMAGE/STUDY/SERIES", "PATIENT(STUDY(SERIES))", 3},
        {"PATIENT!/STUDY/PATIENT/STUDY", "PATIENT(STUDY)", 2},
        // A record no open record takes is left out with what nests under it.
        {"STUDY/SERIES/IMAGE/PATIENT/STUDY", "PATIENT(STUDY)", 3},
        {"IMAGE/PRIVATE/PATIENT", "PATIENT", 2},
        // Unknown or missing types: left out with the PRIVATE items after them;
        // the open records stay open.
        {"PATIENT/STUDY/SERIES/IMAGE/ENCAP DOC/PRIVATE/IMAGE", "PATIENT(STUDY(SERIES(IMAGE,IMAGE)))", 2},
        {"PATIENT/STUDY/SERIES/image/IMAGE", "PATIENT(STUDY(SERIES(IMAGE)))", 1},
        {"PATIENT/-/STUDY", "PATIENT(STUDY)", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        auto file = DirectoryOf(c.items[0] ? Items(c.items) : std::vector<ItemEntry>{});
        TanDicomDirObject dir(*file);
        EXPECT_TRUE(dir.IsValid());
        const TanDirRecSequence& seq = dir.DirectoryInfo().FRecords;
        EXPECT_EQ(Shape(seq.RootSets()), c.shape);
        EXPECT_EQ(seq.DroppedItems(), c.dropped);
        EXPECT_EQ(seq.ReadError(), "");
        // The directory's elements have left the file's data set.
        EXPECT_EQ(file->FData.Find(0x00041220), nullptr);
        EXPECT_EQ(file->FData.Find(0x00041130), nullptr);
        EXPECT_EQ(file->FData.Find(0x00041200), nullptr);
    }
}

// A saved directory reads back as the same tree; private children of a record
// are written after its other children.
TEST(DirRecSequenceReader, SavedTreeReadsBack)
{
    ScratchDir dir;
    {
        auto file = DirectoryOf(Items("PATIENT/STUDY/SERIES/IMAGE/IMAGE/PRIVATE/SERIES/STUDY/PRIVATE/TOPIC/IMAGE"));
        TanDicomDirObject object(*file);
        ASSERT_EQ(Shape(object.DirectoryInfo().FRecords.RootSets()),
                  "PATIENT(STUDY(SERIES(IMAGE,IMAGE(PRIVATE)),SERIES),STUDY(PRIVATE)),TOPIC(IMAGE)");
        ASSERT_EQ(object.Save(dir / "DICOMDIR"), "");
        ASSERT_EQ(object.Save(dir / "AGAIN"), "");  // a second save places the items again
    }
    EXPECT_EQ(DcmdumpComplaints(dir / "DICOMDIR"), "");
    const std::string listed = FilesetList(dir / "DICOMDIR");
    EXPECT_EQ(PydicomOffsetWalk(dir / "DICOMDIR"), listed);
    EXPECT_EQ(FilesetList(dir / "AGAIN"), listed);
    auto back = ReadWhole(dir / "DICOMDIR");
    TanDicomDirObject object(*back);
    EXPECT_EQ(Shape(object.DirectoryInfo().FRecords.RootSets()),
              "PATIENT(STUDY(SERIES(IMAGE,IMAGE(PRIVATE)),SERIES),STUDY(PRIVATE)),TOPIC(IMAGE)");
}

// Root PRIVATE records are written after every PATIENT and TOPIC subtree, so
// that item order alone would nest them under the last record written before
// them; read through the offsets they stay at the root.
TEST(DirRecSequenceReader, RootPrivateRecordStaysAtTheRootWhenReadBack)
{
    ScratchDir dir;
    {
        auto file = DirectoryOf(Items("PRIVATE/PATIENT/STUDY"));
        TanDicomDirObject object(*file);
        ASSERT_EQ(Shape(object.DirectoryInfo().FRecords.RootSets()), "PATIENT(STUDY),PRIVATE");
        ASSERT_EQ(object.Save(dir / "DICOMDIR"), "");
    }
    EXPECT_EQ(DcmdumpComplaints(dir / "DICOMDIR"), "");
    EXPECT_EQ(TypesOnly(PydicomOffsetWalk(dir / "DICOMDIR")), "PATIENT\n  STUDY\nPRIVATE\n");
    EXPECT_EQ(TypesOnly(FilesetList(dir / "DICOMDIR")), "PATIENT\n  STUDY\nPRIVATE\n");
}

TEST(DirRecSequenceReader, DirectoryWithoutItsElements)
{
    // No (0004,1220), (0004,1200), (0004,1202), (0004,1212) or (0004,1130):
    // an empty directory that still saves completely.
    auto file = MakeFile("1.2.840.10008.1.3.10", "1.2.3", {});
    TanDicomDirObject object(*file);
    EXPECT_TRUE(object.IsValid());
    EXPECT_TRUE(object.DirectoryInfo().FRecords.IsEmpty());
    EXPECT_EQ(object.FileSetIdentification().Element(), nullptr);
    ScratchDir dir;
    ASSERT_EQ(object.Save(dir / "DICOMDIR"), "");
    EXPECT_EQ(DcmdumpComplaints(dir / "DICOMDIR"), "");
    EXPECT_EQ(FileBytes(dir / "DICOMDIR").size(), 382u - 20u);  // no (0004,1130)

    // A (0004,1220) that is not a sequence is left in the data set.
    auto odd = MakeFile("1.2.840.10008.1.3.10", "1.2.3", {});
    odd->FData.InsertSorted(DirectoryFactory().NewElement(0x0004, 0x1220, {}));
    TanDicomDirObject oddObject(*odd);
    EXPECT_TRUE(oddObject.DirectoryInfo().FRecords.IsEmpty());
}

TEST(DirRecSequenceReader, MetaGroupDecidesValidity)
{
    for (const auto& [sopClass, valid] : std::vector<std::pair<std::string, bool>>{
             {"1.2.840.10008.1.3.10", true}, {"1.2.840.10008.5.1.4.1.1.2", false}, {"", false}}) {
        auto file = MakeFile(sopClass, "1.2.3", {});
        if (sopClass.empty()) file->FMeta.Remove(0x00020002);
        EXPECT_EQ(TanDicomDirObject(*file).IsValid(), valid) << sopClass;
    }
}

// 100,000 PRIVATE items, each the child of the one before: read, walked,
// saved and freed without recursion.
TEST(DirRecSequenceReader, HundredThousandNestedPrivateItems)
{
    constexpr int kDepth = 100000;
    std::vector<iDDE*> items;
    items.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) items.push_back(MakeRecordItem("PRIVATE"));
    ScratchDir dir;
    {
        auto file = MakeDicomDir(items);
        ASSERT_EQ(file->Save(dir / "NESTED"), true) << file->GetSaveError();
    }
    auto file = ReadWhole(dir / "NESTED");
    auto object = std::make_unique<TanDicomDirObject>(*file);
    const TanDirRecSequence& seq = object->DirectoryInfo().FRecords;
    ASSERT_EQ(seq.FPrivate.Count(), 1);
    int depth = 0;
    const TanDirectoryRecord* r = seq.FPrivate.At(0);
    while (r) {
        ++depth;
        const auto& children = r->ChildSets()[0]->Records();
        ASSERT_LE(children.size(), 1u);
        r = children.empty() ? nullptr : children[0];
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(seq.FPrivate.At(0)->SubtreeLength(), seq.FPrivate.SubtreeLength());
    ASSERT_EQ(object->Save(dir / "SAVED"), "");
    object.reset();
    // The listing indents each level by two more spaces, some 10 GB in all:
    // it goes to /dev/null, and the saved file's tree is checked above.
    CommandResult listed = records_test::Run(Quote(FilesetTool()) + " list " + Quote(dir / "SAVED") + " >/dev/null");
    EXPECT_EQ(listed.status, 0);
}
