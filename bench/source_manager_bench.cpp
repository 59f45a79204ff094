// The source manager, side by side with its peers in one run: a view request
// for a generated 300-slice series in the current folder, from the tab's
// view event to OnSendToView (the records read from "StatInfo.dat" and the
// first image's header rows), next to `fileset statinfo` of the same
// "StatInfo.dat" plus `dicomlist --header` of the series' first file, each
// run as its own process. The series is generated once per run with
// make_ct_series.py and our `fileset build`. Also the same view request for
// 2,400 native 64 x 64 images (make_small_series.py), little and big endian,
// with the files' names as the records hold them (upper case) and in lower
// case (as a disc mounted with map=normal shows them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/patients/TabFiltersContainer.h"
#include "records/patients/TabPatientList.h"
#include "sources/manager/TabSourceDicomFileManager.h"

#include "CallgrindSpan.h"

namespace {

namespace fs = std::filesystem;

int Run(const std::string& command) { return std::system(command.c_str()); }

struct Data {
    fs::path work;
    std::string series;  // with a trailing "/"
    std::string error;
    Data()
    {
        work = fs::temp_directory_path() / ("source_manager_bench_" + std::to_string(::getpid()));
        fs::create_directories(work);
        series = (work / "series").string() + "/";
        const std::string bench = ORVENIX_BENCH_DIR, binary = ORVENIX_BINARY_DIR;
        if (Run("/usr/bin/python3 " + bench + "/make_ct_series.py '" + series + "' 300") != 0)
            error = "make_ct_series.py failed";
        else if (Run(binary + "/tools/fileset build '" + series + "' >/dev/null") != 0)
            error = "fileset build failed";
    }
    ~Data()
    {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
};

Data& Generated()
{
    static Data data;
    return data;
}

// The patient-list window as far as a view needs it: one tab whose query
// replies it keeps.
class ListWindow : public TiaPatientListWindow {
public:
    std::uint32_t requestId = 1;
    std::uint32_t clientId = 0;
    std::unique_ptr<TabPatientContainerNode> patient;
    int replies = 0;

