// Directory building (order of patients, studies, series, instances; refusals;
// duplicate instances) and the file-set service (error folder and log,
// DICOMDIR and "StatInfo.dat" writing, patient lists with first indices).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "RecordFixtures.h"
#include "dicom/DicomBytes.h"
#include "dicom/elements/TanDDESet.h"
#include "dicom/files/TanDicomFileObject.h"
#include "records/images/TabDICOMFileWriteRead.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "records/filesets/TanDicomDirObject.h"
#include "records/filesets/TanDicomFileSet.h"

using namespace QVN_dicom;
using testbytes::Quote;
using testbytes::RunCommand;
using testbytes::TempDir;
namespace fs = std::filesystem;

namespace {

// Writes the files a JSON list describes into `folder` (fileset_make.py).
void Make(const std::string& folder, const std::string& json)
{
    TempDir specDir;
    const std::string spec = specDir.File("spec.json");
    ASSERT_TRUE(testbytes::WriteBytes(spec, testbytes::Text(json)));
    ASSERT_EQ(RunCommand(std::string(recordtest::Python()) + " " + RECORDS_TEST_DIR "/fileset_make.py " +
                         Quote(folder) + " < " + Quote(spec)),
              0);
}

std::string SampleDicomDir()
{
    return std::string(ORVENIX_TESTDATA) + "/filesets/pydicom_dicomdirtests/DICOMDIR";
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> FileIds(const TanIESetBase& set)
{
    std::vector<std::string> ids;
    for (const TanDirectoryRecord* r : set.Records()) ids.push_back(r->KeyText(0x00041500));
    return ids;
}

// Builds the folder with an error folder: each file's builder text, with
// " -> DESTINATION" when the file was moved. The build refuses a file.
std::map<std::string, std::string> BuildRefusing(const std::string& folder, const std::string& errors)
{
    TanDicomFileSet service(errors);
    std::map<std::string, std::string> results;
    service.OnFileResult = [&](const std::string& name, const std::string& text, const std::string& moved) {
        results[name] = text + (moved.empty() ? "" : " -> " + moved);
    };
    EXPECT_FALSE(service.BuildFromFolder(folder));
    return results;
}

}  // namespace

TEST(TMToTime, ExamplesAndUnreadableTexts)
{
    struct Case {
        const char* text;
        std::int64_t ms;
    } cases[] = {
        {"", 0},          {"093000", 34200000}, {"09:30", 34200000},  {"123456.789", 45296789},
        {"12:34:56.7", 45296700}, {"2400", 0},  {"1260", 43200000},   {"235959.999", 86399999},
        {"12345.1234567", 0},     {"1:30", 0},  {"09:3", 32580000},   {"0930.", 34200000},
    };
    for (const Case& c : cases) EXPECT_EQ(TanGeneralDirectoryInfo::TMToTime(c.text), c.ms) << c.text;
}

// Files added one after another, in the order given, stand in the order
// expected. Each case writes its files, adds them and reads the file IDs
// of one set.
struct OrderCase {
    const char* name;
    const char* files;  // JSON list for fileset_make.py
    const char* level;  // "patient", "study", "series", "image"
    std::vector<std::string> expected;  // file IDs of the first file of each record, in set order
};

class BuildOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BuildOrder, SetOrder)
{
    const OrderCase& c = GetParam();
    TempDir dir;
    Make(dir.Path(), c.files);
    TanDicomDirObject object;
    TanGeneralDirectoryInfo& info = object.DirectoryInfo();
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
        const std::string name = "F" + std::to_string(i);
        if (!fs::exists(dir.File(name))) break;
        ASSERT_EQ(object.AddFile(dir.Path(), name), "") << name;
    }
    const std::string level = c.level;
    std::vector<std::string> got;
    // The first IMAGE file ID under each record of the level.
    const auto firstImage = [](const TanDirectoryRecord* r) {
        while (r->Kind() != TanRecordKind::Image) {
            const TanIESetBase* set = r->ChildSets()[0];
            if (set->IsEmpty()) return std::string("?");
            r = set->RecordAt(0);
        }
        return r->KeyText(0x00041500);
    };
    const TanIESetBase* set = &info.FRecords.FPatient;
    if (level != "patient") set = set->RecordAt(0)->ChildSets()[0];
    if (level == "series" || level == "image") set = set->RecordAt(0)->ChildSets()[0];
    if (level == "image") set = set->RecordAt(0)->ChildSets()[0];
    for (const TanDirectoryRecord* r : set->Records()) got.push_back(firstImage(r));
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildOrder,
    ::testing::Values(
        OrderCase{"PatientsByName",
                  R"([{"path":"F0","patient_name":"B","patient_id":"1","study_uid":"1.1"},
                      {"path":"F1","patient_name":"A","patient_id":"2","study_uid":"1.2"},
                      {"path":"F2","patient_name":"C","patient_id":"3","study_uid":"1.3"}])",
                  "patient", {"F1", "F0", "F2"}},
        // One record per Patient ID: a file of patient C named AA joins C.
        OrderCase{"PatientIdFoundAnywhere",
                  R"([{"path":"F0","patient_name":"B","patient_id":"1","study_uid":"1.1"},
                      {"path":"F1","patient_name":"A","patient_id":"2","study_uid":"1.2"},
                      {"path":"F2","patient_name":"C","patient_id":"3","study_uid":"1.3"},
                      {"path":"F3","patient_name":"AA","patient_id":"3","study_uid":"1.4"}])",
                  "patient", {"F1", "F0", "F2"}},
        OrderCase{"StudiesByDate",
                  R"([{"path":"F0","study_uid":"1.1","study_date":"20050101"},
                      {"path":"F1","study_uid":"1.2","study_date":"20041231"}])",
                  "study", {"F1", "F0"}},
        OrderCase{"StudiesByTimeOfDay",
                  R"([{"path":"F0","study_uid":"1.1","study_time":"1530"},
                      {"path":"F1","study_uid":"1.2","study_time":"09:00:00"}])",
                  "study", {"F1", "F0"}},
        OrderCase{"StudiesByNumericUid",
                  R"([{"path":"F0","study_uid":"1.2.10","study_time":null},
                      {"path":"F1","study_uid":"1.2.9","study_time":null}])",
                  "study", {"F1", "F0"}},
        OrderCase{"LaterDateEarlierTime",
                  R"([{"path":"F0","study_uid":"1.1","study_date":"20050101","study_time":"120000"},
                      {"path":"F1","study_uid":"1.2","study_date":"20050102","study_time":"080000"}])",
                  "study", {"F0", "F1"}},
        OrderCase{"SeriesGroupedByModality",
                  R"([{"path":"F0","series_uid":"2.1","modality":"CT","series_number":"1"},
                      {"path":"F1","series_uid":"2.2","modality":"MR","series_number":"1"},
                      {"path":"F2","series_uid":"2.3","modality":"CT","series_number":"2"}])",
                  "series", {"F0", "F2", "F1"}},
        OrderCase{"SeriesNumberBeforeDate",
                  R"([{"path":"F0","series_uid":"2.1","series_number":"5","series_date":"20040101"},
                      {"path":"F1","series_uid":"2.2","series_number":"3","series_date":"20060101"}])",
                  "series", {"F1", "F0"}},
        OrderCase{"SeriesTimeBreaksTies",
                  R"([{"path":"F0","series_uid":"2.1","series_time":"1200"},
                      {"path":"F1","series_uid":"2.2","series_time":"1100"}])",
                  "series", {"F1", "F0"}},
        // One record per Series Instance UID: a file with a smaller number joins it.
        OrderCase{"SeriesUidFoundAnywhere",
                  R"([{"path":"F0","series_uid":"2.1","series_number":"4"},
                      {"path":"F1","series_uid":"2.2","series_number":"2"},
                      {"path":"F2","series_uid":"2.1","series_number":"1"}])",
                  "series", {"F1", "F0"}},
        OrderCase{"InstancesByNumber",
                  R"([{"path":"F0","instance_number":"3"},{"path":"F1","instance_number":"1"},
                      {"path":"F2","instance_number":"2"}])",
                  "image", {"F1", "F2", "F0"}},
        OrderCase{"InstancesByCreationTimeThenUid",
                  R"([{"path":"F0","creation_time":"1000","sop_uid":"1.5.1"},
                      {"path":"F1","creation_time":"0900","sop_uid":"1.5.3"},
                      {"path":"F2","creation_time":"1000","sop_uid":"1.5.10"},
                      {"path":"F3","creation_time":"1000","sop_uid":"1.5.9"}])",
                  "image", {"F1", "F0", "F3", "F2"}},
        OrderCase{"MissingNumberSortsAsOne",
                  R"([{"path":"F0","instance_number":"2"},{"path":"F1","instance_number":null},
                      {"path":"F2","instance_number":"0"}])",
                  "image", {"F2", "F1", "F0"}},
        OrderCase{"InstancesGroupedByClass",
                  R"([{"path":"F0","instance_number":"1"},{"path":"F1","instance_number":"2"},
                      {"path":"F2","instance_number":"1","sop_class":"1.2.840.10008.5.1.4.1.1.7"},
                      {"path":"F3","instance_number":"3"}])",
                  "image", {"F0", "F1", "F3", "F2"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(BuildRefusals, TextsWordForWord)
{
    TempDir dir;
    Make(dir.Path(), R"([{"path":"sr","sop_class":"1.2.840.10008.5.1.4.1.1.88.11","pixels":false},
                         {"path":"pat","sop_class":"1.2.840.10008.3.1.2.1.4","pixels":false},
                         {"path":"unknown","sop_class":"1.2.3.4.5.6","pixels":false}])");
    testbytes::WriteBytes(dir.File("text.txt"), testbytes::Text("not dicom"));
    const std::string meta = "1.2.840.10008.1.2.1";
    // A DICOMDIR-class file, and a Part 10 file without data-set elements.
    fs::create_directory(dir.File("sub"));
    ASSERT_EQ(RunCommand("cp " + Quote(SampleDicomDir()) + " " + Quote(dir.File("sub/OTHERDIR"))), 0);
    testbytes::WriteBytes(dir.File("empty"), testbytes::Part10(testbytes::Meta(meta), {}));

    TanDicomDirObject object;
    EXPECT_EQ(object.AddFile(dir.Path(), "sub/OTHERDIR"), "The file \"sub\\OTHERDIR\" is Dicom Directory File.");
    EXPECT_EQ(object.AddFile(dir.Path(), "pat"), "Unsupported Information Entity for the file\"pat\".");
    EXPECT_EQ(object.AddFile(dir.Path(), "unknown"), "Unsupported Information Entity for the file\"unknown\".");
    EXPECT_FALSE(object.AddFile(dir.Path(), "text.txt").empty());
    EXPECT_EQ(object.AddFile(dir.Path(), "empty"), "A content of the file \"empty\" is empty.");
    EXPECT_TRUE(object.DirectoryInfo().FRecords.IsEmpty());
    EXPECT_EQ(object.AddFile(dir.Path(), "sr"), "");
    const auto* series = static_cast<const TanSeriesIE*>(
        object.DirectoryInfo().FRecords.FPatient.At(0)->FStudy.At(0)->FSeries.RecordAt(0));
    EXPECT_EQ(series->FSrDocument.Count(), 1);
    EXPECT_EQ(series->FImage.Count(), 0);
}

