// The viewport's caption lines: the image line of real files against lines
// built from dcmdump's values of the same files, in the C, German and Russian
// locales, also for both series as a file set gives them, and the title-bar
// lines' pieces.

#include <gtest/gtest.h>

#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ViewerFixture.h"
#include "records/filesets/TanDicomFileSet.h"
#include "records/images/TabDICOMFileWriteRead.h"
#include "records/patients/TabPatientList.h"
#include "support/RunCommand.h"
#include "viewer/show/TiaInfoCaption.h"

namespace {

// Checks caption texts by building the expected line a second way and comparing it with what
// TiaInfoCaption returns for the same record. For real files the pieces come from dcmdump: Dump
// runs it and caches the values, Number, Fixed2 and Clock turn them into text, and
// ExpectedImageLine joins them. One locale test takes records made straight from the files, the
// other takes records read back from a file set on disk. A last test covers edge cases with
// hand-made records. A tag missing from this list reads as empty, just like one absent from the
// file.
const std::vector<std::string> kTags = {"0020,0013", "0020,1041", "0008,0033", "0008,0013", "0018,0050",
                                        "0018,0088", "0018,0010", "0010,0010", "0010,0030", "0010,0020",
                                        "0010,0040", "0008,0020", "0020,0011", "0008,0031", "0008,103e"};

// The values of the caption's tags in the file as dcmdump prints them (""
// when absent); each file is dumped once.
std::map<std::string, std::string> Dump(const std::string& path)
{
    // Shared by both locale suites for the life of the program, so the runs in further locales
    // reuse the values instead of starting dcmdump again.
    static std::map<std::string, std::map<std::string, std::string>> cache;
    auto cached = cache.find(path);
    if (cached != cache.end()) return cached->second;
    const std::vector<std::string>& tags = kTags;
    std::string command = "dcmdump -q";
    for (const std::string& t : tags) command += " +P " + t;
    command += " '" + path + "'";
    const std::string out = testsupport::RunCommandOrMarkFailure(command);
    std::map<std::string, std::string> values;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        // The shortest usable line is a bare tag in parentheses: one character, nine for the tag,
        // one more. For "(0020,0013) IS [12]" the substring from 1 of length 9 is "0020,0013".
        if (line.size() < 11 || line[0] != '(') continue;
        const std::string tag = line.substr(1, 9);
        const std::size_t open = line.find('['), close = line.rfind(']');
        // The first line for a tag wins, so a repeat of it further down does not replace the
        // value. Taking the first '[' and the last ']' keeps brackets inside a value; a line
        // without brackets gives "".
        if (!values.count(tag)) values[tag] = open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1) : "";
    }
    cache[path] = values;
    return values;
}

// A DS value read the same way in every locale.
double Number(const std::string& text)
{
    // from_chars ignores the locale but does not skip leading blanks, which a padded DS value may
    // have. Trailing blanks just end the parse, and text that is not a number leaves 0.
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return 0;
    double v = 0;
    std::from_chars(text.data() + b, text.data() + text.size(), v);
    return v;
}

// Two decimals with a point in any locale. -12.5 becomes -1250 hundredths, then "-", 12 and 50, so
// "-12.50". The sign is taken after rounding, so -0.004 gives "0.00" without a minus.
std::string Fixed2(double v)
{
    // Built apart from the code under test: integer arithmetic on the
    // rounded hundredths.
    const long long hundredths = std::llround(v * 100.0);
    const long long a = hundredths < 0 ? -hundredths : hundredths;
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", hundredths < 0 ? "-" : "", a / 100, a % 100);
    return text;
}

// Colons are dropped and the fraction cut off before padding with zeros, so "143005.123" and
// "14:30:05" both give "14:30:05" and "1430" gives "14:30:00". An empty time stays empty, which
// leaves the image line ending in its separating space.
std::string Clock(const std::string& tm)
{
    if (tm.empty()) return "";
    std::string digits;
    for (char c : tm) {
        if (c == '.') break;
        if (c != ':') digits += c;
    }
    while (digits.size() < 6) digits += '0';
    return digits.substr(0, 2) + ":" + digits.substr(2, 2) + ":" + digits.substr(4, 2);
}

