/*
 * Checks the tree of patients, studies, series and image records, from text fields reached by
 * index up to the list that owns whole patients. Each level owns the one below through its lists,
 * and studies, series and records also point back to their parent, so a clone has to rebuild those
 * pointers as well as copy the data. RichPatient builds a fully populated tree for the clone and
 * destruction tests. Live counters in TanBufferObject show whether source addresses are copied and
 * freed as often as they should be. The global character set is shared by all tests here, so a
 * test that changes it must put it back.
 */
#include "records/patients/TabPatientList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "PatientListTestTree.h"

namespace {

using namespace testtree;

TEST(TabContainers, FieldsByIndex)
{
    TabPatientContainer patient;
    TabStudyContainer study;
    TabSeriesContainer series;
    EXPECT_EQ(patient.GetCount(), 5);
    EXPECT_EQ(study.GetCount(), 9);
    EXPECT_EQ(series.GetCount(), 8);

    EXPECT_EQ(study.GetField(8), "");
    // An index outside the fields reads as the text 0, gives a null address, and is ignored by
    // SetField.
    EXPECT_EQ(study.GetField(9), "0");
    EXPECT_EQ(study.GetField(-1), "0");
    EXPECT_EQ(study.FieldAddress(9), nullptr);
    EXPECT_EQ(study.FieldAddress(-1), nullptr);
    // Stops the test here on null, because the next line writes through the address.
    ASSERT_NE(study.FieldAddress(5), nullptr);
    *study.FieldAddress(5) = "HEAD";
    EXPECT_EQ(study.GetField(5), "HEAD");
    study.SetField(9, "X");
    study.SetField(-1, "X");
    for (int i = 0; i < 9; ++i) EXPECT_NE(study.GetField(i), "X");

    // The character set sits in the last field of each container: 7 for a series, 4 for a patient,
    // 8 for a study. The font charset is derived from it, Cyrillic giving 204 and Hebrew 177, and
    // an empty field gives the default, 1.
    series.SetField(7, "ISO_IR 144");
    EXPECT_EQ(series.GetFontCharset(), 204);
    patient.SetField(4, "ISO_IR 138");
    EXPECT_EQ(patient.GetFontCharset(), 177);
    EXPECT_EQ(study.GetFontCharset(), 1);

    auto copy = study.Clone();
    study.SetField(5, "CHANGED");
    EXPECT_EQ(copy->GetField(5), "HEAD");
}

TEST(TabContainers, NewContainersTakeGlobalCharSet)
{
    EXPECT_EQ(TabPatientContainer().GetField(4), "");
    // GlobalCharSet returns a reference, so this assignment changes what containers built from now
    // on start with.
    GlobalCharSet() = "ISO_IR 100";
    EXPECT_EQ(TabPatientContainer().GetField(4), "ISO_IR 100");
    EXPECT_EQ(TabStudyContainer().GetField(8), "ISO_IR 100");
    EXPECT_EQ(TabSeriesContainerNode().GetField(7), "ISO_IR 100");
    // Cleared again because other tests expect new containers to have an empty character set. The
    // checks above do not abort on failure, so this line is still reached.
    GlobalCharSet().clear();
}

TEST(TabContainers, UnicodeFieldsByCharacterSet)
{
    struct Case {
        const char* charset;
        std::string bytes;
        const char* unicode;
    };
    // Expected values are UTF-8. Byte \x80 tells cp1252 from Latin-1: it is the euro sign in the
    // first and a control character in the second. ISO_IR 192 is already UTF-8, so its bytes pass
    // through unchanged.
    const Case cases[] = {
        {"ISO_IR 100", "Buc^J\xE9r\xF4me", "Buc^J\xC3\xA9r\xC3\xB4me"},
        {"", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},  // cp1252 when none is given
        {"ISO_IR 144", "\xBB\xEE", "\xD0\x9B\xD1\x8E"},
        {"ISO_IR 138", "\xF9", "\xD7\xA9"},
        {"ISO_IR 192", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        TabPatientContainer p;
        p.SetField(4, c.charset);
        p.SetField(1, c.bytes);
        EXPECT_EQ(p.GetUnicodeField(1), c.unicode) << c.charset;
    }
    TabPatientContainer p;
    // Index 5 is one past the last patient field; here the result is empty, unlike the 0 that
    // GetField returns for a study.
    EXPECT_EQ(p.GetUnicodeField(5), "");
}

TEST(TabSeriesContainerNode, CountsFollowTheLists)
{
    // 12 and 3 are stated counts, reported as long as the lists are empty. Once entries exist the
    // list length wins: two added images give 2, not 12 or 14, and the stated count drops to 0.
    TabSeriesContainerNode s(12, 3);
    EXPECT_EQ(s.GetImageCount(), 12);
    EXPECT_EQ(s.GetOtherCount(), 3);
    EXPECT_EQ(s.FFirstIndex, 0u);
    EXPECT_EQ(s.FLocationStatus, 1);
    EXPECT_EQ(s.FStudy, nullptr);
    EXPECT_EQ(s.FSourceAddress, nullptr);
    s.AddImage(TabImageRecord(std::make_unique<TabDICOMFileInfo>()));
    s.AddImage(TabImageRecord(std::make_unique<TabDICOMFileInfo>()));
    EXPECT_EQ(s.GetImageCount(), 2);
    EXPECT_EQ(s.FImageCount, 0);
    // Pushed straight into the list without a method of the node, yet GetOtherCount still has to
    // notice it.
    s.FFiles.push_back("a");
    EXPECT_EQ(s.GetOtherCount(), 1);
    EXPECT_EQ(s.FOtherCount, 0);
    for (const auto& r : s.FImages) EXPECT_EQ(r->FSeries, &s);

    // More than 65,535 images index correctly.
    s.FFirstIndex = 70000;
    // An index cut to 16 bits would come back as 70000 - 65536 = 4464.
    EXPECT_EQ(s.Clone()->FFirstIndex, 70000u);

    auto address = std::unique_ptr<TanBufferObject>(new TanBufferObject);
    ASSERT_TRUE(address->Append(4));
    s.SetSourceAddress(std::move(address));
    // Taken while the first address holds its block. The second address adds one and
    // SetSourceAddress frees the first, so the number is unchanged; Clear then frees the last one,
    // giving blocks - 1.
    const long blocks = TanBufferObject::LiveBlocks();
    auto other = std::unique_ptr<TanBufferObject>(new TanBufferObject);
    ASSERT_TRUE(other->Append(8));
    s.SetSourceAddress(std::move(other));
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks);
    s.Clear();
    EXPECT_TRUE(s.FImages.empty());
    EXPECT_TRUE(s.FFiles.empty());
    EXPECT_EQ(s.FSourceAddress, nullptr);
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks - 1);
}