// Four files, the last one not DICOM, in a subfolder.
constexpr const char* kThreeGood = R"([{"path":"IM1","instance_number":"1"},{"path":"IM2","instance_number":"2"},
                                        {"path":"S/IM3","instance_number":"3"}])";

TEST(FileSetBuild, RefusedFileLoggedAndMovedUnderAFreeName)
{
    TempDir set, errors;
    Make(set.Path(), kThreeGood);
    testbytes::WriteBytes(set.File("S/IM1"), testbytes::Text("not dicom"));
    testbytes::WriteBytes(set.File("S/LOG.TXT"), testbytes::Text("companion"));
    testbytes::WriteBytes(errors.File("IM1"), testbytes::Text("taken"));
    testbytes::WriteBytes(set.File("StatInfo.DAT"), testbytes::Text("old"));
    testbytes::WriteBytes(set.File("S/dicomdir"), testbytes::Text("own"));

    TanDicomFileSet service(errors.Path() + "/");
    EXPECT_EQ(service.ErrorFolder(), errors.Path());
    std::vector<std::pair<int, int>> progress;
    service.OnProgress = [&](int total, int added) { progress.emplace_back(total, added); };
    EXPECT_FALSE(service.BuildFromFolder(set.Path()));
    EXPECT_TRUE(service.IsValid());
    EXPECT_EQ(service.Folder(), set.Path() + "/");
    // The set's own files are neither listed nor refused; LOG.TXT is refused.
    ASSERT_EQ(progress.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(progress[static_cast<std::size_t>(i)], std::make_pair(5, i + 1));
    EXPECT_FALSE(fs::exists(set.File("S/IM1")));
    EXPECT_EQ(ReadText(errors.File("IM1")), "taken");
    EXPECT_EQ(ReadText(errors.File("IM1_1")), "not dicom");
    EXPECT_TRUE(fs::exists(errors.File("LOG_1.TXT")) || fs::exists(errors.File("LOG.TXT")));
    EXPECT_EQ(ReadText(set.File("StatInfo.DAT")), "old");
    EXPECT_EQ(ReadText(set.File("S/dicomdir")), "own");

    const std::string log = ReadText(errors.File("DicomkDirErrors.log"));
    const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} Error : [^\r\n]+\r\n)");
    std::size_t lines = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) ++lines;
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_EQ(std::regex_replace(log, line, ""), "");
}

