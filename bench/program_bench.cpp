// The whole program on a generated 300-slice 512 x 512 16-bit CT series
// (make_ct_series.py, our `fileset build`) as the current folder, beside its
// peers in the same run:
// - ProgramFirstImageDrawn: process start to the first paint of a canvas that
//   shows a drawn frame of the series (the folder's one patient is viewed by
//   the sources on their own), against PlainReadOfSeries (read() of the 300
//   files) plus ProgramStartEmptyFolder (process start to the patient list
//   shown and painted in an empty folder, which lists nothing);
// - ProgramLoadAndStepAll: from the first image, the 300 slices stepped one
//   by one, each step's canvas painted once its slice is drawn: a first pass
//   that reads every frame as it is reached (against PlainReadOfSeriesKept,
//   each file read into a fresh buffer that is kept), a second over the
//   frames then held, and repaints alone of the same canvas (frames per
//   second); peak resident memory beside the budget the main memory manager
//   computed;
// - Dcmj2pnmEachFile: DCMTK's dcmj2pnm converting each of the 300 files, one
//   process a file, the loop timed as a whole (dcmj2pnm takes one input);
// - ExportEndAfterLastDraw: the offscreen export (`--export-views`) of the
//   same folder, from the last paint of a shown viewport's canvas with its
//   drawn frame to the end of the process, against the same run's draw
//   moment (the export's end is due within 100 ms of it); the moment the
//   saved paths reach standard output as a counter.
//
// Each program run is a child process of this benchmark started with
// `--host MODE`: it runs the program's own entry (OrvenixMain) with the
// program's factories, the start question answered Yes as the export run
// does (in the export mode, by the export run itself, set up as
// src/app/main.cpp sets it up), on Qt's offscreen platform, with a private
// settings folder; it prints what it measured and ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/OffscreenExport.h"
#include "app/TabProgramSetUp.h"
#include "display/canvas/TabCanvasBasis.h"
#include "display/canvas/TiaShowPortBasis.h"
#include "sources/manager/TabSourceDicomFileManager.h"
#include "ui/sourcelist/TSourceDicomFileUIForm.h"
#include "viewer/TnaMemoryManager.h"
#include "viewer/adapters/TnaNavigatorInterface.h"
#include "viewer/main/TUserInterface.h"
#include "viewer/main/TabViewerManager.h"
#include "viewer/show/TabShowDicomPackageManager.h"
#include "viewer/show/TnaShowDicomPackage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kSlices = 300;
constexpr int kHostWaitSeconds = 120;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// The child: the program with a measuring hook.

enum class Mode { Empty, First, Step, Export };

// The first shown viewport's controller and its current image's show port,
// when the series is on the screen.
struct Shown {
    TnaShowDicomPackage* controller = nullptr;
    TiaShowPortBasis* port = nullptr;
};

Shown ShownIn(int slot)
{
    Shown shown;
    if (!ShowDicomPackageManager) return shown;
    TnaShowDicomPackage* controller = ShowDicomPackageManager->GetController(slot);
    if (!controller || !controller->GetPackage() || !controller->GetPackage()->GetCurrentObject()) return shown;
    shown.controller = controller;
    shown.port = controller->GetPackage()->GetCurrentObject()->GetShowPort();
    return shown;
}

Shown FirstShown()
{
    for (int slot = 1; slot <= 4; ++slot)
        if (const Shown shown = ShownIn(slot); shown.controller) return shown;
    return Shown();
}

// A frame rendered into the canvas the port is attached to.
bool FrameDrawn(const Shown& shown)
{
    if (!shown.port || !shown.port->GetCanvas() || shown.controller->IsRefreshPending()) return false;
    const TnaPixelsBuffer* buffer = shown.port->GetPixelsBuffer();
    return buffer && buffer->GetState() == 2 && !buffer->IsBlank();
}

// The patient-list window once the viewer's start has shown it.
QWidget* PatientListShown()
{
    if (!ViewerManager) return nullptr;
    auto* sources = dynamic_cast<TabSourceDicomFileManager*>(ViewerManager->GetSourceManager());
    auto* window = sources ? dynamic_cast<TSourceDicomFileUIForm*>(&sources->GetWindow()) : nullptr;
    if (!window || !window->GetForm().IsVisible()) return nullptr;
    return window->GetForm().Native();
}