// A patient with two studies of three series each; every series has two
// records with a finding, a folder, files and a source address.
std::unique_ptr<TabPatientContainerNode> RichPatient()
{
    auto patient = Patient("ID1", "DOE^JANE");
    patient->SetField(2, "19600102");
    patient->SetField(3, "F");
    patient->SetField(4, "ISO_IR 100");
    for (int st = 0; st < 2; ++st) {
        auto study = Study("1.2." + std::to_string(st), "CT,MR");
        // Index 4 is redirected to 9, which is out of range and ignored, so the loop leaves the
        // CT,MR field alone.
        for (int i = 2; i <= 8; ++i) study->SetField(i == 4 ? 9 : i, "study" + std::to_string(st) + "_" + std::to_string(i));
        study->SetField(4, "CT,MR");
        for (int se = 0; se < 3; ++se) {
            const std::string uid = "1.2." + std::to_string(st) + "." + std::to_string(se);
            // The stated 7 images differ from the two added below, so a clone reporting the stated
            // number would be noticed.
            auto series = std::make_unique<TabSeriesContainerNode>(7, 2);
            for (int i = 0; i < 8; ++i) series->SetField(i, uid + "_text" + std::to_string(i));
            series->SetField(1, uid);
            series->FFolder = "/data/" + uid + "/";
            series->FFirstIndex = 70000u + static_cast<std::uint32_t>(se);
            series->FLocationStatus = se;
            series->FFiles = {uid + "_a", uid + "_b"};
            auto address = std::unique_ptr<TanBufferObject>(new TanBufferObject);
            const unsigned char bytes[] = {192, 168, static_cast<unsigned char>(st), static_cast<unsigned char>(se)};
            address->Append(4, bytes);
            // Position 2 is neither the start nor the end of the four bytes, so a clone that
            // resets or recomputes it fails. The last two bytes hold the study and series numbers,
            // which exposes mixed-up addresses.
            address->Seek(2);
            series->SetSourceAddress(std::move(address));
            for (int r = 0; r < 2; ++r) {
                auto record = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>();
                record->FFileName.Set(uid + "_img" + std::to_string(r));
                record->FPixelRepresentation = 1;
                record->FFrameCount = 2;
                // The tables must exist before entry 1, the last of two, is written.
                record->AllocateFrameTables(2);
                record->FFrameSizes[1] = 1000u + static_cast<std::uint32_t>(r);
                record->FFrameOffsets[1] = 2000u + static_cast<std::uint32_t>(r);
                auto finding = std::make_unique<TsgLUMEDAInfo>();
                finding->FKey = uid;
                finding->FText = "finding " + std::to_string(r);
                finding->FX = r;
                record->FFindings.push_back(std::move(finding));
                // Moving the record leaves the local pointer null, so everything has to be filled
                // in before this step. The same holds for the series and the study below.
                series->AddImage(TabImageRecord(std::move(record)));
            }
            study->AddSeries(std::move(series));
        }
        patient->AddStudy(std::move(study));
    }
    return patient;
}