TEST(FileSetBuild, WithoutErrorFolderNothingMoves)
{
    TempDir set;
    Make(set.Path(), kThreeGood);
    testbytes::WriteBytes(set.File("S/IM4"), testbytes::Text("not dicom"));
    TanDicomFileSet service("");
    EXPECT_FALSE(service.BuildFromFolder(set.Path() + "/"));
    EXPECT_EQ(service.Folder(), set.Path() + "/");
    EXPECT_TRUE(fs::exists(set.File("S/IM4")));
    EXPECT_FALSE(fs::exists(set.File("DicomkDirErrors.log")));
}

TEST(FileSetBuild, DuplicateInstanceKeepsNewerFileAndMovesTheOther)
{
    TempDir set, errors;
    Make(set.Path(), R"([{"path":"OLD","sop_uid":"1.7.1","mtime":1000000000},
                         {"path":"NEW","sop_uid":"1.7.1","mtime":1100000000}])");
    TanDicomFileSet service(errors.Path());
    std::vector<std::string> displaced;
    service.OnDisplaced = [&](const std::string& loser, const std::string& winner, const std::string& moved) {
        displaced.push_back(loser + ">" + winner + ">" + moved);
    };
    EXPECT_TRUE(service.BuildFromFolder(set.Path()));
    ASSERT_EQ(displaced.size(), 1u);
    EXPECT_EQ(displaced[0], "OLD>NEW>" + errors.File("OLD"));
    EXPECT_FALSE(fs::exists(set.File("OLD")));
    EXPECT_TRUE(fs::exists(set.File("NEW")));
    const auto& images = static_cast<const TanSeriesIE*>(service.DirObject()
                                                             ->DirectoryInfo()
                                                             .FRecords.FPatient.At(0)
                                                             ->FStudy.At(0)
                                                             ->FSeries.RecordAt(0))
                             ->FImage;
    EXPECT_EQ(FileIds(images), std::vector<std::string>{"NEW"});
    EXPECT_NE(ReadText(errors.File("DicomkDirErrors.log")).find("\"OLD\""), std::string::npos);

    // Without an error folder the losing file stays where it is.
    TempDir again;
    Make(again.Path(), R"([{"path":"A","sop_uid":"1.7.1","mtime":1100000000},
                           {"path":"B","sop_uid":"1.7.1","mtime":1000000000}])");
    TanDicomFileSet quiet("");
    displaced.clear();
    quiet.OnDisplaced = service.OnDisplaced;
    EXPECT_TRUE(quiet.BuildFromFolder(again.Path()));
    ASSERT_EQ(displaced.size(), 1u);
    EXPECT_TRUE(fs::exists(again.File("A")) && fs::exists(again.File("B")));
}

TEST(FileSetSave, OldDicomDirSurvivesABuildThatAddsNothing)
{
    TempDir set;
    Make(set.Path(), kThreeGood);
    TanDicomFileSet service("");
    ASSERT_TRUE(service.BuildFromFolder(set.Path()));
    ASSERT_TRUE(service.SaveDicomDir());
    const std::string before = ReadText(set.File("DICOMDIR"));
    for (const char* name : {"IM1", "IM2", "S/IM3"}) fs::remove(set.File(name));
    testbytes::WriteBytes(set.File("junk"), testbytes::Text("junk"));
    EXPECT_FALSE(service.BuildFromFolder(set.Path()));
    EXPECT_FALSE(service.SaveDicomDir());
    EXPECT_EQ(service.LastError(), "The structure 'Dicom File Set' is not initialized.");
    EXPECT_FALSE(service.SaveStatInfo());
    EXPECT_EQ(service.LastError(), "The structure 'Dicom File Set' is not initialized.");
    EXPECT_EQ(ReadText(set.File("DICOMDIR")), before);
    TabPatientList list(3);
    EXPECT_FALSE(service.FillPatientList(list));
    EXPECT_EQ(service.LastError(), "Dicom Directory Object isn't initialized.");
}