class Host : public QObject {
public:
    explicit Host(Mode mode) : FMode(mode) {}

    // Called once the application object exists (the start question).
    void Begin()
    {
        qApp->installEventFilter(this);
        // The export run watches and ends on its own.
        if (FMode == Mode::Export) return;
        FPoll = new QTimer(this);
        FPoll->setInterval(1);
        connect(FPoll, &QTimer::timeout, this, [this] { Poll(); });
        FPoll->start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        if (FMode == Mode::Empty) {
            // Anything painted once the patient list shows.
            if (FListShownNs && !FReadyNs) {
                watched->event(event);
                FReadyNs = NowNs();
                Say("ready_ns", FReadyNs);
                End();
                return true;
            }
            return false;
        }
        if (FMode == Mode::Export) return DrawnViewportPainted(watched, event);
        if (FFirstDrawNs) return false;
        const Shown shown = FirstShown();
        if (!FrameDrawn(shown) || watched != shown.port->GetCanvas()->GetImage()->Native()) return false;
        // The paint itself is part of the time.
        watched->event(event);
        FFirstDrawNs = NowNs();
        Say("first_draw_ns", FFirstDrawNs);
        if (FMode == Mode::First) End();
        return true;
    }

private:
    // Export mode: each paint of a shown viewport's canvas with its frame
    // drawn is delivered here and stamped; the last stamp before the end is
    // the last viewport's draw.
    bool DrawnViewportPainted(QObject* watched, QEvent* event)
    {
        for (int slot = 1; slot <= 4; ++slot) {
            const Shown shown = ShownIn(slot);
            if (!FrameDrawn(shown) || watched != shown.port->GetCanvas()->GetImage()->Native()) continue;
            watched->event(event);
            Say("draw_ns", NowNs());
            Say("draws", ++FDraws);
            return true;
        }
        return false;
    }

    void Poll()
    {
        if (NowNs() - FBornNs > std::int64_t(kHostWaitSeconds) * 1000000000)
            Fail("nothing happened within the wait");
        if (FMode == Mode::Empty) {
            // An empty folder lists nothing: no tab, no query. The start is
            // over when the patient list shows; its next paint is awaited.
            if (!FListShownNs) {
                if (QWidget* list = PatientListShown()) {
                    FListShownNs = NowNs();
                    list->update();
                }
            }
            return;
        }
        // Where the time to the first image goes: the list shown, the
        // sources' send to view.
        if (!FListShownNs && PatientListShown()) {
            FListShownNs = NowNs();
            Say("list_shown_ns", FListShownNs);
        }
        if (!FSendHooked && ViewerManager && ViewerManager->GetSourceManager()) {
            FSendHooked = true;
            TiaSourceDicomFileManager* sources = ViewerManager->GetSourceManager();
            sources->OnBeforeSendToView = [forward = std::move(sources->OnBeforeSendToView)] {
                Say("send_ns", NowNs());
                if (forward) forward();
            };
        }
        // After the send: the package in its viewport once the package's
        // ready poll has ticked (the display controller's refresh tick and
        // the first frame's read and drawing follow).
        if (!FPackageShownNs && FirstShown().controller) {
            FPackageShownNs = NowNs();
            Say("package_shown_ns", FPackageShownNs);
        }
        if (FMode != Mode::Step || !FFirstDrawNs || FDone) return;
        FDone = true;
        FPoll->stop();
        StepThrough(FirstShown());
        End();
    }

