// sources: a patient-list source queried from the command line, through the
// client manager as the program reaches it (not part of the program).
//
//   sources query SOURCE [FIELD=PATTERN ...]
//       the replied patient tree in the format of `fileset list --patients`
//       (filter keys as there; STUDY_DATE_FROM and STUDY_DATE_TO as
//       dd/mm/yyyy, the filter's own form)
//   sources view SOURCE SERIES_UID [--wc]
//       the series prepared for viewing: one RECORD line per image record
//       (file, pixel representation, byte order), its FRAME lines (offset,
//       size) and FINDING lines (key, row, column, size, text)
//   sources range SOURCE FILE OFFSET SIZE
//       the reply's bytes on standard output; FILE relative to the source's
//       root (for an archive: the path the archive is asked for)
//
// SOURCE is a folder holding a file set, archive:IP:PORT or localdb:TABLE (the
// local database's INI table; FILE relative to the table's folder; a date
// left out is no bound). Exit 1 when the source cannot be reached (a
// folder whose DICOMDIR does not open) or a reply does not come within 30 s,
// 2 on a usage error.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../fileset/PatientListText.h"
#include "records/runtime/TabRequestIds.h"
#include "sources/clients/TabSendToViewPreparator.h"
#include "sources/clients/TsgClientManager.h"

namespace {

constexpr int kWaitMs = 30000;

struct Source {
    TsgClientManager manager;
    std::vector<std::string> servers;
    std::uint32_t clientId = 0;
    std::string root;         // a folder source's root
    std::string archiveHost;  // an archive's address
    bool localDb = false;
};

// Waits on the main loop until `done` holds; false after the time.
template <typename Done>
bool Wait(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool OpenSource(Source& source, const std::string& text, bool wc)
{
    if (text.rfind("archive:", 0) == 0) {
        const std::string rest = text.substr(8);
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "archive source needs archive:IP:PORT\n");
            return false;
        }
        source.archiveHost = rest.substr(0, colon);
        const int port = std::atoi(rest.c_str() + colon + 1);
        source.servers.push_back(source.archiveHost);
        const std::string own = source.archiveHost.rfind("127.", 0) == 0 ? "127.0.0.1" : "";
        const char* user = std::getenv("SOURCES_USER");
        const char* password = std::getenv("SOURCES_PASSWORD");
        const std::int64_t id = source.manager.AddRemoteClientWithLogon(
            static_cast<std::uint16_t>(port), own, &source.servers, user ? user : "", password ? password : "");
        if (id < 0) {
            std::fprintf(stderr, "%s\n", source.manager.LastError().c_str());
            return false;
        }
        source.clientId = static_cast<std::uint32_t>(id);
        return true;
    }
    if (text.rfind("localdb:", 0) == 0) {
        const std::string table = text.substr(8);
        const std::size_t slash = table.rfind('/');
        source.root = slash == std::string::npos ? std::string("./") : table.substr(0, slash + 1);
        source.localDb = true;
        source.clientId = source.manager.AddLocalDBClient(table);
        return true;
    }
    source.root = text;
    if (!source.root.empty() && source.root.back() != '/') source.root += '/';
    source.clientId = source.manager.AddLocalClient(source.root, wc ? "WC" : "OrveNix");
    return true;
}

struct Collector : TsgRequester {
    std::unique_ptr<TabPatientList> list;
    std::unique_ptr<TanBufferObject> bytes;
    bool done = false;
    void OnQueryResult(std::uint32_t, TsgClientBasis::PatientList reply) override
    {
        if (!list) list = std::move(reply);
        else if (reply) {
            // Replies of further archives join the first.
            for (auto& patient : reply->FPatients) list->FPatients.push_back(std::move(patient));
        }
        done = true;
    }
    void OnFileRangeResult(std::uint32_t, TsgClientBasis::Buffer reply, std::uint8_t) override
    {
        bytes = std::move(reply);
        done = true;
    }
};

std::unique_ptr<TabPatientList> Query(Source& source, const TabFiltersContainer& given)
{
    TabFiltersContainer filter;
    filter.Assign(given);
    if (source.localDb) {
        // The table compares both dates always: an empty one bounds nothing here.
        if (filter.GetField(TabFiltersContainer::kStudyDateFrom)->GetText().empty())
            filter.GetField(TabFiltersContainer::kStudyDateFrom)->SetText("01/01/0000");
        if (filter.GetField(TabFiltersContainer::kStudyDateTo)->GetText().empty())
            filter.GetField(TabFiltersContainer::kStudyDateTo)->SetText("31/12/9999");
    }
    Collector collector;
    source.manager.Query(TabRequestIds::Next(), filter, source.clientId, collector);
    if (!Wait([&] { return collector.done; })) {
        std::fprintf(stderr, "no query reply\n");
        return nullptr;
    }
    // Further archives may still answer: a short while for them.
    if (!source.archiveHost.empty()) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    source.manager.CloseRequests(collector);
    if (collector.list && !collector.list->FUnopenedDicomDir.empty()) {
        std::fprintf(stderr, "\"%s\" does not open\n", collector.list->FUnopenedDicomDir.c_str());
        return nullptr;
    }
    return std::move(collector.list);
}