TEST(TabPatientContainerNode, CloneIsIndependent)
{
    auto source = RichPatient();
    const long blocksBefore = TanBufferObject::LiveBlocks();
    auto copy = source->Clone();
    // Two studies of three series give six source addresses, each copied into a block of its own.
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocksBefore + 6);
    // Kept only to compare addresses; it is not dereferenced after the source is gone.
    const TabPatientContainerNode* sourceAddress = source.get();
    source.reset();  // the copy must not refer to anything of it
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocksBefore);

    EXPECT_EQ(copy->GetField(0), "ID1");
    EXPECT_EQ(copy->GetField(1), "DOE^JANE");
    EXPECT_EQ(copy->GetField(2), "19600102");
    EXPECT_EQ(copy->GetField(4), "ISO_IR 100");
    ASSERT_EQ(copy->FStudies.size(), 2u);
    for (int st = 0; st < 2; ++st) {
        const auto& study = copy->FStudies[static_cast<std::size_t>(st)];
        EXPECT_EQ(study->FPatient, copy.get());
        EXPECT_NE(study->FPatient, sourceAddress);
        EXPECT_EQ(study->GetField(1), "1.2." + std::to_string(st));
        EXPECT_EQ(study->GetField(4), "CT,MR");
        EXPECT_EQ(study->GetField(7), "study" + std::to_string(st) + "_7");
        ASSERT_EQ(study->FSeriesList.size(), 3u);
        for (int se = 0; se < 3; ++se) {
            const std::string uid = "1.2." + std::to_string(st) + "." + std::to_string(se);
            TabSeriesContainerNode& series = *study->FSeriesList[static_cast<std::size_t>(se)];
            // Back pointers must lead to the parent inside the copy, since the source tree no
            // longer exists.
            EXPECT_EQ(series.FStudy, study.get());
            EXPECT_EQ(series.GetField(1), uid);
            EXPECT_EQ(series.GetField(6), uid + "_text6");
            EXPECT_EQ(series.FFolder, "/data/" + uid + "/");
            EXPECT_EQ(series.FFirstIndex, 70000u + static_cast<std::uint32_t>(se));
            EXPECT_EQ(series.FLocationStatus, se);
            EXPECT_EQ(series.FFiles, (std::vector<std::string>{uid + "_a", uid + "_b"}));
            EXPECT_EQ(series.GetImageCount(), 2);
            EXPECT_EQ(series.GetOtherCount(), 2);
            ASSERT_NE(series.FSourceAddress, nullptr);
            // The copy must own its bytes, otherwise it would point into a buffer freed with the
            // source.
            EXPECT_TRUE(series.FSourceAddress->FOwnsBuffer);
            ASSERT_EQ(series.FSourceAddress->FSize, 4u);
            EXPECT_EQ(series.FSourceAddress->FPosition, 2u);
            EXPECT_EQ(series.FSourceAddress->FBuffer[0], 192);
            EXPECT_EQ(series.FSourceAddress->FBuffer[2], st);
            EXPECT_EQ(series.FSourceAddress->FBuffer[3], se);
            ASSERT_EQ(series.FImages.size(), 2u);
            for (int r = 0; r < 2; ++r) {
                const TabImageRecord& record = series.FImages[static_cast<std::size_t>(r)];
                EXPECT_EQ(record->FSeries, &series);
                EXPECT_EQ(record->FFileName.View(), uid + "_img" + std::to_string(r));
                ASSERT_NE(record.WithPixelRepresentation(), nullptr);
                EXPECT_EQ(record.WithPixelRepresentation()->FPixelRepresentation, 1);
                ASSERT_TRUE(record->HasFrameTables());
                EXPECT_EQ(record->FFrameSizes[1], 1000u + static_cast<std::uint32_t>(r));
                EXPECT_EQ(record->FFrameOffsets[1], 2000u + static_cast<std::uint32_t>(r));
                ASSERT_EQ(record->FFindings.size(), 1u);
                EXPECT_EQ(record->FFindings[0]->FKey, uid);
                EXPECT_EQ(record->FFindings[0]->FText, "finding " + std::to_string(r));
                EXPECT_EQ(record->FFindings[0]->FX, r);
            }
        }
    }
}