    // Steps once and waits until the new slice is drawn (its frame read
    // first when it is not held), then paints its canvas. False when the
    // slice is not drawn within the wait.
    static bool StepAndPaint(TnaShowDicomPackage* controller)
    {
        controller->GetNavigatorInterface()->OnStep(1);
        const Shown shown{controller, controller->GetPackage()->GetCurrentObject()->GetShowPort()};
        const std::int64_t until = NowNs() + std::int64_t(kHostWaitSeconds) * 1000000000;
        while (!FrameDrawn(shown)) {
            if (NowNs() > until) return false;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        shown.port->GetCanvas()->GetImage()->RepaintNow();
        return true;
    }

    // The slices from the first to the last, twice: the first pass reads
    // each frame as it is reached, the second shows what is then held. Then
    // as many paints of the canvas alone.
    void StepThrough(Shown shown)
    {
        TnaShowDicomPackage* controller = shown.controller;
        TnaDicomPackageBasis* package = controller->GetPackage();
        const std::int32_t steps = package->GetCount() - 1;
        std::int64_t passNs[2] = {0, 0}, passCpuUs[2] = {0, 0}, passFaults[2] = {0, 0};
        std::int32_t held = 0;
        for (int pass = 0; pass < 2; ++pass) {
            controller->GetNavigatorInterface()->OnFirst();
            while (!FrameDrawn(FirstShown())) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            rusage before{}, after{};
            getrusage(RUSAGE_SELF, &before);
            const std::int64_t t0 = NowNs();
            for (std::int32_t k = 0; k < steps; ++k)
                if (!StepAndPaint(controller)) Fail("a slice was not drawn within the wait");
            passNs[pass] = NowNs() - t0;
            getrusage(RUSAGE_SELF, &after);
            passCpuUs[pass] = CpuUs(after) - CpuUs(before);
            passFaults[pass] = after.ru_minflt - before.ru_minflt;
            if (pass == 0) {
                Say("all_loaded_ns", NowNs());
                for (std::int32_t i = 0; i < package->GetCount(); ++i) {
                    const TiaShowPortBasis* port = package->GetObject(i)->GetShowPort();
                    held += port && port->GetPixelsBuffer() && port->GetPixelsBuffer()->GetState() == 2;
                }
            }
        }
        const std::int32_t last = package->GetNavigatorManager()->GetIndex();
        TabCanvasBasis* canvas = package->GetCurrentObject()->GetShowPort()->GetCanvas();
        const std::int64_t t0 = NowNs();
        for (std::int32_t k = 0; k < steps; ++k) canvas->GetImage()->RepaintNow();
        const std::int64_t paintNs = NowNs() - t0;
        Say("images", package->GetCount());
        Say("held_after_first_pass", held);
        Say("steps", steps);
        Say("last_index", last);
        Say("first_pass_ns", passNs[0]);
        Say("second_pass_ns", passNs[1]);
        Say("first_pass_cpu_us", passCpuUs[0]);
        Say("second_pass_cpu_us", passCpuUs[1]);
        Say("first_pass_minor_faults", passFaults[0]);
        Say("second_pass_minor_faults", passFaults[1]);
        Say("paint_ns", paintNs);
        Say("canvas_w", canvas->GetImageWidth());
        Say("canvas_h", canvas->GetImageHeight());
        if (auto* memory = dynamic_cast<TnaMainMemoryManager*>(MainMemoryManager)) {
            Say("budget_bytes", memory->GetTotal() - memory->GetReserve());
            Say("series_budget_bytes", memory->GetSeriesBudget());
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        Say("peak_rss_kib", usage.ru_maxrss);
    }

    // The process's processor time (all threads), microseconds.
    static std::int64_t CpuUs(const rusage& u)
    {
        return std::int64_t(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
    }

    static void Say(const char* key, long long value)
    {
        std::printf("%s %lld\n", key, value);
        std::fflush(stdout);
    }
    static void Fail(const char* why)
    {
        std::fprintf(stderr, "program_bench host: %s\n", why);
        std::_Exit(3);
    }
    // At once: the measure is taken, the program's own stop is not timed.
    static void End()
    {
        std::fflush(stdout);
        std::_Exit(0);
    }

    Mode FMode;
    QTimer* FPoll = nullptr;
    std::int64_t FBornNs = NowNs();
    std::int64_t FListShownNs = 0;
    std::int64_t FReadyNs = 0;
    std::int64_t FFirstDrawNs = 0;
    std::int64_t FPackageShownNs = 0;
    bool FSendHooked = false;
    bool FDone = false;
    long long FDraws = 0;
};

class AnsweredYes : public TanStartQuestion {
public:
    // `next`: the export run's own question, asked after the host's filter
    // is in place (its filter then sees each paint first and lets it pass).
    AnsweredYes(Host& host, std::unique_ptr<TanStartQuestion> next) : FHost(host), FNext(std::move(next)) {}
    std::int32_t ShowModal() override
    {
        FHost.Begin();
        return FNext ? FNext->ShowModal() : kYes;
    }

private:
    Host& FHost;
    std::unique_ptr<TanStartQuestion> FNext;
};

// The program's entry as src/app/main.cpp sets it up, the start question
// answered Yes.
// In the export mode the export run, as `--export-views FOLDER` makes it,
// answers and ends the program; the host returns its end code.
int HostProgram(Mode mode, int argc, char** argv, const char* exportFolder = nullptr)
{
    const TabProgramSetUp setUp("program_bench host");
    TabViewerFactories viewer = setUp.Factories();
    Host host(mode);
    std::unique_ptr<OffscreenExport> exportRun;
    TanStartQuestion::Factory exportQuestion;
    if (mode == Mode::Export) {
        exportRun = std::make_unique<OffscreenExport>(exportFolder, kHostWaitSeconds);
        exportQuestion = exportRun->QuestionFactory();
    }
    TanStartQuestion::Factory question = [&host, &exportQuestion](platform::PlatformControl* owner) {
        return std::make_unique<AnsweredYes>(host, exportQuestion ? exportQuestion(owner) : nullptr);
    };
    OrvenixMain(argc, argv, std::move(question), std::move(viewer));
    if (exportRun) return exportRun->Finish();
    std::fprintf(stderr, "program_bench host: the program ended before the measure\n");
    return 3;
}

// ---------------------------------------------------------------------------
// The parent: the benchmark cases.

std::string Self()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

struct Data {
    fs::path work;
    fs::path series, empty, settings, out, views;
    std::vector<fs::path> files;
    std::string error;
    Data()
    {
        work = fs::temp_directory_path() / ("program_bench_" + std::to_string(::getpid()));
        series = work / "series";
        empty = work / "empty";
        settings = work / "config";
        out = work / "out";
        views = work / "views";
        for (const fs::path& p : {series, empty, settings, out}) fs::create_directories(p);
        const std::string bench = ORVENIX_BENCH_DIR, binary = ORVENIX_BINARY_DIR;
        // Dated today: the current folder's tab lists the recent days.
        char today[16] = "";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(today, sizeof today, "%Y%m%d", &local);
        if (std::system(("/usr/bin/python3 " + bench + "/make_ct_series.py '" + series.string() + "' " +
                         std::to_string(kSlices) + " " + today)
                            .c_str()) != 0)
            error = "make_ct_series.py failed";
        else if (std::system((binary + "/tools/fileset build '" + series.string() + "' >/dev/null").c_str()) != 0)
            error = "fileset build failed";
        for (const auto& entry : fs::directory_iterator(series))
            if (entry.path().extension() == ".dcm") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        if (error.empty() && files.size() != std::size_t(kSlices)) error = "the series has not 300 files";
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

struct HostRun {
    std::int64_t startNs = 0;
    std::map<std::string, long long> values;
    std::string text;  // all the host printed
    std::string error;
};

// Starts `--host mode` in `folder` and collects its "key value" lines; an
// error when it fails or does not report `last`.
HostRun RunHost(const std::string& mode, const fs::path& folder, const std::string& last,
                const std::string& extra = std::string())
{
    HostRun run;
    Data& data = Generated();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        run.error = "pipe failed";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // The program's current folder is the folder it lists.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        if (v.starts_with("QT_QPA_PLATFORM=") || v.starts_with("XDG_CONFIG_HOME=")) continue;
        env.emplace_back(v);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + data.settings.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = Self();
    std::string arg0 = self, arg1 = "--host", arg2 = mode, arg3 = extra;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), extra.empty() ? nullptr : arg3.data(), nullptr};
    pid_t pid = 0;
    run.startNs = NowNs();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        run.error = "cannot start the host";
        return run;
    }
    std::string text;
    char buffer[4096];
    std::int64_t savedNs = 0;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
        // The export prints each saved view's path once its files are written.
        if (!savedNs && text.find(".bmp\n") != std::string::npos) savedNs = NowNs();
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.values["exit_ns"] = NowNs();
    if (savedNs) run.values["saved_ns"] = savedNs;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.error = "the host failed (status " + std::to_string(status) + ")";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        run.values[line.substr(0, space)] = std::atoll(line.c_str() + space + 1);
    }
    if (run.error.empty() && !run.values.count(last)) run.error = "the host did not report " + last;
    run.text = std::move(text);
    return run;
}

double Seconds(std::int64_t ns) { return double(ns) / 1e9; }

// One timed run per repetition (a program run each); mean, median and
// spread reported.
void Runs(benchmark::internal::Benchmark* b, int n)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(n)->ReportAggregatesOnly(true);
}
void SevenRuns(benchmark::internal::Benchmark* b) { Runs(b, 7); }
void FiveRuns(benchmark::internal::Benchmark* b) { Runs(b, 5); }
void ThreeRuns(benchmark::internal::Benchmark* b) { Runs(b, 3); }