TEST(FileSetSave, FailedWriteKeepsOldDicomDir)
{
    if (::geteuid() == 0) {
        // Root writes into a read-only folder; make the target a folder instead.
        TempDir set;
        Make(set.Path(), kThreeGood);
        TanDicomFileSet service("");
        ASSERT_TRUE(service.BuildFromFolder(set.Path()));
        fs::create_directory(set.File("DICOMDIR"));
        testbytes::WriteBytes(set.File("DICOMDIR/keep"), testbytes::Text("keep"));
        EXPECT_FALSE(service.SaveDicomDir());
        EXPECT_EQ(service.LastError().rfind("Can't save the file \"" + set.File("DICOMDIR") + "\". ", 0), 0u)
            << service.LastError();
        EXPECT_EQ(ReadText(set.File("DICOMDIR/keep")), "keep");
        return;
    }
    TempDir set;
    Make(set.Path(), kThreeGood);
    TanDicomFileSet service("");
    ASSERT_TRUE(service.BuildFromFolder(set.Path()));
    ASSERT_TRUE(service.SaveDicomDir());
    const std::string before = ReadText(set.File("DICOMDIR"));
    ::chmod(set.Path().c_str(), 0555);
    EXPECT_FALSE(service.SaveDicomDir());
    ::chmod(set.Path().c_str(), 0755);
    EXPECT_EQ(ReadText(set.File("DICOMDIR")), before);
}

TEST(FileSetOpen, NotADicomDir)
{
    TempDir set;
    Make(set.Path(), kThreeGood);
    TanDicomFileSet service("");
    EXPECT_FALSE(service.OpenDicomDir(set.File("IM1")));
    EXPECT_EQ(service.LastError(), "The file \"" + set.File("IM1") + "\" isn't Dicom Directory File.");
    EXPECT_EQ(service.Folder(), "");
}

namespace {

// Runs of "StatInfo.dat": for every series of the list, the file names of
// records [first, first + count).
void ExpectRunsAligned(const std::string& folder, const TabPatientList& list, std::size_t expectedRecords)
{
    const auto bytes = testbytes::ReadBytes(folder + "StatInfo.dat");
    ASSERT_TRUE(bytes);
    TabDICOMFileWriteRead reader;
    auto records = reader.ReadAll(bytes->data(), bytes->size());
    ASSERT_EQ(records.size(), expectedRecords);
    for (const auto& patient : list.FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList) {
                ASSERT_EQ(series->FImages.size(), static_cast<std::size_t>(series->FImageCount));
                for (std::size_t i = 0; i < series->FImages.size(); ++i) {
                    const std::size_t at = series->FFirstIndex + i;
                    ASSERT_LT(at, records.size());
                    EXPECT_EQ(records[at]->FFileName.View(), series->FImages[i]->FFileName.View());
                }
            }
}

}  // namespace

TEST(FileSetIndexes, FirstIndicesFilteredStudyAndCutFile)
{
    TempDir set;
    // Patient A: study 1 with series of 5 and 3 images; patient B: 4 images.
    std::string json = "[";
    for (int i = 0; i < 5; ++i)
        json += R"({"path":"A/B/S1_)" + std::to_string(i) + R"(","patient_name":"A","patient_id":"A","series_uid":"2.1","instance_number":")" +
                std::to_string(i + 1) + "\"},";
    for (int i = 0; i < 3; ++i)
        json += R"({"path":"A/S2_)" + std::to_string(i) + R"(","patient_name":"A","patient_id":"A","series_uid":"2.2","series_number":"2","instance_number":")" +
                std::to_string(i + 1) + "\"},";
    for (int i = 0; i < 4; ++i)
        json += R"({"path":"P2_)" + std::to_string(i) + R"(","patient_name":"B","patient_id":"B","study_uid":"1.9","series_uid":"2.3","instance_number":")" +
                std::to_string(i + 1) + "\"}" + (i < 3 ? "," : "]");
    Make(set.Path(), json);
    // A copy of one image cut short inside its pixel data.
    {
        auto bytes = testbytes::ReadBytes(set.File("A/S2_1"));
        ASSERT_TRUE(bytes);
        bytes->resize(bytes->size() - 4);
        testbytes::WriteBytes(set.File("A/S2_1"), *bytes);
    }
    TanDicomFileSet service("");
    ASSERT_TRUE(service.BuildFromFolder(set.Path()));
    ASSERT_TRUE(service.SaveDicomDir());
    EXPECT_FALSE(service.SaveStatInfo());
    EXPECT_EQ(service.LastError(), "Error of saving StatInfo.dat.");

    TabPatientList list(3);
    ASSERT_TRUE(service.FillPatientList(list));
    ASSERT_EQ(list.FPatients.size(), 2u);
    const auto& a = *list.FPatients[0]->FStudies[0];
    ASSERT_EQ(a.FSeriesList.size(), 2u);
    EXPECT_EQ(a.FSeriesList[0]->FFirstIndex, 0u);
    EXPECT_EQ(a.FSeriesList[1]->FFirstIndex, 5u);
    EXPECT_EQ(list.FPatients[1]->FStudies[0]->FSeriesList[0]->FFirstIndex, 8u);
    // Series folders: the shortest folder of its files; the records keep the
    // whole file ID and the node knows the set's root.
    EXPECT_EQ(a.FSeriesList[0]->FFolder, set.Path() + "/A/B/");
    EXPECT_EQ(a.FSeriesList[0]->FFileSetFolder, set.Path() + "/");
    EXPECT_EQ(a.FSeriesList[0]->FImages[0]->FFileName.View(), "A\\B\\S1_0");
    EXPECT_EQ(a.GetField(4), "CT");
    ExpectRunsAligned(service.Folder(), list, 12);
    // The placeholder of the cut file.
    {
        const auto bytes = testbytes::ReadBytes(set.File("StatInfo.dat"));
        TabDICOMFileWriteRead reader;
        auto records = reader.ReadAll(bytes->data(), bytes->size());
        EXPECT_EQ(records[6]->FFileName.View(), "A\\S2_1");
        EXPECT_EQ(records[6]->FFrameCount, -1);
    }

    // Only patient B's study through its UID: its first index stays 8.
    TabFiltersContainer filter;
    for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
    *filter.GetField(TabFiltersContainer::kStudyUid) = TabStringFieldString("1.9");
    TanDicomFileSet reader("");
    ASSERT_TRUE(reader.OpenDicomDir(set.File("DICOMDIR")));
    TabPatientList filtered(0);
    ASSERT_TRUE(reader.FillPatientListFiltered(filtered, filter));
    ASSERT_EQ(filtered.FPatients.size(), 1u);
    EXPECT_EQ(filtered.FPatients[0]->GetField(0), "B");
    const auto& series = *filtered.FPatients[0]->FStudies[0]->FSeriesList[0];
    EXPECT_EQ(series.FFirstIndex, 8u);
    EXPECT_TRUE(series.FImages.empty());
    EXPECT_EQ(series.FImageCount, 4);
}

