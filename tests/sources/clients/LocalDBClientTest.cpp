// The local-database source through the client manager, on a database that
// the localdb harness imported from sample series: query trees from the
// table, series viewed as through the folder source, edits and deletes with
// their new query replies, folders outside the rules left alone, and replies
// only to their requesters.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "ClientsSupport.h"
#include "FakeArchive.h"
#include "LocalDBFixture.h"
#include "platform/IniFile.h"
#include "platform/MainThread.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TabSendToViewPreparator.h"
#include "sources/clients/TsgLocalDBClient.h"
#include "sources/protocol/NetworkLog.h"
#include "support/RunCommand.h"

namespace fs = std::filesystem;
using namespace clientstest;
using sourcestest::SampleSeries;
using sourcestest::SampleSeriesList;
using sourcestest::TableRecords;
using sourcestest::TempFolder;

namespace {

// Every field empty but the dates, which take in every study of the samples.
TabFiltersContainer WideFilter()
{
    // A freshly built filter is not empty: it already holds dates, so each field is cleared before
    // the two dates are set. Dates are written day first, as "31/12/2100" shows.
    TabFiltersContainer filter;
    for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
    filter.GetField(TabFiltersContainer::kStudyDateFrom)->SetText("01/01/1900");
    filter.GetField(TabFiltersContainer::kStudyDateTo)->SetText("31/12/2100");
    return filter;
}

// The birth date is given day first, as in the filters: "03/02/1970" means 3 February and ends up
// in the files as 19700203. An empty string may be passed for a text that the test does not care
// about.
TabEditContainer Texts(const std::string& name, const std::string& id, const std::string& birth)
{
    TabEditContainer texts;
    *texts.FieldByIndex(TabEditContainer::kPatientName) = name;
    *texts.FieldByIndex(TabEditContainer::kPatientId) = id;
    *texts.FieldByIndex(TabEditContainer::kBirthDate) = birth;
    return texts;
}

// The pointers refer into the list and own nothing, so the list must outlive them. They come in
// tree order: patient, then study, then series.
std::vector<TabSeriesContainerNode*> AllSeries(const TabPatientList& list)
{
    std::vector<TabSeriesContainerNode*> all;
    for (const auto& patient : list.FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList) all.push_back(series.get());
    return all;
}

std::string Dump(const fs::path& file)
{
    // The quotes keep a path with spaces together as one shell argument, so the path itself must
    // not hold a single quote.
    return testsupport::RunCommandOrMarkFailure("dcmdump '" + file.string() + "'");
}

// The records are plain pointers, so the patient tree handed over with them is kept beside them
// for as long as a test reads them.
struct Prepared {
    std::unique_ptr<TabPatientContainerNode> patient;
    TsgPreparedRecords records;
};

// The samples imported once; each test that changes the database works on a
// copy whose FILE_NAME values point into it.
class LocalDBClient : public ::testing::Test {
protected:
    // Runs once before the first test. A failed import is kept as text instead of being asserted
    // here, so that SetUp can stop each test with the reason.
    static void SetUpTestSuite()
    {
        master = new TempFolder("localdb_client_master");
        importError = sourcestest::ImportSamples(master->path, SampleSeriesList());
    }
    static void TearDownTestSuite()
    {
        // Deleted by hand at the end of the suite, so that the folder object does not live on
        // until the program's static objects are destroyed.
        delete master;
        master = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a database
        // that was only partly imported.
        ASSERT_EQ(importError, "");
        // The sink holds a pointer to this fixture, and gtest builds a new fixture for each test,
        // so TearDown has to take the sink away again. Each line is copied into a string because
        // the view is only lent for the call.
        netlog::SetSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override { netlog::SetSink({}); }

    // The shared table, for tests that only read. A test that edits or deletes through it would
    // change what the later tests find, so those start from CopyDatabase.
    static std::string MasterTable() { return (master->path / "db" / "LocalDB.ini").string(); }

    // A copy of the database; the IDs of its series by sample tag.
    std::string CopyDatabase()
    {
        // Both members are set here, and db is what the tests build their paths from. They stay
        // unset in a test that works on the master.
        work = std::make_unique<TempFolder>("localdb_client");
        db = work->path / "db";
        fs::copy(master->path / "db", db, fs::copy_options::recursive);
        const std::string table = (db / "LocalDB.ini").string();
        // The copied table still names files in the master folder. It has to be rewritten and
        // saved before its path is returned, or an edit made through the copy would reach the
        // master's files.
        std::optional<platform::IniFile> ini = platform::IniFile::Load(table, nullptr, 1 << 24);
        // EXPECT and not ASSERT, because gtest's fatal assertions can only stand in functions that
        // return void. The same holds for the other helpers below that return a value.
        EXPECT_TRUE(ini);
        for (const std::string& id : ini->SectionNames()) {
            // Section "0" is passed over and gets no FILE_NAME. Each other section name is taken
            // as a record ID, which is also the name of that record's folder.
            if (id == "0") continue;
            const std::string file = ini->ReadString(id, "FILE_NAME", "");
            // Only the last part of the old value is kept. For record 7, a value ending in
            // master/db/7/a.dcm becomes the copy's db/7/a.dcm.
            ini->WriteString(id, "FILE_NAME", (db / id / fs::path(file).filename()).string());
        }
        EXPECT_TRUE(ini->Save(table));
        return table;
    }
    // The record ID of the sample series with that tag.
    static std::string IdOf(const std::string& table, const std::string& tag)
    {
        // A record is recognised by the file its FILE_NAME points at, which is expected to be the
        // middle one of the sample: index 1 of three files, index 0 of a single file. The keys are
        // lower case here, although the table is written with FILE_NAME. With no match the result
        // is empty, which callers can assert on.
        for (const SampleSeries& s : SampleSeriesList())
            if (s.tag == tag)
                for (const auto& [id, values] : TableRecords(table))
                    if (fs::path(values.at("file_name")).filename() == s.files[s.files.size() / 2]) return id;
        return {};
    }

    std::unique_ptr<TabPatientList> Query(std::uint32_t client, const TabFiltersContainer& filter)
    {
        // A new ID for each call keeps the replies apart, as they are stored by request ID.
        // Looking up an ID with no reply yet just creates an empty entry.
        const std::uint32_t id = TabRequestIds::Next();
        manager.Query(id, filter, client, replies);
        EXPECT_TRUE(replies.lists[id].empty()) << "the reply comes after the call";
        EXPECT_TRUE(WaitOnMain([&] { return !replies.lists[id].empty(); }));
        // A wait that ran out has already marked the test as failed. The empty list then gives the
        // caller something to dereference in place of a null pointer.
        return replies.lists[id].empty() ? std::make_unique<TabPatientList>() : std::move(replies.lists[id].front());
    }
    // Runs one series through the view preparation and waits for the outcome. If no result comes,
    // both parts of the returned value stay empty, so callers check the number of records before
    // they index them.
    Prepared Prepare(const TabSeriesContainerNode& series, const std::string& mode)
    {
        Prepared out;
        auto preparator = std::make_unique<TabSendToViewPreparator>(manager, mode);
        // The callback writes into a local by reference, which works because the function does not
        // return before the wait below has ended. The series is passed by address, so it too must
        // live through the wait.
        preparator->OnPrepared = [&out](std::unique_ptr<TabPatientContainerNode> patient, TsgPreparedRecords records,
                                        std::int32_t, bool) {
            out.patient = std::move(patient);
            out.records = std::move(records);
        };
        preparator->Start({&series}, 0, false, false);
        EXPECT_TRUE(WaitOnMain([&] { return preparator->Finished(); }));
        return out;
    }
    std::vector<std::uint8_t> Range(std::uint32_t client, const std::string& path, std::uint64_t offset,
                                    std::uint64_t size)
    {
        const std::uint32_t id = TabRequestIds::Next();
        manager.ReadFileRange(id, path, TsgClientBasis::ClientRoute(client), offset, size, 1, 2, replies);
        EXPECT_TRUE(WaitOnMain([&] { return !replies.ranges[id].empty(); }));
        // Exactly one reply with flag 0 is expected, for a refused read as well. A refusal
        // therefore shows only in the empty bytes that are returned, which is how the tests for
        // outside paths use this helper.
        EXPECT_EQ(replies.flags[id], std::vector<std::uint8_t>{0});
        return replies.ranges[id].empty() ? std::vector<std::uint8_t>{} : Bytes(replies.ranges[id][0].get());
    }
    // Looks for the text anywhere within a line, over all that was logged since SetUp or since the
    // test last cleared the log.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    static TempFolder* master;
    static std::string importError;
    // Members are destroyed in reverse order, so the manager further down goes before the folder
    // object that holds the database its clients work on.
    std::unique_ptr<TempFolder> work;
    fs::path db;
    TsgClientManager manager;
    Replies replies;
    std::vector<std::string> log;
};

TempFolder* LocalDBClient::master = nullptr;
std::string LocalDBClient::importError;

}  // namespace

TEST_F(LocalDBClient, QueriesGiveTheFilterTableTrees)
{
    const std::string table = MasterTable();
    const auto records = TableRecords(table);
    const std::string ctId = IdOf(table, "ct");
    ASSERT_FALSE(ctId.empty());
    const auto& ct = records.at(ctId);
    // The first ten characters are the day, in the same form as the filter dates. The time follows
    // after one separator: "03/02/1970 10:11:12" gives "03/02/1970" here and "10:11:12" from
    // position 11 further down.
    const std::string ctDay = ct.at("study_date_time").substr(0, 10);
    const std::uint32_t client = manager.AddLocalDBClient(table);

    // The fields are laid over WideFilter, so each case tests its own conditions alone. The number
    // is how many of the three imported series must remain.
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::string>> fields;
        std::size_t series;
    };
    using F = TabFiltersContainer;
    // The starred name is cut from the middle of the real one: "ABCDEFGHIJ" would give "*CDEFG*".
    // It matches only if both stars stand for the missing ends, and the piece must occur in no
    // other sample's name.
    const Case cases[] = {
        {"ID \"*\" adds no condition", {{F::kPatientId, "*"}}, 3},
        {"both dates on the CT's day", {{F::kStudyDateFrom, ctDay}, {F::kStudyDateTo, ctDay}}, 1},
        {"a date range before every study", {{F::kStudyDateFrom, "01/01/1900"}, {F::kStudyDateTo, "01/01/1901"}}, 0},
        {"verify \"All\" adds no condition", {{F::kVerify, "All"}}, 3},
        {"another verify text", {{F::kVerify, "OK"}}, 0},
        {"a starred name matches a part", {{F::kPatientName, "*" + ct.at("patient_name").substr(2, 5) + "*"}}, 1},
        {"an exact series UID", {{F::kSeriesUid, ct.at("series_uid")}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TabFiltersContainer filter = WideFilter();
        for (const auto& [field, text] : c.fields) filter.GetField(field)->SetText(text);
        const auto list = Query(client, filter);
        const auto series = AllSeries(*list);
        EXPECT_EQ(series.size(), c.series);
        // One patient and one study per record.
        EXPECT_EQ(list->FPatients.size(), c.series);
        for (TabSeriesContainerNode* s : series) {
            // The route names this client alone; the folder is the record's own.
            ASSERT_TRUE(s->FSourceAddress);
            // TakeClientId removes the ID from the buffer it is given, so it works on a copy and
            // the tree keeps its address. A size of 0 afterwards shows that the ID was the whole
            // route.
            TanBufferObject route;
            route.Append(s->FSourceAddress->FSize, s->FSourceAddress->FBuffer);
            std::uint32_t routed = 0;
            ASSERT_TRUE(TsgClientBasis::TakeClientId(route, routed));
            EXPECT_EQ(route.FSize, 0u);
            EXPECT_EQ(routed, client);
            EXPECT_EQ(s->FLocationStatus, 0);
            // FFolder ends in a slash, so parent_path only strips that slash and filename then
            // gives the folder's name: "/db/7/" leads to "7", the record ID.
            const auto& record = records.at(fs::path(s->FFolder).parent_path().filename().string());
            EXPECT_EQ(s->FFolder, fs::path(record.at("file_name")).parent_path().string() + "/");
            EXPECT_EQ(std::to_string(s->GetImageCount()), record.at("series_countfiles"));
        }
        // In the cases that expect a single series, that series must be the CT, so its name can be
        // checked. With three results there is no fixed first patient to compare.
        if (c.series == 1 && c.fields.front().first != F::kVerify) {
            EXPECT_EQ(list->FPatients[0]->GetField(1), ct.at("patient_name"));
        }
    }

    // The CT's tree, field by field against the record as configparser reads it.
    TabFiltersContainer filter = WideFilter();
    filter.GetField(F::kSeriesUid)->SetText(ct.at("series_uid"));
    const auto list = Query(client, filter);
    // Fatal, because the lines below index the first patient. The series UID alone has to narrow
    // the table to this one record.
    ASSERT_EQ(list->FPatients.size(), 1u);
    const auto& patient = *list->FPatients[0];
    // Fields are read by position. For a patient, 0 is the ID, 1 the name, 2 the birth date, 3 the
    // sex and 4 the character set; studies and series number their own fields separately.
    EXPECT_EQ(patient.GetField(0), ct.at("patient_id"));
    EXPECT_EQ(patient.GetField(3), ct.at("patient_sex"));
    EXPECT_EQ(patient.GetField(4), ct.at("charset"));
    const auto& study = *patient.FStudies.at(0);
    EXPECT_EQ(study.GetField(1), ct.at("study_uid"));
    EXPECT_EQ(study.GetField(2), ctDay);
    EXPECT_EQ(study.GetField(3), ct.at("study_date_time").substr(11, 8));
    EXPECT_EQ(study.GetField(4), ct.at("study_modalitylist"));
    const auto& series = *study.FSeriesList.at(0);
    EXPECT_EQ(series.GetField(0), ct.at("series_number"));
    EXPECT_EQ(series.GetField(2), ct.at("series_date_time").substr(0, 10));
    EXPECT_EQ(series.GetField(6), ct.at("institution_name"));
}

// A table that does not open: the client is still added; its queries reply
// empty lists and the reason is logged.
TEST_F(LocalDBClient, ATableThatDoesNotOpenRepliesEmptyLists)
{
    TempFolder empty("localdb_client_empty");
    const std::string table = empty / "LocalDB.ini";
    const std::uint32_t client = manager.AddLocalDBClient(table);
    EXPECT_GE(manager.IndexOfClient(client), 0);
    // Checked before any query is sent, so the attempt to open the table and its log line belong
    // to adding the client.
    EXPECT_TRUE(Logged("Can't open local database: " + table));
    EXPECT_TRUE(Query(client, WideFilter())->FPatients.empty());
    // Nor does an edit or delete act on a table never opened.
    TanBufferObject route;
    const std::uint32_t id = TabRequestIds::Next();
    // A request that can do nothing must still be answered, or its requester would wait without
    // end. Here the ID is unknown, the route is empty and the table was never opened.
    manager.DeleteSeries(id, {"x"}, WideFilter(), route, client, replies);
    ASSERT_TRUE(WaitOnMain([&] { return !replies.lists[id].empty(); }));
    EXPECT_TRUE(replies.lists[id][0]->FPatients.empty());
}

// Each sample series prepared through the local-database client gives the
// records of the same series through a folder source of its sample folder,
// and every frame reads the same bytes; header rows are the whole file's.
TEST_F(LocalDBClient, SeriesViewAsThroughTheFolderSource)
{
    const std::string table = MasterTable();
    const std::uint32_t dbClient = manager.AddLocalDBClient(table);
    // FindSeries returns pointers into this list, so it is kept for the whole loop.
    const auto dbList = Query(dbClient, WideFilter());
    for (const SampleSeries& sample : SampleSeriesList()) {
        SCOPED_TRACE(sample.tag);
        std::vector<std::pair<std::string, std::string>> files;
        // Each file keeps its own name in the folder source, so the file names of both sides can
        // be compared directly below.
        for (const char* name : sample.files) files.push_back({std::string("files/") + name, name});
        BuiltSet folder(std::string("localdb_client_") + sample.tag, files);
        const std::uint32_t folderClient = manager.AddLocalClient(folder.root, "OrveNix");
        const auto folderList = Query(folderClient, WideFilter());
        const auto folderSeries = AllSeries(*folderList);
        ASSERT_EQ(folderSeries.size(), 1u);
        // The series UID is the link between the two sources, since their folders differ.
        const std::string uid = folderSeries[0]->GetField(1);
        const TabSeriesContainerNode* dbSeries = FindSeries(*dbList, uid);
        ASSERT_TRUE(dbSeries);

        for (const char* mode : {"OrveNix", "WC"}) {
            SCOPED_TRACE(mode);
            const Prepared viaFolder = Prepare(*folderSeries[0], mode);
            const Prepared viaDb = Prepare(*dbSeries, mode);
            // One record per sample file. Both size checks are fatal because the loop indexes the
            // two vectors with the same counter.
            ASSERT_EQ(viaDb.records.size(), sample.files.size());
            ASSERT_EQ(viaDb.records.size(), viaFolder.records.size());
            for (std::size_t i = 0; i < viaDb.records.size(); ++i) {
                const auto* a = viaDb.records[i];
                const auto* b = viaFolder.records[i];
                EXPECT_EQ(a->FFileName.View(), b->FFileName.View());
                EXPECT_EQ(a->FPixelRepresentation, b->FPixelRepresentation);
                ASSERT_EQ(a->FFrameCount, b->FFrameCount);
                // A record without frames would pass the comparison without a single byte being
                // read.
                ASSERT_GT(a->FFrameCount, 0);
                const std::string dbFile = a->FSeries->FFolder + std::string(a->FFileName.View());
                const std::string folderFile = b->FSeries->FFolder + std::string(b->FFileName.View());
                // The prepared record must still point into the folder named by the database ID,
                // not merely at a file of the same name.
                EXPECT_EQ(fs::path(dbFile).parent_path().filename(),
                          fs::path(dbSeries->FFolder).parent_path().filename());
                for (std::int32_t f = 0; f < a->FFrameCount; ++f) {
                    const auto k = static_cast<std::size_t>(f);
                    ASSERT_EQ(a->FFrameOffsets[k], b->FFrameOffsets[k]);
                    ASSERT_EQ(a->FFrameSizes[k], b->FFrameSizes[k]);
                    const auto bytes = Range(dbClient, dbFile, a->FFrameOffsets[k], a->FFrameSizes[k]);
                    // Two refused reads would both be empty and so compare equal. Checking the
                    // length against the frame size first keeps that from passing as a match.
                    ASSERT_EQ(bytes.size(), a->FFrameSizes[k]);
                    EXPECT_EQ(bytes, Range(folderClient, folderFile, b->FFrameOffsets[k], b->FFrameSizes[k]));
                }
            }
        }

        // Header rows of the series' first file: the whole file, as dicomlist reads it.
        const std::string file = dbSeries->FFolder + sample.files.front();
        // The tool's output is the reference, so a failed run has to stop the test before its text
        // is compared with the rows.
        const auto oracle = testsupport::RunCommand(ToolPath("dicomlist") + " '" + file + "'");
        ASSERT_EQ(oracle.status, 0) << oracle.output;
        const std::uint32_t id = TabRequestIds::Next();
        manager.ReadHeaderInfo(id, file, TsgClientBasis::ClientRoute(dbClient), replies);
        ASSERT_TRUE(WaitOnMain([&] { return !replies.headers[id].empty(); }));
        EXPECT_EQ(RowLines(*replies.headers[id][0]), Lines(oracle.output));
        // The sample's folder object ends with this pass of the loop, so its client is removed
        // first. The database client stays for the next sample.
        manager.RemoveClient(folderClient);
    }
}

// Reads serve only files under the database's folder.
TEST_F(LocalDBClient, ReadsOutsideTheDatabaseGetEmptyReplies)
{
    const std::string table = MasterTable();
    const std::uint32_t client = manager.AddLocalDBClient(table);
    const std::string id = IdOf(table, "ct");
    // Index 1 must be the sample tagged "ct", because the name is joined with the CT's folder.
    // Reordering the sample list would break this path and the similar ones in later tests.
    const std::string name = SampleSeriesList()[1].files[0];
    const fs::path dbFolder = master->path / "db";
    const std::string inside = (dbFolder / id / name).string();
    // The control: a plain path inside the database is served, so the empty replies below mean a
    // refusal and not a client that cannot read. The 132 bytes are the DICOM preamble of 128 and
    // the four letters "DICM".
    ASSERT_EQ(Range(client, inside, 0, 132), FileBytes(inside, 0, 132));
    // The harness reaches the same bytes by the file's path under the table's folder.
    const auto harness = testsupport::RunCommand(ToolPath("sources") + " range 'localdb:" + table + "' '" + id + "/" +
                                                 name + "' 128 4");
    EXPECT_EQ(harness.status, 0);
    EXPECT_EQ(harness.output, "DICM");
    // This path leads back to the very file that was just read, yet it must be refused for the
    // ".." in it. The other path is the original sample, which lies beside the database folder and
    // not in it.
    const std::string whole = (dbFolder / id / ".." / id / name).string();
    const std::string outside = (master->path / "samples" / "ct" / name).string();
    for (const std::string& path : {whole, outside}) {
        SCOPED_TRACE(path);
        // Cleared for each path, so that the line expected at the end of the pass comes from this
        // path's own requests.
        log.clear();
        EXPECT_TRUE(Range(client, path, 0, 132).empty());
        const std::uint32_t request = TabRequestIds::Next();
        manager.ReadFile(request, path, TsgClientBasis::ClientRoute(client), replies);
        ASSERT_TRUE(WaitOnMain([&] { return !replies.files[request].empty(); }));
        // A refused whole-file read answers with a buffer of size 0, not with a null pointer.
        EXPECT_EQ(replies.files[request][0]->FSize, 0u);
        EXPECT_FALSE(log.empty());
    }
}

// Series whose study has no Study Date (H31) lie in every date range; names
// in ISO 2022 code extensions that begin with an escape (Korean, Japanese)
// come back whole and decode as pydicom decodes them.
TEST_F(LocalDBClient, UndatedStudiesAndCodeExtensionNamesComeAsInTheFiles)
{
    // A database of its own, so that the three extra patients do not change the counts other tests
    // expect from the master.
    TempFolder people("localdb_people");
    const fs::path samples = people.path / "samples";
    ASSERT_EQ(sourcestest::PatientCopy(samples / "korean" / "korean.dcm", "pydicom__test_files_CT_small.dcm",
                                       "KOREAN", sourcestest::kKoreanName, "", sourcestest::kKoreanCharset),
              "");
    ASSERT_EQ(sourcestest::PatientCopy(samples / "japanese" / "japanese.dcm", "pydicom__test_files_MR_small.dcm",
                                       "JAPANESE", sourcestest::kJapaneseName, "", sourcestest::kJapaneseCharset),
              "");
    fs::create_directories(samples / "h31");
    fs::copy_file(std::string(ORVENIX_TESTDATA) + "/files/pydicom__charset_files_chrH31.dcm", samples / "h31" / "h31.dcm");
    // Starts as a failure, so the check below cannot pass unless the run really reports 0.
    int status = -1;
    const std::string output = sourcestest::RunLocalDb("import '" + (people.path / "db").string() + "' '" +
                                                           (samples / "korean").string() + "' '" +
                                                           (samples / "japanese").string() + "' '" +
                                                           (samples / "h31").string() + "'",
                                                       &status);
    ASSERT_EQ(status, 0) << output;
    const std::uint32_t client = manager.AddLocalDBClient((people.path / "db" / "LocalDB.ini").string());

    const auto all = Query(client, WideFilter());
    ASSERT_EQ(all->FPatients.size(), 3u);
    ExpectNamesAsPydicom(*all, {(samples / "korean" / "korean.dcm").string(),
                                (samples / "japanese" / "japanese.dcm").string(), (samples / "h31" / "h31.dcm").string()});

    // The filter's first dates (today only), and a range in the future.
    TabFiltersContainer future = WideFilter();
    future.GetField(TabFiltersContainer::kStudyDateFrom)->SetText("01/01/2100");
    future.GetField(TabFiltersContainer::kStudyDateTo)->SetText("31/12/2100");
    // Neither range covers the two dated studies. A single patient in the reply therefore shows
    // both that the undated study passes and that the dates still hold the others back.
    for (const TabFiltersContainer& filter : {TabFiltersContainer(), future}) {
        const auto list = Query(client, filter);
        ASSERT_EQ(list->FPatients.size(), 1u);
        EXPECT_EQ(list->FPatients[0]->GetField(0), "H31EXAMPLE");
    }
}

// Inside a series folder: links out of the database and a named pipe.
TEST_F(LocalDBClient, LinksOutOfTheDatabaseAndNamedPipesGetEmptyRepliesAtOnce)
{
    // Works on a copy because links and a pipe are put into the series folder.
    const std::string table = CopyDatabase();
    const std::uint32_t client = manager.AddLocalDBClient(table);
    const std::string id = IdOf(table, "ct");
    const fs::path series = db / id;
    // Beside the database folder but within the same temporary folder, so it counts as outside and
    // still goes away with the test's other files.
    fs::create_directories(work->path / "outside");
    ExpectLinksOutAndPipesRefused(manager, client, series.string(), (work->path / "outside").string(),
                                  (series / SampleSeriesList()[1].files[0]).string(), log);
}

// An edit rewrites the patient's names in the files (dcmdump shows them) and
// in the record, and answers with the changed tree for the same request id;
// a delete removes the folder and the record, and answers likewise.
TEST_F(LocalDBClient, EditAndDeleteAnswerWithTheChangedTree)
{
    const std::string table = CopyDatabase();
    // The IDs are looked up before the edit, since IdOf goes by file names and the edit may give
    // the files new ones. The ID itself stays the same, so it still finds the folder and the
    // record afterwards.
    const std::string ctId = IdOf(table, "ct");
    const std::string mrId = IdOf(table, "mr");
    ASSERT_FALSE(ctId.empty());
    const std::uint32_t client = manager.AddLocalDBClient(table);
    const auto before = Query(client, WideFilter());
    const TabSeriesContainerNode* mr = nullptr;
    // mr points into the first reply, which must stay alive: its series UID is used after the edit
    // to find the same series in the new tree.
    for (const TabSeriesContainerNode* s : AllSeries(*before))
        if (fs::path(s->FFolder).parent_path().filename() == mrId) mr = s;
    ASSERT_TRUE(mr);
    TanBufferObject route;
    route.Append(mr->FSourceAddress->FSize, mr->FSourceAddress->FBuffer);

    const std::uint32_t editId = TabRequestIds::Next();
    TabFiltersContainer filter = WideFilter();
    manager.EditSeries(editId, {mrId}, Texts("Edited^Name", "PID-77", "03/02/1970"), filter, route, client, replies);
    EXPECT_TRUE(replies.lists[editId].empty()) << "the reply comes after the call";
    ASSERT_TRUE(WaitOnMain([&] { return !replies.lists[editId].empty(); }));
    const auto& edited = *replies.lists[editId][0];
    // An edit must neither drop a series nor list it twice, so all three are still there.
    ASSERT_EQ(AllSeries(edited).size(), 3u);
    const TabSeriesContainerNode* changed = FindSeries(edited, mr->GetField(1));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->FStudy->FPatient->GetField(0), "PID-77");
    EXPECT_EQ(changed->FStudy->FPatient->GetField(1), "Edited^Name");
    EXPECT_EQ(changed->FStudy->FPatient->GetField(2), "03/02/1970");
    const auto record = TableRecords(table).at(mrId);
    EXPECT_EQ(record.at("patient_name"), "Edited^Name");
    EXPECT_EQ(record.at("patient_id"), "PID-77");
    int images = 0;
    for (const auto& entry : fs::directory_iterator(db / mrId)) {
        const std::string name = entry.path().filename().string();
        // These two are not images of the series and carry no patient fields for the dump to
        // check.
        if (name == "DICOMDIR" || name == "StatInfo.dat") continue;
        ++images;
        const std::string dump = Dump(entry.path());
        EXPECT_NE(dump.find("(0010,0010) PN [Edited^Name]"), std::string::npos) << name;
        EXPECT_NE(dump.find("(0010,0020) LO [PID-77]"), std::string::npos) << name;
        EXPECT_NE(dump.find("(0010,0030) DA [19700203]"), std::string::npos) << name;
    }
    // Proves that the loop really looked at files, and that no file under an old name was left
    // beside the rewritten ones.
    EXPECT_EQ(images, 3);
    EXPECT_EQ(route.FSize, 0u) << "the lent route loses its client id";

    // The edited series still views: its rebuilt records name the new files.
    const Prepared view = Prepare(*changed, "OrveNix");
    ASSERT_EQ(view.records.size(), 3u);
    for (const auto* r : view.records)
        EXPECT_TRUE(fs::is_regular_file(r->FSeries->FFolder + std::string(r->FFileName.View())));

    const std::uint32_t deleteId = TabRequestIds::Next();
    // The edit has emptied the route, so this request has to reach its client by the number passed
    // with it.
    manager.DeleteSeries(deleteId, {ctId}, filter, route, client, replies);
    ASSERT_TRUE(WaitOnMain([&] { return !replies.lists[deleteId].empty(); }));
    EXPECT_FALSE(fs::exists(db / ctId));
    EXPECT_FALSE(TableRecords(table).count(ctId));
    const auto left = AllSeries(*replies.lists[deleteId][0]);
    EXPECT_EQ(left.size(), 2u);
    for (const TabSeriesContainerNode* s : left) EXPECT_NE(fs::path(s->FFolder).parent_path().filename(), ctId);
    // The reply is built with the request's filters.
    TabFiltersContainer narrow = WideFilter();
    narrow.GetField(TabFiltersContainer::kPatientName)->SetText("Edited^Name");
    const std::uint32_t noneId = TabRequestIds::Next();
    // With no IDs nothing is deleted, but a list still comes back. Of the two series left, only
    // the edited one bears this name, so a reply of one shows that the filter was applied.
    manager.DeleteSeries(noneId, {}, narrow, route, client, replies);
    ASSERT_TRUE(WaitOnMain([&] { return !replies.lists[noneId].empty(); }));
    EXPECT_EQ(AllSeries(*replies.lists[noneId][0]).size(), 1u);
}

// FILE_NAME outside the root, through a symbolic link or at a folder not
// named as the ID: nothing edited or deleted, the record kept, a line logged.
TEST_F(LocalDBClient, FoldersOutsideTheRulesAreLeftAlone)
{
    const std::string table = CopyDatabase();
    const std::string ctId = IdOf(table, "ct");
    const fs::path image = db / ctId / SampleSeriesList()[1].files[0];
    // Each of the three places breaks one rule only. This folder bears the right name but lies
    // outside the root, so nothing but its location can be the reason for refusing it.
    const fs::path outside = work->path / "outside" / ctId;
    fs::create_directories(outside);
    fs::copy_file(image, outside / "image.dcm");
    fs::create_directories(db / "elsewhere");
    // The path text lies under the root and ends in the right name. Only following the link shows
    // that the files are elsewhere.
    fs::create_directory_symlink(outside, db / "elsewhere" / ctId);
    fs::create_directories(db / "wrongname");
    // A real folder under the root, so only its name speaks against it.
    fs::copy_file(image, db / "wrongname" / "image.dcm");
    const std::uint32_t client = manager.AddLocalDBClient(table);
    const struct {
        const char* what;
        fs::path file;
    } cases[] = {
        {"outside the root", outside / "image.dcm"},
        {"through a symbolic link", db / "elsewhere" / ctId / "image.dcm"},
        {"a folder not named as the ID", db / "wrongname" / "image.dcm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<platform::IniFile> ini = platform::IniFile::Load(table, nullptr, 1 << 24);
        ASSERT_TRUE(ini);
        // The client was added before this change, so it has to go by the table as it now stands
        // on disk. Each case overwrites the previous value, so only one bad path is in force at a
        // time.
        ini->WriteString(ctId, "FILE_NAME", c.file.string());
        ASSERT_TRUE(ini->Save(table));
        // Taken after the save and before the requests, so any later difference comes from the
        // edit or the delete.
        const std::string tableBefore = sourcestest::ReadAll(table);
        const std::string fileBefore = sourcestest::ReadAll(c.file);
        log.clear();
        TanBufferObject route;
        const std::uint32_t editId = TabRequestIds::Next();
        // The new name would show in the table and in the image if the edit went through. Its
        // reply is awaited before the delete is sent, so both have been answered when the files
        // are compared.
        manager.EditSeries(editId, {ctId}, Texts("Changed", "", ""), WideFilter(), route, client, replies);
        ASSERT_TRUE(WaitOnMain([&] { return !replies.lists[editId].empty(); }));
        const std::uint32_t deleteId = TabRequestIds::Next();
        manager.DeleteSeries(deleteId, {ctId}, WideFilter(), route, client, replies);
        ASSERT_TRUE(WaitOnMain([&] { return !replies.lists[deleteId].empty(); }));
        EXPECT_EQ(sourcestest::ReadAll(table), tableBefore);
        EXPECT_EQ(sourcestest::ReadAll(c.file), fileBefore);
        EXPECT_TRUE(fs::exists(c.file));
        // The CT's proper folder must survive too. A delete that went by the ID and ignored
        // FILE_NAME would remove it.
        EXPECT_TRUE(fs::exists(db / ctId / image.filename()));
        EXPECT_TRUE(Logged("local database: ") && Logged(ctId)) << ::testing::PrintToString(log);
        // The replies still list the record.
        EXPECT_EQ(AllSeries(*replies.lists[deleteId][0]).size(), 3u);
    }
}

// Each reply goes to the requester of its id only; a query's id closes when
// its requester queries again.
TEST_F(LocalDBClient, RepliesReachOnlyTheirRequesters)
{
    const std::string table = CopyDatabase();
    const std::string ctId = IdOf(table, "ct");
    const std::uint32_t client = manager.AddLocalDBClient(table);
    // Three separate receivers stand for three parts of a program that share one client. Their
    // requests are sent without waiting in between, so they can be pending together.
    Replies tabA, tabB, loader;
    const std::uint32_t queryA = TabRequestIds::Next();
    const std::uint32_t deleteB = TabRequestIds::Next();
    const std::uint32_t readC = TabRequestIds::Next();
    TanBufferObject route;
    manager.Query(queryA, WideFilter(), client, tabA);
    manager.DeleteSeries(deleteB, {ctId}, WideFilter(), route, client, tabB);
    const std::string statInfo = (db / IdOf(table, "mr") / "StatInfo.dat").string();
    manager.ReadFile(readC, statInfo, TsgClientBasis::ClientRoute(client), loader);
    ASSERT_TRUE(WaitOnMain([&] { return tabA.count + tabB.count + loader.count == 3; }));
    // Runs whatever is still queued after the third reply, so that a duplicate or a reply to the
    // wrong receiver would show in the counts below.
    platform::ProcessMainEvents();
    EXPECT_EQ(tabA.count, 1);
    EXPECT_EQ(tabA.lists[queryA].size(), 1u);
    EXPECT_EQ(tabB.count, 1);
    ASSERT_EQ(tabB.lists[deleteB].size(), 1u);
    EXPECT_EQ(AllSeries(*tabB.lists[deleteB][0]).size(), 2u);
    EXPECT_EQ(loader.count, 1);
    ASSERT_EQ(loader.files[readC].size(), 1u);
    EXPECT_EQ(Bytes(loader.files[readC][0].get()), FileBytes(statInfo, 0, fs::file_size(statInfo)));

    // A second query of tab A closes its first: a late reply to it is dropped.
    const std::uint32_t againA = TabRequestIds::Next();
    manager.Query(againA, WideFilter(), client, tabA);
    // Checked right after the call, so the old ID is closed by the new query itself and not by its
    // reply.
    EXPECT_FALSE(manager.IsOpen(queryA));
    ASSERT_TRUE(WaitOnMain([&] { return tabA.count == 2; }));
    // Hands in a result for the closed ID directly, as a slow query would. If it were passed on,
    // tab A would count a third reply.
    manager.Client(client)->OnQueryResult(queryA, std::make_unique<TabPatientList>());
    EXPECT_EQ(tabA.count, 2);
    EXPECT_EQ(tabB.count, 1);
}