void BM_ProgramStartEmptyFolder(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    for (auto _ : state) {
        HostRun run = RunHost("empty", data.empty, "ready_ns");
        if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
        state.SetIterationTime(Seconds(run.values["ready_ns"] - run.startNs));
    }
}
BENCHMARK(BM_ProgramStartEmptyFolder)->Apply(SevenRuns);

void BM_PlainReadOfSeries(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    std::vector<char> buffer(1 << 20);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::int64_t t0 = NowNs();
        for (const fs::path& file : data.files) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return state.SkipWithError("cannot open a file");
            ssize_t n;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += n;
            ::close(fd);
        }
        state.SetIterationTime(Seconds(NowNs() - t0));
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainReadOfSeries)->Apply(SevenRuns);

// The same read, each file into a fresh buffer of its own that is kept, as
// a viewer holding every frame must.
void BM_PlainReadOfSeriesKept(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    for (auto _ : state) {
        std::vector<std::unique_ptr<char[]>> kept;
        const std::int64_t t0 = NowNs();
        for (const fs::path& file : data.files) {
            const std::size_t size = fs::file_size(file);
            kept.push_back(std::make_unique_for_overwrite<char[]>(size));
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return state.SkipWithError("cannot open a file");
            std::size_t done = 0;
            ssize_t n;
            while (done < size && (n = ::read(fd, kept.back().get() + done, size - done)) > 0) done += std::size_t(n);
            ::close(fd);
        }
        state.SetIterationTime(Seconds(NowNs() - t0));
        benchmark::DoNotOptimize(kept.data());
    }
}
BENCHMARK(BM_PlainReadOfSeriesKept)->Apply(ThreeRuns);