// More than 65,535 IMAGE records: one header read once, its keys changed in
// memory for every record (16 patients x 16 studies x 16 series x 17 images),
// written as a DICOMDIR and read back.
TEST(FileSetIndexes, FirstIndicesPast65535)
{
    TempDir set;
    Make(set.Path(), R"([{"path":"IM","patient_id":"P00","study_uid":"1.00","series_uid":"2.0000",
                          
                          "sop_uid":"3.0000000"}])");
    TanDicomFileObject file;
    ASSERT_EQ(file.ReadHeader(set.File("IM"), false), "");
    iDDE* patientId = file.FData.Find(0x00100020);
    iDDE* studyUid = file.FData.Find(0x0020000D);
    iDDE* seriesUid = file.FData.Find(0x0020000E);
    iDDE* sopUid = file.FData.Find(0x00080018);
    iDDE* metaUid = file.FMeta.Find(0x00020003);
    ASSERT_TRUE(patientId && studyUid && seriesUid && sopUid && metaUid);
    TanDicomDirObject object;
    constexpr int kLevel = 16, kImages = 17;
    char text[64];
    for (int p = 0; p < kLevel; ++p) {
        std::snprintf(text, sizeof text, "P%02d", p);
        patientId->SetText(text);
        for (int st = 0; st < kLevel; ++st) {
            std::snprintf(text, sizeof text, "1.%02d", st);
            studyUid->SetText(text);
            for (int se = 0; se < kLevel; ++se) {
                std::snprintf(text, sizeof text, "2.%02d%02d", st, se);
                seriesUid->SetText(text);
                for (int i = 0; i < kImages; ++i) {
                    std::snprintf(text, sizeof text, "3.%02d%02d%02d%01d", p, st, se, i % 10);
                    if (i >= 10) text[0] = '4';
                    sopUid->SetText(text);
                    metaUid->SetText(text);
                    ASSERT_EQ(object.DirectoryInfo().AddFileObject(file, "IM"), "");
                }
            }
        }
    }
    ASSERT_EQ(object.Save(set.File("DICOMDIR")), "");
    TanDicomFileSet service("");
    ASSERT_TRUE(service.OpenDicomDir(set.File("DICOMDIR")));
    TabPatientList list(0);
    ASSERT_TRUE(service.FillPatientList(list));
    ASSERT_EQ(list.FPatients.size(), static_cast<std::size_t>(kLevel));
    std::uint32_t expected = 0;
    for (const auto& patient : list.FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList) {
                EXPECT_EQ(series->FFirstIndex, expected);
                EXPECT_EQ(series->FImageCount, kImages);
                expected += kImages;
            }
    EXPECT_EQ(expected, static_cast<std::uint32_t>(kLevel * kLevel * kLevel * kImages));
    EXPECT_GT(list.FPatients.back()->FStudies.back()->FSeriesList.back()->FFirstIndex, 65535u);
}