TEST(TabSeriesContainerNode, CloneKeepsStatedCountsAndStudy)
{
    TabStudyContainerNode study;
    auto series = std::make_unique<TabSeriesContainerNode>(12, 3);
    // The study takes ownership and returns a plain pointer, which is valid only while the study
    // keeps the series.
    TabSeriesContainerNode* held = study.AddSeries(std::move(series));
    auto copy = held->Clone();
    // A series cloned alone still points to the original study, unlike one cloned along with its
    // patient. That pointer does not own the study, so the study has to outlive the copy.
    EXPECT_EQ(copy->FStudy, &study);
    EXPECT_EQ(copy->GetImageCount(), 12);
    EXPECT_EQ(copy->GetOtherCount(), 3);
    EXPECT_EQ(copy->FSourceAddress, nullptr);
    EXPECT_TRUE(copy->FImages.empty());

    // Empty entries stay empty entries.
    held->FImages.emplace_back();
    // The default-built record holds nothing, so cloning must carry it over without dereferencing
    // it.
    auto withEmpty = held->Clone();
    ASSERT_EQ(withEmpty->FImages.size(), 1u);
    EXPECT_FALSE(withEmpty->FImages[0]);
}

TEST(TabPatientList, DestroyingFreesEverything)
{
    // The counters span the whole process, so the checks use differences from these starting
    // values.
    const long objects = TanBufferObject::LiveObjects();
    const long blocks = TanBufferObject::LiveBlocks();
    {
        TabPatientList list(3);
        EXPECT_EQ(list.FMode, 3);
        list.FPatients.push_back(RichPatient());
        list.FPatients.push_back(RichPatient());
        // Two patients with two studies of three series each make 12 addresses.
        EXPECT_EQ(TanBufferObject::LiveObjects(), objects + 12);
        list.Clear();
        EXPECT_TRUE(list.FPatients.empty());
        EXPECT_EQ(TanBufferObject::LiveObjects(), objects);
        // Filled again after Clear so that the list's destructor has a tree to free at the end of
        // the scope.
        list.FPatients.push_back(RichPatient());
    }
    EXPECT_EQ(TanBufferObject::LiveObjects(), objects);
    EXPECT_EQ(TanBufferObject::LiveBlocks(), blocks);
}

}  // namespace

// A record with the pixel representation is deleted, cloned and recognised
// as what it is, also when it was handed over as a plain record.
TEST(TabImageRecord, RecordWithPixelRepresentationHandedOverAsPlain)
{
    // The record is deleted through a pointer to its base, which is undefined behaviour without a
    // virtual destructor.
    static_assert(std::has_virtual_destructor_v<TabDICOMFileInfo>);
    auto derived = std::make_unique<TsgDICOMFileInfoWithPixelRepresentation>();
    derived->FPixelRepresentation = 1;
    derived->FFileName.Set("IM1");
    // From here the static type is the plain record, so WithPixelRepresentation and Clone must
    // find the real type from the object itself.
    std::unique_ptr<TabDICOMFileInfo> plain = std::move(derived);
    TabImageRecord record(std::move(plain));
    ASSERT_NE(record.WithPixelRepresentation(), nullptr);
    EXPECT_EQ(record.WithPixelRepresentation()->FPixelRepresentation, 1);
    const TabImageRecord copy = record.Clone();
    ASSERT_NE(copy.WithPixelRepresentation(), nullptr);
    EXPECT_EQ(copy->FFileName.View(), "IM1");
    // A genuinely plain record must give null instead of a wrongly cast pointer.
    EXPECT_EQ(TabImageRecord(std::make_unique<TabDICOMFileInfo>()).WithPixelRepresentation(), nullptr);
    record.Reset();
    EXPECT_FALSE(record);
}