void BM_ProgramFirstImageDrawn(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    for (auto _ : state) {
        HostRun run = RunHost("first", data.series, "first_draw_ns");
        if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
        state.SetIterationTime(Seconds(run.values["first_draw_ns"] - run.startNs));
        // The steps on the way, from the start.
        state.counters["list_shown_ms"] = double(run.values["list_shown_ns"] - run.startNs) / 1e6;
        state.counters["send_to_view_ms"] = double(run.values["send_ns"] - run.startNs) / 1e6;
        state.counters["package_shown_ms"] = double(run.values["package_shown_ns"] - run.startNs) / 1e6;
    }
}
BENCHMARK(BM_ProgramFirstImageDrawn)->Apply(SevenRuns);

// Timed from the start to the end of the first pass over the slices (every
// frame read); the stepping and memory as counters.
void BM_ProgramLoadAndStepAll(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    HostRun run;
    for (auto _ : state) {
        run = RunHost("step", data.series, "peak_rss_kib");
        if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
        state.SetIterationTime(Seconds(run.values["all_loaded_ns"] - run.startNs));
    }
    auto& v = run.values;
    if (v["images"] != kSlices || v["last_index"] != kSlices - 1 || v["held_after_first_pass"] != kSlices)
        return state.SkipWithError("the series was not stepped through to its last slice");
    state.counters["first_draw_ms"] = double(v["first_draw_ns"] - run.startNs) / 1e6;
    state.counters["first_pass_fps"] = double(v["steps"]) / Seconds(v["first_pass_ns"]);
    state.counters["first_pass_cpu_ms"] = double(v["first_pass_cpu_us"]) / 1e3;
    state.counters["first_pass_faults"] = double(v["first_pass_minor_faults"]);
    state.counters["held_fps"] = double(v["steps"]) / Seconds(v["second_pass_ns"]);
    state.counters["paint_fps"] = double(v["steps"]) / Seconds(v["paint_ns"]);
    state.counters["canvas_px"] = double(v["canvas_w"]) * double(v["canvas_h"]);
    state.counters["peak_rss_MiB"] = double(v["peak_rss_kib"]) / 1024;
    state.counters["budget_MiB"] = double(v["budget_bytes"]) / 1048576;
    state.counters["series_budget_MiB"] = double(v["series_budget_bytes"]) / 1048576;
}
BENCHMARK(BM_ProgramLoadAndStepAll)->Apply(ThreeRuns);