TabFiltersContainer EmptyFilter()
{
    TabFiltersContainer filter;
    for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
    return filter;
}

int RunQuery(Source& source, int argc, char** argv)
{
    TabFiltersContainer filter = EmptyFilter();
    for (int a = 3; a < argc; ++a)
        if (!patientlisttext::SetFilterArgument(filter, argv[a])) {
            std::fprintf(stderr, "unknown filter field: %s\n", argv[a]);
            return 2;
        }
    const auto list = Query(source, filter);
    if (!list) return 1;
    const std::string out = patientlisttext::Text(*list);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunView(Source& source, const std::string& uid, bool wc)
{
    const auto list = Query(source, EmptyFilter());
    if (!list) return 1;
    const TabSeriesContainerNode* chosen = nullptr;
    for (const auto& patient : list->FPatients)
        for (const auto& study : patient->FStudies)
            for (const auto& series : study->FSeriesList)
                if (series->GetField(1) == uid && chosen == nullptr) chosen = series.get();
    if (chosen == nullptr) {
        std::fprintf(stderr, "no series %s\n", uid.c_str());
        return 1;
    }
    TabSendToViewPreparator preparator(source.manager, wc ? "WC" : "OrveNix");
    std::unique_ptr<TabPatientContainerNode> patient;
    TsgPreparedRecords records;
    preparator.OnPrepared = [&](std::unique_ptr<TabPatientContainerNode> p, TsgPreparedRecords r, std::int32_t,
                                bool) {
        patient = std::move(p);
        records = std::move(r);
    };
    preparator.Start({chosen}, 0, false, true);
    if (!Wait([&] { return preparator.Finished(); })) {
        std::fprintf(stderr, "the preparation did not end\n");
        return 1;
    }
    if (records.empty()) {
        std::fprintf(stderr, "no records prepared\n");
        return 1;
    }
    std::string out;
    for (const TsgDICOMFileInfoWithPixelRepresentation* record : records) {
        out += "RECORD\t" + std::string(record->FFileName.View()) +
               "\tpixelrep=" + std::to_string(record->FPixelRepresentation) + "\tbyteorder=" +
               (record->FByteOrderKnown ? (record->FBigEndianPixels ? "big" : "little") : "probe") + '\n';
        for (std::int32_t f = 0; record->HasFrameTables() && f < record->FFrameCount; ++f)
            out += "  FRAME\t" + std::to_string(record->FFrameOffsets[static_cast<std::size_t>(f)]) + '\t' +
                   std::to_string(record->FFrameSizes[static_cast<std::size_t>(f)]) + '\n';
        for (const auto& finding : record->FFindings)
            out += "  FINDING\t" + finding->FKey + '\t' + std::to_string(finding->FX) + '\t' +
                   std::to_string(finding->FY) + '\t' + std::to_string(finding->FSize) + '\t' + finding->FText + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunRange(Source& source, const std::string& file, std::uint64_t offset, std::uint64_t size)
{
    auto route = std::make_unique<TanBufferObject>();
    std::string path = source.root + file;
    if (!source.archiveHost.empty()) {
        path = file;
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(source.archiveHost.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
            const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                            static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
            route->Append(4, bytes);
        }
    }
    TsgClientBasis::AppendClientId(*route, source.clientId);
    Collector collector;
    source.manager.ReadFileRange(TabRequestIds::Next(), path, std::move(route), offset, size, '1', '2', collector);
    if (!Wait([&] { return collector.done; })) {
        std::fprintf(stderr, "no range reply\n");
        return 1;
    }
    if (collector.bytes && collector.bytes->FSize > 0)
        std::fwrite(collector.bytes->FBuffer, 1, collector.bytes->FSize, stdout);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: sources query SOURCE [FIELD=PATTERN ...]\n"
                 "       sources view SOURCE SERIES_UID [--wc]\n"
                 "       sources range SOURCE FILE OFFSET SIZE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const bool wc = command == "view" && argc >= 5 && std::string(argv[4]) == "--wc";
    Source source;
    if (command != "query" && command != "view" && command != "range") return Usage();
    if ((command == "view" && argc < 4) || (command == "range" && argc != 6)) return Usage();
    if (!OpenSource(source, argv[2], wc)) return 1;
    if (command == "query") return RunQuery(source, argc, argv);
    if (command == "view") return RunView(source, argv[3], wc);
    return RunRange(source, argv[3], std::strtoull(argv[4], nullptr, 10), std::strtoull(argv[5], nullptr, 10));
}