    void Show() override {}
    void Hide() override {}
    void ShowMessage(const std::string&) override {}
    void CreateOrveNixCurrentLocalTab(const std::string&, const std::string&, std::uint32_t id) override
    {
        clientId = id;
    }
    void CreateOrveNixCDTab(const std::string&, const std::string&, std::uint32_t) override {}
    void CreateOrveNixLocalDBTab(const std::string&, const std::string&, std::uint32_t) override {}
    void CreateOrveNixRemoteDBTab(const std::string&, const std::string&, std::uint32_t) override {}
    void CreateWCOrveNixCDTab(const std::string&, const std::string&, std::uint32_t) override {}
    void CreateWCRemoteDBTab(const std::string&, const std::string&, std::uint32_t, const std::string&,
                             const std::string&) override
    {
    }
    void CreateWCLocalDBTab(const std::string&, const std::string&, std::uint32_t) override {}
    std::int32_t DefaultLoading() override
    {
        // No bounds: the generated series has no study date.
        TabFiltersContainer filter;
        for (std::int32_t i = 0; i < filter.GetCount(); ++i) filter.GetField(i)->SetText("");
        if (OnQuery) OnQuery(requestId, filter, clientId);
        return 1;
    }
    void SetParametersForButtons(const std::string&) override {}
    std::int32_t AddPatientList(std::uint32_t id, const TabPatientList& list) override
    {
        if (id == requestId && !list.FPatients.empty()) patient = list.FPatients.front()->Clone();
        ++replies;
        return 1;
    }
    void SendFirstPatientToView(std::uint32_t, const TabPatientList&) override {}
    std::int64_t SearchByPath(const std::string&) const override { return -1; }
    void DeleteByIndex(std::uint32_t) override {}
    void Refresh() override {}
};

class ListWindows : public TiaPatientListWindowFactory {
public:
    ListWindow* last = nullptr;
    std::unique_ptr<TiaPatientListWindow> CreatePatientListWindow() override
    {
        auto window = std::make_unique<ListWindow>();
        last = window.get();
        return window;
    }
};

// Sleeps until an event comes; the overload with a time limit ignores
// WaitForMoreEvents and would spin.
void Pump(const std::function<bool()>& done)
{
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A generated series of 2,400 small images, made a file set; with `lower`,
// the files are renamed to lower case after the file set was made.
struct SmallData {
    fs::path work;
    std::string series;
    std::string error;
    SmallData(bool big, bool lower)
    {
        work = fs::temp_directory_path() / ("source_manager_bench_small_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(big) + std::to_string(lower));
        fs::create_directories(work);
        series = (work / "series").string() + "/";
        const std::string bench = ORVENIX_BENCH_DIR, binary = ORVENIX_BINARY_DIR;
        if (Run("/usr/bin/python3 " + bench + "/make_small_series.py '" + series + "' 2400" + (big ? " --big" : "")) !=
            0)
            error = "make_small_series.py failed";
        else if (Run(binary + "/tools/fileset build '" + series + "' >/dev/null") != 0)
            error = "fileset build failed";
        if (!error.empty() || !lower) return;
        for (const auto& entry : fs::directory_iterator(series)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("IM", 0) != 0) continue;
            std::string low = name;
            for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            fs::rename(entry.path(), fs::path(series) / low);
        }
    }
    ~SmallData()
    {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
};

// `name` names the case's Views for callgrind (CallgrindSpan).
void ViewRequest(benchmark::State& state, const std::string& folder, std::size_t expected,
                 const std::string& name = "BM_ViewRequest")
{
    auto windows = std::make_shared<ListWindows>();
    TabSourceManagerParts parts;
    parts.patientListWindows = windows;
    parts.folder = folder;
    TabSourceDicomFileManager manager(parts);
    int views = 0;
    std::size_t images = 0;
    manager.OnSendToView = [&](std::unique_ptr<TabPatientContainerNode>, const TnaRecordList& records,
                               std::int32_t, bool) {
        ++views;
        images = records.size();
        return std::string();
    };
    manager.Initialization("OrveNix");
    ListWindow& window = *windows->last;
    manager.DefaultLoading();
    Pump([&] { return window.replies > 0; });
    if (!window.patient) return state.SkipWithError("the folder lists no patient");
    TiaPatientListWindow::SeriesList series;
    for (const auto& study : window.patient->FStudies)
        for (const auto& s : study->FSeriesList) series.push_back(s.get());
    // Views of this case in the process so far, across repetitions.
    static std::map<std::string, int> viewsOf;
    for (auto _ : state) {
        const int before = views;
        const std::string span_name = name + " view " + std::to_string(++viewsOf[name]);
        benchsupport::CallgrindSpan span;
        window.OnSendToView(series, 1, false);
        Pump([&] { return views > before; });
        span.Stop(span_name);
    }
    if (images != expected) state.SkipWithError(("the view holds " + std::to_string(images) + " images").c_str());
    state.counters["images"] = static_cast<double>(images);
}

void BM_ViewRequestToSendToView(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    ViewRequest(state, data.series, 300);
}
BENCHMARK(BM_ViewRequestToSendToView)->Unit(benchmark::kMillisecond);

// Arguments: big endian (0, 1), names in lower case (0, 1).
void BM_ViewRequest2400Small(benchmark::State& state)
{
    static std::map<std::pair<bool, bool>, std::unique_ptr<SmallData>> made;
    const std::pair<bool, bool> key{state.range(0) != 0, state.range(1) != 0};
    auto& data = made[key];
    if (!data) data = std::make_unique<SmallData>(key.first, key.second);
    if (!data->error.empty()) return state.SkipWithError(data->error.c_str());
    ViewRequest(state, data->series, 2400,
                "BM_ViewRequest2400Small/big:" + std::to_string(int(key.first)) + "/lower:" +
                    std::to_string(int(key.second)));
}
BENCHMARK(BM_ViewRequest2400Small)
    ->ArgNames({"big", "lower"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The peers: the record file listed and the first header read by our
// harnesses, as separate processes.
void BM_StatInfoPlusFirstHeaderByHarnesses(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    std::string first;
    for (const auto& entry : fs::directory_iterator(data.series))
        if (entry.path().extension() == ".dcm" && (first.empty() || entry.path().string() < first))
            first = entry.path().string();
    const std::string binary = ORVENIX_BINARY_DIR;
    const std::string statinfo = binary + "/tools/fileset statinfo '" + data.series + "StatInfo.dat' >/dev/null";
    const std::string header = binary + "/tools/dicomlist --header '" + first + "' >/dev/null";
    for (auto _ : state) {
        if (Run(statinfo) != 0 || Run(header) != 0) return state.SkipWithError("a harness failed");
    }
}
BENCHMARK(BM_StatInfoPlusFirstHeaderByHarnesses)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