TEST(FileSetHarness, BuildThenListPatientsFiltered)
{
    TempDir set, errors;
    Make(set.Path(), R"([{"path":"A/IM1","patient_name":"ANN","patient_id":"1","study_uid":"1.1","study_date":"20040101"},
                         {"path":"A/IM2","patient_name":"ANN","patient_id":"1","study_uid":"1.2","study_date":"20060101",
                          "series_uid":"2.2"},
                         {"path":"BOB","patient_name":"BOB","patient_id":"2","study_uid":"1.3","series_uid":"2.3"}])");
    testbytes::WriteBytes(set.File("A/BAD"), testbytes::Text("bad"));
    std::string out;
    EXPECT_EQ(RunCommand(std::string(FILESET_EXE) + " build " + Quote(set.Path()) + " --errors " + Quote(errors.Path()) +
                             " 2>/dev/null | sort",
                         &out),
              0);
    EXPECT_NE(out.find("added\tA/IM1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("refused\tA/BAD\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\tmoved\t" + errors.File("BAD") + "\n"), std::string::npos) << out;

    const std::string list = std::string(FILESET_EXE) + " list --patients " + Quote(set.File("DICOMDIR"));
    out.clear();
    ASSERT_EQ(RunCommand(list + " PATIENT_NAME=A* STUDY_DATE_FROM=20050101", &out), 0);
    EXPECT_EQ(out,
              "PATIENT\t1\tANN\t\t\tISO_IR 6\n"
              "  STUDY\tS1\t1.2\t20060101\t120000\tCT\t\t\t\tISO_IR 6\n"
              "    SERIES\t1\t2.2\t\t\tCT\t\t\tISO_IR 6\tfirst=1\timages=1\tothers=0\tfolder=" +
                  set.Path() + "/A/\n"
                               "      IMAGE\tA\\IM2\n");
    out.clear();
    ASSERT_EQ(RunCommand(list + " SERIES_UID=2.3", &out), 0);
    EXPECT_NE(out.find("first=2\timages=1"), std::string::npos) << out;
    EXPECT_NE(RunCommand(list + " NOT_A_FIELD=1 2>/dev/null", &out), 0);
}

// A link to a file outside the folder is refused (its target is no DICOM
// file) and moved into the error folder as the link it is: renamed, or made
// again as a link when the error folder lies on another file system. The
// target's bytes never land in the error folder, and the target stays.
TEST(FileSetHarness, RefusedLinkIsMovedAsALinkNeverItsTarget)
{
    TempDir set, outside, sameDevice;
    Make(set.Path(), R"([{"path":"IM1"}])");
    testbytes::WriteBytes(outside.File("secret"), testbytes::Text("root:x:0:0:secret"));
    // Another file system where the machine has one (a memory file system).
    char shm[] = "/dev/shm/orvenix-errors-XXXXXX";
    const char* otherDevice = ::mkdtemp(shm);
    struct Case {
        const char* name;
        std::string errors;
    };
    std::vector<Case> cases = {{"same file system", sameDevice.Path() + "/errors"}};
    if (otherDevice) cases.push_back({"another file system", std::string(otherDevice) + "/errors"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::symlink(outside.File("secret").c_str(), set.File("LINK").c_str()), 0);
        std::string out;
        EXPECT_EQ(RunCommand(std::string(FILESET_EXE) + " build " + Quote(set.Path()) + " --errors " + Quote(c.errors) +
                                 " 2>/dev/null",
                             &out),
                  1);
        const std::string moved = c.errors + "/LINK";
        EXPECT_NE(out.find("refused\tLINK\t"), std::string::npos) << out;
        EXPECT_NE(out.find("\tmoved\t" + moved + "\n"), std::string::npos) << out;
        struct stat st {};
        EXPECT_NE(::lstat(set.File("LINK").c_str(), &st), 0);
        ASSERT_EQ(::lstat(moved.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(fs::read_symlink(moved).string(), outside.File("secret"));
        EXPECT_EQ(ReadText(outside.File("secret")), "root:x:0:0:secret");
        // No file of the error folder holds the target's bytes.
        for (const auto& entry : fs::directory_iterator(c.errors))
            if (!entry.is_symlink()) {
                EXPECT_EQ(ReadText(entry.path().string()).find("secret"), std::string::npos);
            }
    }
    if (otherDevice) fs::remove_all(otherDevice);
}

// A file without one of the UIDs that tell studies, series and instances
// apart is refused with the missing attribute and the file named, and goes to
// the error folder; it joins no record of another file. One whose Study
// Instance UID lies past the header read's 102,400 bytes (a private element
// of 110,000 bytes before it) is refused too, said not to have it within
// them; one without it whose header ends inside them (a private element of
// 70,000 bytes) is said to have none. So is one whose first element runs past
// them (a Language Code Sequence of 2,600 items, an Image Type of 104 KB):
// its SOP Instance UID, the first key in the file after it, is not within
// them; the file is not said to be empty.
TEST(FileSetBuild, FilesWithoutUidsAreRefusedAndMoved)
{
    struct Case {
        const char* path;
        const char* json;  // the keys that leave elements out
        const char* text;
    };
    const Case cases[] = {
        {"NOSTUDY", R"("omit":["StudyInstanceUID"])", "The file \"NOSTUDY\" has no Study Instance UID (0020,000D)."},
        {"NOSERIES", R"("omit":["SeriesInstanceUID"])", "The file \"NOSERIES\" has no Series Instance UID (0020,000E)."},
        {"NOSOP1", R"("omit":["SOPInstanceUID"],"meta_omit":["MediaStorageSOPInstanceUID"])",
         "The file \"NOSOP1\" has no SOP Instance UID (0008,0018)."},
        {"NOSOP2", R"("omit":["SOPInstanceUID"],"meta_omit":["MediaStorageSOPInstanceUID"],"instance_number":"2")",
         "The file \"NOSOP2\" has no SOP Instance UID (0008,0018)."},
        {"NOMETASOP", R"("meta_omit":["MediaStorageSOPInstanceUID"])",
         "The file \"NOMETASOP\" has no Media Storage SOP Instance UID (0002,0003)."},
        {"FARSTUDY", R"("private_bytes":110000)",
         "The file \"FARSTUDY\" has no Study Instance UID (0020,000D) within the first 102,400 bytes of its header "
         "read."},
        {"NOSTUDYNEAR", R"("omit":["StudyInstanceUID"],"private_bytes":70000)",
         "The file \"NOSTUDYNEAR\" has no Study Instance UID (0020,000D)."},
        {"FARSOP1", R"("language_items":2600)",
         "The file \"FARSOP1\" has no SOP Instance UID (0008,0018) within the first 102,400 bytes of its header "
         "read."},
        {"FARSOP2", R"("image_type_bytes":104000)",
         "The file \"FARSOP2\" has no SOP Instance UID (0008,0018) within the first 102,400 bytes of its header "
         "read."},
    };
    TempDir set, errors;
    std::string json = R"([{"path":"GOOD"})";
    for (const Case& c : cases) json += std::string(R"(,{"path":")") + c.path + "\"," + c.json + "}";
    Make(set.Path(), json + "]");
    std::map<std::string, std::string> results = BuildRefusing(set.Path(), errors.Path());
    EXPECT_EQ(results["GOOD"], "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(results[c.path], std::string(c.text) + " -> " + errors.File(c.path));
        EXPECT_FALSE(fs::exists(set.File(c.path)));
        EXPECT_NE(ReadText(errors.File("DicomkDirErrors.log")).find(c.text), std::string::npos);
    }
    // The file refused for lying past the header read does hold it.
    std::string dumped;
    ASSERT_EQ(RunCommand("dcmdump +P 0020,000D " + Quote(errors.File("FARSTUDY")), &dumped), 0);
    EXPECT_NE(dumped.find("[1.2.3.1]"), std::string::npos) << dumped;
    for (const char* far : {"FARSOP1", "FARSOP2"}) {
        ASSERT_EQ(RunCommand("dcmdump +P 0008,0018 " + Quote(errors.File(far)), &dumped), 0);
        EXPECT_NE(dumped.find("[1.2.3.9."), std::string::npos) << far << "\n" << dumped;
    }
    TanDicomFileSet service("");
    ASSERT_TRUE(service.BuildFromFolder(set.Path()));
    const auto& patients = service.DirObject()->DirectoryInfo().FRecords.FPatient;
    ASSERT_EQ(patients.Count(), 1);
    ASSERT_EQ(patients.At(0)->FStudy.Count(), 1);
    ASSERT_EQ(patients.At(0)->FStudy.At(0)->FSeries.Count(), 1);
    EXPECT_EQ(FileIds(static_cast<const TanSeriesIE*>(patients.At(0)->FStudy.At(0)->FSeries.RecordAt(0))->FImage),
              std::vector<std::string>{"GOOD"});
}

// Names with a "\", a control character, or a blank at the start or end of a
// component would be written under a file ID that finds no file: they are
// refused and moved under their own name; other names stay as they are.
TEST(FileSetBuild, NamesThatCannotBeFileIdsAreRefused)
{
    struct Case {
        const char* name;
        const char* reason;  // "" for a name that is taken
    };
    const Case cases[] = {
        {"A\\B", "it holds a \"\\\"."},
        {"ctl\x01x", "it holds a control character."},
        {"tab\tx", "it holds a control character."},
        {" lead", "a name in it begins or ends with a blank."},
        {"trail ", "a name in it begins or ends with a blank."},
        {"dir /IM", "a name in it begins or ends with a blank."},
        {"inner blank", ""},
        {"d\xc3\xa9j\xc3\xa0", ""},
    };
    TempDir set, errors;
    std::string json = "[";
    int n = 0;
    for (const Case& c : cases) {
        std::string escaped;
        for (const char ch : std::string(c.name)) {
            if (ch == '\\') escaped += "\\\\";
            else if (static_cast<unsigned char>(ch) < 0x20) escaped += "\\u00" + std::string(ch < 0x10 ? "0" : "1") + "0123456789abcdef"[ch & 15];
            else escaped += ch;
        }
        json += std::string(n ? "," : "") + R"({"path":")" + escaped + R"(","instance_number":")";
        json += std::to_string(++n) + "\"}";
    }
    Make(set.Path(), json + "]");
    std::map<std::string, std::string> results = BuildRefusing(set.Path(), errors.Path());
    ASSERT_EQ(results.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = fs::path(c.name).filename().string();
        if (*c.reason) {
            EXPECT_EQ(results[c.name], "The file name \"" + std::string(c.name) + "\" cannot be a file ID: " + c.reason +
                                           " -> " + errors.File(base));
            EXPECT_TRUE(fs::exists(errors.File(base)));
            EXPECT_FALSE(fs::exists(set.File(c.name)));
        } else {
            EXPECT_EQ(results[c.name], "");
        }
    }
    // What stays builds without a refusal.
    TanDicomFileSet service(errors.Path());
    ASSERT_TRUE(service.BuildFromFolder(set.Path()));
    ASSERT_TRUE(service.SaveDicomDir());
    ASSERT_TRUE(service.SaveStatInfo()) << service.LastError();
    const auto& images =
        static_cast<const TanSeriesIE*>(
            service.DirObject()->DirectoryInfo().FRecords.FPatient.At(0)->FStudy.At(0)->FSeries.RecordAt(0))
            ->FImage;
    EXPECT_EQ(FileIds(images), (std::vector<std::string>{"inner blank", "d\xc3\xa9j\xc3\xa0"}));
}

// A named pipe would block the open until a writer came: it is passed over
// with a log line. Should it be opened anyway, a writer arrives after ten
// seconds so that the test ends and fails.
TEST(FileSetBuild, NamedPipeIsPassedOverWithoutBlocking)
{
    TempDir set, errors;
    Make(set.Path(), R"([{"path":"IM1"}])");
    ASSERT_EQ(::mkfifo(set.File("PIPE").c_str(), 0644), 0);
    std::mutex lock;
    std::condition_variable done;
    bool finished = false, rescued = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (done.wait_for(guard, std::chrono::seconds(10), [&] { return finished; })) return;
        const int fd = ::open(set.File("PIPE").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            rescued = true;
            ::close(fd);
        }
    });
    TanDicomFileSet service(errors.Path());
    std::vector<std::string> skipped, logged;
    service.OnSkipped = [&](const std::string& name, const std::string& reason) { skipped.push_back(name + ": " + reason); };
    service.OnLog = [&](const std::string& line) { logged.push_back(line); };
    const bool built = service.BuildFromFolder(set.Path());
    // Named directly, the pipe is opened without waiting and refused.
    TanDicomDirObject direct;
    const std::string refused = direct.AddFile(set.Path(), "PIPE");
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    EXPECT_FALSE(rescued);
    EXPECT_TRUE(built);
    EXPECT_EQ(refused, "Unable to open the file \"" + set.File("PIPE") + "\" to read.");
    const std::string reason = "The file \"PIPE\" is not a regular file and is passed over.";
    EXPECT_EQ(skipped, std::vector<std::string>{"PIPE: " + reason});
    EXPECT_EQ(logged, std::vector<std::string>{reason});
    EXPECT_NE(ReadText(errors.File("DicomkDirErrors.log")).find(reason), std::string::npos);
    EXPECT_TRUE(fs::exists(set.File("PIPE")));
}

