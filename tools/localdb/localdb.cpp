// localdb: a harness around the local database's import and query modules.
//
//   localdb import DBROOT SERIES_FOLDER...
//       Copies each series folder into DBROOT/Incoming, drops its "*.0" marker
//       and runs the loader until it reports the import done; the table is
//       DBROOT/LocalDB.ini (created with the series table's columns when
//       missing). Prints the ID of each record written.
//   localdb query TABLE [FIELD=PATTERN...]
//       Runs a query with the filter fields given (PATIENT_NAME, PATIENT_ID,
//       PATIENT_SEX, DATE_FROM, DATE_TO as dd/mm/yyyy, STUDY_MODALITYLIST,
//       STUDY_ACCESSNUMBER, STUDY_REFERRINGPHYSICIAN, STUDY_UID,
//       STUDY_DESCRIPTION, SERIES_UID, VERIFY; dates default to 01/01/1900 and
//       today) and prints the patient tree it gives.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformTimer.h"
#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "sources/localdb/LocalDBColumns.h"
#include "sources/localdb/LocalDBQuery.h"
#include "sources/localdb/TLocalDBLoader.h"
#include "sources/localdb/TabIniDataSet.h"

namespace fs = std::filesystem;

namespace {

// A timer the harness fires itself.
class ManualTimer : public platform::PlatformTimer {
public:
    // Only stores the value. Import reads it back through Interval() to see when the loader has
    // gone idle, so nothing here ever waits.
    void SetInterval(int ms) override { FInterval = ms; }
    int Interval() const override { return FInterval; }
    void SetSingleShot(bool s) override { FSingle = s; }
    bool IsSingleShot() const override { return FSingle; }
    void SetHandler(Handler h) override { FHandler = std::move(h); }
    void Start() override { FActive = true; }
    void Stop() override { FActive = false; }
    bool IsActive() const override { return FActive; }
    // Runs the handler at once, in the caller's thread and whether or not the timer is active. A
    // single-shot timer is disarmed before the handler is called, so that a Start() made inside
    // the handler stays in force; disarming afterwards would undo it.
    void Fire()
    {
        if (FSingle) FActive = false;
        if (FHandler) FHandler();
    }

private:
    int FInterval = 0;
    bool FSingle = false;
    bool FActive = false;
    Handler FHandler;
};

// Gives the status for a wrong command line, so that callers can return its result directly.
int Usage()
{
    std::fprintf(stderr,
                 "usage: localdb import DBROOT SERIES_FOLDER...\n"
                 "       localdb query TABLE [FIELD=PATTERN...]\n");
    return 2;
}

// Copies the tree below `from` into `to`, keeping relative paths: from/a/1.dcm becomes to/a/1.dcm.
// Existing files are overwritten, entries that are neither folder nor regular file are passed
// over, and the first error ends the copy with false, leaving what was already copied.
bool CopyFolder(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    // A failed open or increment sets `ec`, which the condition tests before the iterator is used
    // again; the loop then ends and the final return reports it.
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (it->is_directory(ec))
            fs::create_directories(target, ec);
        else if (it->is_regular_file(ec))
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    return !ec;
}

// Copies the series in first, then drives the loader by hand through its timer, and finally prints
// the IDs of the records added to the table. Returns 0 only when each dropped marker was reported
// done and the loader reported no problem.
int Import(int argc, char** argv)
{
    // argv[1] is the command word and argv[2] the root, so at least one series folder means four
    // arguments.
    if (argc < 4) return Usage();
    const fs::path root = fs::absolute(argv[2]);
    const fs::path incoming = root / "Incoming";
    const fs::path table = root / "LocalDB.ini";
    std::error_code ec;
    fs::create_directories(incoming, ec);
    // An existing table is kept and the import adds to it. A new one gets a single section whose
    // keys name the columns, all with empty values; binary mode keeps the written line ends as
    // they are.
    if (!fs::exists(table)) {
        std::ofstream out(table, std::ios::binary);
        out << "[0]\r\n";
        for (const char* c : localdb::kSeriesColumns) out << c << "=\r\n";
    }
    // The loader owns the timer; the raw pointer is kept to fire it and stays valid as long as the
    // loader holds it.
    ManualTimer* timer = new ManualTimer;
    TLocalDBLoader loader{std::unique_ptr<platform::PlatformTimer>(timer)};
    if (!loader.Configure(incoming.string(), root.string(), table.string())) {
        std::fprintf(stderr, "localdb: cannot open the table \"%s\"\n", table.c_str());
        return 1;
    }
    loader.SetErrorFolders((root / "Errors" / "ArchiveErrors").string(), (root / "Errors" / "ErrorFiles").string());
    int done = 0;
    int problems = 0;
    loader.OnDone = [&] { ++done; };
    // A report does not stop the run, but it turns the exit status into 1 even when the imports
    // finish.
    loader.OnReport = [&](const std::string& text) {
        ++problems;
        std::fprintf(stderr, "localdb: %s\n", text.c_str());
    };
    loader.OnSeriesImported = [](const std::string& name) { std::fprintf(stderr, "imported: %s\n", name.c_str()); };

    // Taken before any scan: records from this index on are later printed as the new ones.
    const int before = loader.Table().GetRecordCount();
    int dropped = 0;
    for (int i = 3; i < argc; ++i) {
        const fs::path series = fs::absolute(argv[i]);
        // Series folders start at argv[3], so the first is named "series1".
        const std::string name = "series" + std::to_string(i - 2);
        if (!CopyFolder(series, incoming / name)) {
            std::fprintf(stderr, "localdb: cannot copy \"%s\"\n", series.c_str());
            return 1;
        }
        // The marker is written only after its folder is complete, so a scan cannot pick up a
        // half-copied series. The temporary stream is closed at the end of the statement, which
        // puts the text in the file before the first scan.
        std::ofstream(incoming / (name + ".0"), std::ios::binary) << "[Loader]\r\nVerify=Notverified\r\n";
        ++dropped;
    }
    // Each scan takes one marker; a scan that finds none re-arms the idle interval.
    loader.Start();
    // The bound keeps a loader that never goes idle from looping forever; the count of finished
    // imports below then decides the result.
    for (int scans = 0; scans < 10000; ++scans) {
        timer->Fire();
        if (timer->Interval() == TLocalDBLoader::kIdleInterval) break;
    }
    if (done < dropped) {
        std::fprintf(stderr, "localdb: the loader finished %d of %d imports\n", done, dropped);
        return 1;
    }
    TabIniDataSet& t = loader.Table();
    // The table is read afresh without conditions, so that the indices run over all its records,
    // as `before` assumes.
    t.ClearConditions();
    t.Reload();
    for (int i = before; i < t.GetRecordCount(); ++i) {
        t.SetCursor(i);
        std::printf("%s\n", t.GetValue("ID").c_str());
    }
    return problems == 0 ? 0 : 1;
}

// Sets the filter fields from the arguments, applies them to the table and prints the tree built
// from what remains. Every argument is checked before the query runs, so an unknown field prints
// no partial result.
int Query(int argc, char** argv)
{
    if (argc < 3) return Usage();
    TabIniDataSet table;
    if (!table.Open(argv[2])) {
        std::fprintf(stderr, "localdb: cannot open the table \"%s\"\n", argv[2]);
        return 1;
    }
    TabFiltersContainer filters("01/01/1900");
    // The numbers are the indices GetField takes, so they must follow the field order of
    // TabFiltersContainer.
    const std::map<std::string, int> fields = {
        {"PATIENT_NAME", 0},        {"PATIENT_ID", 1},         {"PATIENT_SEX", 2},
        {"DATE_FROM", 3},           {"DATE_TO", 4},            {"STUDY_MODALITYLIST", 5},
        {"STUDY_ACCESSNUMBER", 6},  {"STUDY_REFERRINGPHYSICIAN", 7}, {"STUDY_UID", 8},
        {"STUDY_DESCRIPTION", 9},   {"SERIES_UID", 10},        {"VERIFY", 11}};
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        // Without "=" the search gives npos and substr returns the whole argument; the test below
        // still refuses it, even if it happens to be a field name.
        auto field = fields.find(arg.substr(0, eq));
        if (eq == std::string::npos || field == fields.end()) {
            std::fprintf(stderr, "localdb: unknown filter \"%s\"\n", argv[i]);
            return 2;
        }
        // Only the first "=" separates, so the pattern may hold others: "STUDY_DESCRIPTION=a=b"
        // sets field 9 to "a=b".
        filters.GetField(field->second)->SetText(arg.substr(eq + 1));
    }
    localdb::ApplyFilters(table, filters);
    TabPatientList list;
    localdb::BuildPatientTree(table, list);
    for (auto& patient : list.FPatients) {
        std::printf("PATIENT");
        // The bounds of these loops fix the columns printed: five for a patient, nine for a study
        // and eight for a series, each in FieldAddress order.
        for (int k = 0; k < 5; ++k) std::printf("|%s", patient->FieldAddress(k)->c_str());
        std::printf("\n");
        for (auto& study : patient->FStudies) {
            std::printf("  STUDY");
            for (int k = 0; k < 9; ++k) std::printf("|%s", study->FieldAddress(k)->c_str());
            std::printf("\n");
            for (auto& series : study->FSeriesList) {
                std::printf("    SERIES");
                for (int k = 0; k < 8; ++k) std::printf("|%s", series->FieldAddress(k)->c_str());
                std::printf("|images=%d|folder=%s|status=%d\n", series->GetImageCount(), series->FFolder.c_str(),
                            series->FLocationStatus);
            }
        }
    }
    return 0;
}

}  // namespace

// The commands get the whole argument list, so their own arguments start at argv[2].
int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "import") return Import(argc, argv);
    if (command == "query") return Query(argc, argv);
    return Usage();
}