// "# " number, " SL " location unless 0, " " and the time: the content time,
// else the instance creation time.
std::string ExpectedImageLine(const std::string& path)
{
    // Dump returns a copy, so looking up an absent tag with [] adds an empty entry here and not in
    // the cache.
    auto v = Dump(path);
    std::string line = "# " + std::to_string(std::stol(v["0020,0013"].empty() ? "0" : v["0020,0013"]));
    const double location = v["0020,1041"].empty() ? 0.0 : Number(v["0020,1041"]);
    // Narrowed to float before the zero test and the rounding, because the record holds the
    // location as a float and the two sides could otherwise round differently.
    if (float(location) != 0) line += " SL " + Fixed2(float(location));
    line += " " + Clock(v["0008,0033"].empty() ? v["0008,0013"] : v["0008,0033"]);
    return line;
}

struct Series {
    const char* label;
    std::vector<std::string> names;
};

// Names are relative to the test data folder. Their order matters to the first locale test, which
// pairs record i with name i.
std::vector<Series> Files()
{
    return {
        {"MR volume", viewertest::VolumeNames()},
        {"CT5N",
         {"pydicom__test_files_dicomdirtests_98892001_CT5N_2062", "pydicom__test_files_dicomdirtests_98892001_CT5N_2392",
          "pydicom__test_files_dicomdirtests_98892001_CT5N_2693", "pydicom__test_files_dicomdirtests_98892001_CT5N_3023",
          "pydicom__test_files_dicomdirtests_98892001_CT5N_3353"}},
    };
}

class CaptionLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(CaptionLocale, ImageAndSeriesLinesMatchDcmdump)
{
    // Copied into a string because the buffer setlocale returns may be overwritten by the next
    // call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam() << " is not installed";
    TiaInfoCaption caption;
    for (const Series& s : Files()) {
        TnaRecordList records;
        auto node = viewertest::MakeSeries(viewertest::DataFolder(), s.names, "CT", records);
        ASSERT_EQ(records.size(), s.names.size()) << s.label;
        // The texts are set once, through the first record's series; the expected lines below rely
        // on all the records of the list sharing it.
        TabSeriesContainerNode* series = records.front()->FSeries;
        series->SetField(0, "5");
        series->SetField(3, "002704");
        series->SetField(5, "Gated");
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string path = viewertest::DataFolder() + s.names[i];
            SCOPED_TRACE(std::string(s.label) + " " + s.names[i]);
            EXPECT_EQ(caption.GetImageLine(records[i]), ExpectedImageLine(path));
            auto v = Dump(path);
            // Thickness appears only above 0, while spacing appears whenever it is not 0, so a
            // negative spacing is kept. The series time is expected as stored, "002704", without
            // the colons that the image line puts in.
            std::string expected = "Ser.#:5";
            if (!v["0018,0050"].empty() && Number(v["0018,0050"]) > 0)
                expected += " SW " + Fixed2(float(Number(v["0018,0050"])));
            if (!v["0018,0088"].empty() && Number(v["0018,0088"]) != 0)
                expected += " SI " + Fixed2(float(Number(v["0018,0088"])));
            expected += " 002704";
            if (!v["0018,0010"].empty()) expected += " WA " + v["0018,0010"];
            expected += " Gated";
            EXPECT_EQ(caption.GetSeriesLine(records[i]), expected);
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// German and Russian write a decimal comma, so a caption formatted through the global locale would
// fail here while passing in "C".
INSTANTIATE_TEST_SUITE_P(Locales, CaptionLocale, ::testing::Values("C", "de_DE.UTF-8", "ru_RU.UTF-8"));

// A file set of copies of both series, built by the file-set service once
// per program: its DICOMDIR gives the patient, study and series texts, its
// "StatInfo.dat" the image records, as the viewer gets them from a set.
struct CaptionSet {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed step
    // leaves its text in error and the test checks that first.
    CaptionSet()
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        const std::filesystem::path folder =
            std::filesystem::path(ORVENIX_BINARY_DIR) / ("viewer_caption_set_" + std::to_string(::getpid()));
        // Ids can be used again, and copy_file throws when its target already exists.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const Series& s : Files())
            for (const std::string& name : s.names) std::filesystem::copy_file(viewertest::DataFolder() + name, folder / name);
        QVN_dicom::TanDicomFileSet build;
        if (!build.BuildFromFolder(folder.string()) || !build.SaveDicomDir() || !build.SaveStatInfo()) {
            error = build.LastError();
            return;
        }
        // A second object reads the DICOMDIR back from disk, so the texts tested are those that
        // were written and not the builder's own state.
        QVN_dicom::TanDicomFileSet set;
        if (!set.OpenDicomDir((folder / "DICOMDIR").string()) || !set.FillPatientList(list)) {
            error = set.LastError();
            return;
        }
        std::ifstream in(folder / "StatInfo.dat", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        TabDICOMFileWriteRead reader;
        records = reader.ReadAll(bytes.data(), bytes.size());
        root = folder;
    }
    ~CaptionSet()
    {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    std::string error;
    TabPatientList list;
    // Declared after list, so destroyed before it: the test points the records at series that the
    // list owns.
    TabDICOMFileInfoList records;
};

class CaptionFileSetLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(CaptionFileSetLocale, TitleAndImageLinesOfASetMatchDcmdump)
{
    // Built on the first run, before that run changes the locale, and then reused for the other
    // locales.
    static CaptionSet set;
    ASSERT_EQ(set.error, "");
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam() << " is not installed";
    TiaInfoCaption caption;
    std::size_t images = 0;
    for (const auto& patient : set.list.FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList) {
                // The series owns the records from first to first + count - 1. With first 20 and
                // count 5 these are 20 to 24, which needs at least 25 records; the assertion
                // guards the indexing below.
                const std::uint64_t first = series->FFirstIndex;
                const std::int32_t count = series->GetImageCount();
                ASSERT_LE(first + std::uint64_t(count), set.records.size());
                for (std::int32_t i = 0; i < count; ++i) {
                    TabDICOMFileInfo* record = set.records[first + std::uint64_t(i)].get();
                    // The title-bar lines take their patient, study and series texts through this
                    // pointer and are empty without it.
                    record->FSeries = series.get();
                    const std::string path = series->FilePathOf(record->FFileName.View());
                    SCOPED_TRACE(path);
                    auto v = Dump(path);
                    EXPECT_EQ(caption.GetPatientLine(record), v["0010,0010"] + " DoB " + v["0010,0030"] + " #: " +
                                                                  v["0010,0020"] + " " + v["0010,0040"] + " ");
                    EXPECT_EQ(caption.GetStudyLine(record), v["0008,0020"] + " ");
                    std::string expected = "Ser.#:" + v["0020,0011"];
                    // Same pieces and order as in the test above, but number, time and description
                    // now come from the DICOMDIR and are compared with the file's own values.
                    if (!v["0018,0050"].empty() && Number(v["0018,0050"]) > 0)
                        expected += " SW " + Fixed2(float(Number(v["0018,0050"])));
                    if (!v["0018,0088"].empty() && Number(v["0018,0088"]) != 0)
                        expected += " SI " + Fixed2(float(Number(v["0018,0088"])));
                    expected += " " + v["0008,0031"];
                    if (!v["0018,0010"].empty()) expected += " WA " + v["0018,0010"];
                    expected += " " + v["0008,103e"];
                    EXPECT_EQ(caption.GetSeriesLine(record), expected);
                    EXPECT_EQ(caption.GetImageLine(record), ExpectedImageLine(path));
                    ++images;
                }
            }
    // Without this count the test would also pass on an empty patient list, as the loops would
    // compare nothing.
    EXPECT_EQ(images, 25u) << "the MR volume and the CT5N series";
    std::setlocale(LC_ALL, saved.c_str());
}

INSTANTIATE_TEST_SUITE_P(Locales, CaptionFileSetLocale, ::testing::Values("C", "de_DE.UTF-8", "ru_RU.UTF-8"));

TEST(Caption, LinePieces)
{
    TabDICOMFileInfo record;
    TiaInfoCaption caption;
    // Without an owner series the title-bar lines are empty.
    EXPECT_EQ(caption.GetPatientLine(&record), "");
    EXPECT_EQ(caption.GetStudyLine(&record), "");
    EXPECT_EQ(caption.GetSeriesLine(&record), "");
    EXPECT_EQ(caption.GetPatientLine(nullptr), "");

    struct Case {
        const char* label;
        const char* number;
        float location;
        const char* time;
        const char* line;
    };
    // The SL piece depends on the exact value, not the rounded one: 0.004 is not 0, so it shows as
    // "SL 0.00". 2.345f lies slightly above 2.345 and rounds up to 2.35.
    const Case cases[] = {
        {"no SL piece at location 0", "12", 0, "143005", "# 12 14:30:05"},
        {"negative location", "3", -12.5f, "143005.123", "# 3 SL -12.50 14:30:05"},
        {"no time", "1", 0.004f, "", "# 1 SL 0.00 "},
        {"display time", "7", 2.345f, "09:05:01", "# 7 SL 2.35 09:05:01"},
    };
    // One record serves all the cases, so each sets all three fields and nothing carries over from
    // the one before.
    for (const Case& c : cases) {
        record.FInstanceNumber.Set(c.number);
        record.FSliceLocation = c.location;
        record.FTime.Set(c.time);
        EXPECT_EQ(caption.GetImageLine(&record), c.line) << c.label;
    }

    auto patient = std::make_unique<TabPatientContainerNode>();
    patient->SetField(0, "ID7");
    patient->SetField(1, "Doe^Jane");
    patient->SetField(2, "19700101");
    patient->SetField(3, "F");
    auto study = std::make_unique<TabStudyContainerNode>();
    study->SetField(2, "20240102");
    study->SetField(5, "Chest");
    study->SetField(6, "ACC1");
    auto series = std::make_unique<TabSeriesContainerNode>();
    series->SetField(0, "4");
    series->SetField(3, "101010");
    series->SetField(5, "Axial");
    series->SetField(6, "Clinic");
    // The raw pointer is taken before the study moves into the patient. Moving the unique_ptr
    // leaves the nodes where they are, so it stays valid as long as patient lives.
    TabSeriesContainerNode* s = study->AddSeries(std::move(series));
    patient->AddStudy(std::move(study));
    record.FSeries = s;
    EXPECT_EQ(caption.GetPatientLine(&record), "Doe^Jane DoB 19700101 #: ID7 F ");
    EXPECT_EQ(caption.GetStudyLine(&record), "20240102 ");
    struct SeriesCase {
        float thickness, spacing;
        const char* agent;
        const char* line;
    };
    // A thickness of -1 is left out but a spacing of -3 is shown. The agent stands between the
    // time and the description, and an empty one drops "WA" as well.
    const SeriesCase seriesCases[] = {
        {-1, 0, "", "Ser.#:4 101010 Axial"},
        {2.5f, -3, "", "Ser.#:4 SW 2.50 SI -3.00 101010 Axial"},
        {0, 1.25f, "Iodine", "Ser.#:4 SI 1.25 101010 WA Iodine Axial"},
    };
    for (const SeriesCase& c : seriesCases) {
        record.FSliceThickness = c.thickness;
        record.FSpacingBetweenSlices = c.spacing;
        record.FContrastAgent.Set(c.agent);
        EXPECT_EQ(caption.GetSeriesLine(&record), c.line);
    }
    // The plain caption above gave just the date and a space for the same record, so these options
    // are off by default. The institution in brackets comes from the series, the other two texts
    // from the study.
    TiaInfoCaption all;
    all.ShowAccessionNumber = all.ShowInstitution = all.ShowStudyDescription = true;
    EXPECT_EQ(all.GetStudyLine(&record), "20240102 <ACC1> [Clinic] Chest");
    // The general caption stays empty even with the three options on.
    EXPECT_EQ(all.GetGeneralCaption(), "");
}

}  // namespace