// "StatInfo.dat" replaces the old file only when every record is written and
// the DICOMDIR of the same build was saved; otherwise the old DICOMDIR and
// "StatInfo.dat" stay byte for byte, and the error names the reason.
TEST(FileSetSave, FileSizeLimitKeepsOldDicomDirAndStatInfo)
{
    std::string json = "[";
    for (int i = 0; i < 40; ++i) json += std::string(i ? "," : "") + R"({"path":"IM)" + std::to_string(i) + R"(","instance_number":")" + std::to_string(i) + "\"}";
    json += "]";
    // The sizes a build of the 40 files writes.
    TempDir probe;
    Make(probe.Path(), json);
    ASSERT_EQ(RunCommand(std::string(FILESET_EXE) + " build " + Quote(probe.Path()) + " >/dev/null"), 0);
    const auto dicomdirSize = fs::file_size(probe.File("DICOMDIR"));
    const auto statInfoSize = fs::file_size(probe.File("StatInfo.dat"));
    ASSERT_LT(dicomdirSize + 1000, statInfoSize);
    struct Case {
        const char* name;
        std::uintmax_t limit;
    };
    for (const Case& c : {Case{"DICOMDIR too large", dicomdirSize - 100}, Case{"StatInfo.dat too large", (dicomdirSize + statInfoSize) / 2}}) {
        SCOPED_TRACE(c.name);
        TempDir set;
        Make(set.Path(), R"([{"path":"IM0","instance_number":"0"}])");
        ASSERT_EQ(RunCommand(std::string(FILESET_EXE) + " build " + Quote(set.Path()) + " >/dev/null"), 0);
        const std::string oldDicomDir = ReadText(set.File("DICOMDIR")), oldStatInfo = ReadText(set.File("StatInfo.dat"));
        Make(set.Path(), json);
        std::string out;
        EXPECT_EQ(RunCommand("prlimit --fsize=" + std::to_string(c.limit) + " " + FILESET_EXE + " build " +
                                 Quote(set.Path()) + " 2>&1 >/dev/null",
                             &out),
                  1);
        EXPECT_NE(out.find("File too large"), std::string::npos) << out;
        EXPECT_EQ(ReadText(set.File("DICOMDIR")), oldDicomDir);
        EXPECT_EQ(ReadText(set.File("StatInfo.dat")), oldStatInfo);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(set.Path())) names.push_back(entry.path().filename().string());
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0)
            << "a temporary file was left behind";
    }
    // Without the DICOMDIR of the build saved, "StatInfo.dat" is not written.
    TempDir set;
    Make(set.Path(), json);
    testbytes::WriteBytes(set.File("StatInfo.dat"), testbytes::Text("old"));
    TanDicomFileSet service("");
    ASSERT_TRUE(service.BuildFromFolder(set.Path()));
    EXPECT_FALSE(service.SaveStatInfo());
    EXPECT_NE(service.LastError().find("Error of saving StatInfo.dat."), std::string::npos);
    EXPECT_EQ(ReadText(set.File("StatInfo.dat")), "old");
    // Files a stopped save may leave are the set's own, never taken as images.
    for (const char* name : {".DICOMDIR.12.0.previous", ".StatInfo.dat.12.0.1f.tmp", ".DICOMDIR.12.1.2e.tmp"})
        EXPECT_TRUE(TanDicomFileSet::IsFileSetFile(std::string("A/") + name)) << name;
    EXPECT_FALSE(TanDicomFileSet::IsFileSetFile(".DICOMDIRX"));
    ASSERT_TRUE(service.SaveDicomDir());
    EXPECT_TRUE(service.SaveStatInfo());
    EXPECT_EQ(fs::file_size(set.File("StatInfo.dat")), statInfoSize);
}