// The export run of the folder (its one patient viewed by the sources on
// their own): timed from the last paint of a shown viewport with its frame
// drawn to the process's end; the end as the saved paths reach the pipe, and
// the draw from the start, as counters.
void BM_ExportEndAfterLastDraw(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(data.views, ec);
        HostRun run = RunHost("export", data.series, "draw_ns", data.views.string());
        if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
        if (!run.values.count("saved_ns") || !fs::is_regular_file(data.views / "viewport_1.bmp"))
            return state.SkipWithError("the export saved no view");
        // The last draw before the save (the stop may paint once more).
        std::int64_t draw = 0;
        for (std::size_t at = run.text.find("draw_ns "); at != std::string::npos;
             at = run.text.find("draw_ns ", at + 1)) {
            const long long t = std::atoll(run.text.c_str() + at + 8);
            if (t <= run.values["saved_ns"]) draw = std::max<std::int64_t>(draw, t);
        }
        if (!draw) return state.SkipWithError("no viewport was drawn before the save");
        state.SetIterationTime(Seconds(run.values["exit_ns"] - draw));
        state.counters["saved_after_draw_ms"] = double(run.values["saved_ns"] - draw) / 1e6;
        state.counters["last_draw_ms"] = double(draw - run.startNs) / 1e6;
        state.counters["draws"] = double(run.values["draws"]);
    }
}
BENCHMARK(BM_ExportEndAfterLastDraw)->Apply(SevenRuns);

// One shell runs dcmj2pnm on each file in turn (the tool converts one file a
// process).
void BM_Dcmj2pnmEachFile(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    const std::string command = "for f in '" + data.series.string() + "'/*.dcm; do dcmj2pnm \"$f\" '" +
                                (data.out / "slice.pgm").string() + "' || exit 1; done";
    for (auto _ : state) {
        const std::int64_t t0 = NowNs();
        if (std::system(command.c_str()) != 0) return state.SkipWithError("dcmj2pnm failed");
        state.SetIterationTime(Seconds(NowNs() - t0));
    }
}
BENCHMARK(BM_Dcmj2pnmEachFile)->Apply(ThreeRuns);

// dcmj2pnm on the first file: a process start, one read and one picture.
void BM_Dcmj2pnmFirstFile(benchmark::State& state)
{
    Data& data = Generated();
    if (!data.error.empty()) return state.SkipWithError(data.error.c_str());
    const std::string command =
        "dcmj2pnm '" + data.files.front().string() + "' '" + (data.out / "first.pgm").string() + "'";
    for (auto _ : state) {
        const std::int64_t t0 = NowNs();
        if (std::system(command.c_str()) != 0) return state.SkipWithError("dcmj2pnm failed");
        state.SetIterationTime(Seconds(NowNs() - t0));
    }
}
BENCHMARK(BM_Dcmj2pnmFirstFile)->Apply(FiveRuns);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--host") == 0 && std::strcmp(argv[2], "export") == 0) {
        int programArgc = 1;
        char* programArgv[] = {argv[0], nullptr};
        return HostProgram(Mode::Export, programArgc, programArgv, argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--host") == 0) {
        const std::string mode = argv[2];
        int programArgc = 1;
        char* programArgv[] = {argv[0], nullptr};
        if (mode == "empty") return HostProgram(Mode::Empty, programArgc, programArgv);
        if (mode == "first") return HostProgram(Mode::First, programArgc, programArgv);
        if (mode == "step") return HostProgram(Mode::Step, programArgc, programArgv);
        std::fprintf(stderr, "program_bench: unknown host mode \"%s\"\n", argv[2]);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