// An image whose file gives no record gets a placeholder in "StatInfo.dat";
// the harness names it and says why. Files that hold no image (an image
// without Pixel Data, a structured report beside it) are no failure of the
// build; an image whose record cannot be made (an RLE frame cut short) is,
// with the service's text.
TEST(FileSetHarness, OnlyImagesWithoutTheirRecordFailTheBuild)
{
    const struct {
        const char* what;
        bool cutFrame;
        int status;
        const char* said;
    } cases[] = {
        {"no image in two files", false, 0, ""},
        {"and an image without its record", true, 1, "\"StatInfo.dat\" is saved without the records of 1 image.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir set, logs;
        Make(set.Path(), R"([{"path":"IM1","instance_number":"1"},{"path":"NOPIXELS","instance_number":"2","pixels":false},
                             {"path":"SR","sop_class":"1.2.840.10008.5.1.4.1.1.88.11","modality":"SR","pixels":false}])");
        if (c.cutFrame) {
            ASSERT_EQ(RunCommand(std::string(recordtest::Python()) + " - " + Quote(ORVENIX_TESTDATA "/files/pydicom__test_files_MR_small_RLE.dcm") +
                                 " " + Quote(set.File("CUT")) + R"( <<'EOF'
import sys
import pydicom
from pydicom.encaps import encapsulate
ds = pydicom.dcmread(sys.argv[1])
ds.PixelData = encapsulate([bytes(10)])
ds.save_as(sys.argv[2])
EOF)"),
                      0);
        }
        std::string out;
        EXPECT_EQ(RunCommand(std::string(FILESET_EXE) + " build " + Quote(set.Path()) + " 2>" + Quote(logs.File("err")), &out),
                  c.status);
        EXPECT_NE(out.find("norecord\tNOPIXELS\tThe file has no Pixel Data.\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("norecord\tIM1"), std::string::npos) << out;
        EXPECT_EQ(out.find("norecord\tSR"), std::string::npos) << out;
        EXPECT_EQ(out.find("norecord\tCUT\tAn RLE frame is shorter than its 64-byte header.\n") != std::string::npos,
                  c.cutFrame)
            << out;
        // An image whose record is missing for a failure is listed once, by
        // its norecord line; a file without Pixel Data is added as well.
        EXPECT_NE(out.find("added\tNOPIXELS\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("added\tCUT\n"), std::string::npos) << out;
        EXPECT_NE(out.find("added\tIM1\n"), std::string::npos) << out;
        EXPECT_EQ(ReadText(logs.File("err")), c.said);
        EXPECT_TRUE(fs::is_regular_file(set.File("DICOMDIR")));
        EXPECT_TRUE(fs::is_regular_file(set.File("StatInfo.dat")));
    }
}
