// The viewer manager's start and its destruction as one recorded trace: each
// call the manager makes on the windows, the sources, the localizer and the
// timers is written in order, the calls into the windows as they logged them
// and every other call with the program-wide objects that exist at that
// moment, so that each of the start's thirteen steps and each of the seven
// frees shows where it happened.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingLocolizer.h"
#include "RecordingUserInterface.h"
#include "TestSourceManager.h"
#include "platform/gui/PlatformControls.h"
#include "records/FakeClock.h"
#include "records/patients/TabPatientList.h"
#include "viewer/TabDicomPackageManager.h"
#include "viewer/TabQueueLoadFromFile.h"
#include "viewer/TnaMemoryManager.h"
#include "viewer/main/TabViewerManager.h"
#include "viewer/main/TiaMainForm.h"
#include "viewer/show/TabShowDicomPackageManager.h"

namespace {

using viewertest::RecordingLocolizer;
using viewertest::RecordingUserInterface;
using viewertest::RecordingUserInterfaceComponent;
using viewertest::TestSourceManager;

class Form : public TiaMainForm {
public:
    void StopViewer() override {}
    void Show() override {}
    void Hide() override {}
};

struct Trace {
    std::vector<std::string> lines;
    Form form;
    TabViewerManager* viewer = nullptr;
    RecordingUserInterface* ui = nullptr;
    bool sources = false;
    std::size_t uiLines = 0;

    // What exists now: C character set, F main form bound, U windows, V
    // viewports made, G tool bar bound, H hourglass cursor, S sources, M
    // memory manager, P package manager, Q load queue, L localizer, W show
    // manager.
    std::string Objects() const
    {
        std::string s;
        if (GlobalCharSet() == std::string(1, '\x01')) s += 'C';
        if (form.OnSelectPatient && form.OnCloseViewer) s += 'F';
        if (UserInterfaseComponent) s += 'U';
        if (ui && ui->canvas->GetViewport4()) s += 'V';
        if (ui && ui->general->OnSelectPatient && ui->general->OnCloseViewer) s += 'G';
        if (platform::PlatformControl::GetScreenCursor() == TabViewerManager::kHourGlassCursor) s += 'H';
        if (sources) s += 'S';
        if (MainMemoryManager) s += 'M';
        if (DicomPackageManager) s += 'P';
        if (viewer && viewer->GetLoadQueue()) s += 'Q';
        if (LocolizerComponent) s += 'L';
        if (ShowDicomPackageManager) s += 'W';
        return s;
    }
    // The windows' lines since the last call, then `what` with the objects;
    // a line equal to the one before it is written once.
    void Add(const std::string& what)
    {
        if (ui) {
            const auto& logged = ui->log.Lines();
            for (; uiLines < logged.size(); ++uiLines) lines.push_back(logged[uiLines]);
        }
        const std::string line = what + " [" + Objects() + "]";
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
};

class TracedSources : public TestSourceManager {
public:
    explicit TracedSources(Trace& t) : TestSourceManager(nullptr), FTrace(t)
    {
        FTrace.Add("Sources made");
        FTrace.sources = true;
    }
    ~TracedSources() override
    {
        FTrace.Add("Sources freed");
        FTrace.sources = false;
    }
    std::string Initialization(const std::string& mode) override
    {
        FTrace.Add("Sources.Initialization " + mode);
        return TestSourceManager::Initialization(mode);
    }
    void DefaultLoading() override { FTrace.Add("Sources.DefaultLoading"); }
    void ShowPatientList() override { FTrace.Add("Sources.ShowPatientList"); }

private:
    Trace& FTrace;
};

class TracedWindows : public RecordingUserInterfaceComponent {
public:
    explicit TracedWindows(Trace& t) : FTrace(t) { FTrace.ui = &ui; }
    ~TracedWindows() override
    {
        FTrace.Add("Windows freed");
        FTrace.ui = nullptr;
    }

private:
    Trace& FTrace;
};

class TracedLocolizer : public RecordingLocolizer {
public:
    explicit TracedLocolizer(Trace& t) : FTrace(t) { FTrace.Add("Localizer made"); }
    ~TracedLocolizer() { FTrace.Add("Localizer freed"); }
    void SetMemoryManager(TnaMemoryManager* m) override
    {
        FTrace.Add("Localizer.SetMemoryManager");
        RecordingLocolizer::SetMemoryManager(m);
    }

private:
    Trace& FTrace;
};

// A timer of the fake clock whose making and freeing are traced.
class TracedTimer : public platform::PlatformTimer {
public:
    TracedTimer(Trace& t, std::unique_ptr<platform::PlatformTimer> inner) : FTrace(t), FInner(std::move(inner))
    {
        FTrace.Add("Timer made");
    }
    ~TracedTimer() override { FTrace.Add("Timer freed"); }
    void SetInterval(int ms) override { FInner->SetInterval(ms); }
    int Interval() const override { return FInner->Interval(); }
    void SetSingleShot(bool s) override { FInner->SetSingleShot(s); }
    bool IsSingleShot() const override { return FInner->IsSingleShot(); }
    void SetHandler(Handler h) override { FInner->SetHandler(std::move(h)); }
    void Start() override { FInner->Start(); }
    void Stop() override { FInner->Stop(); }
    bool IsActive() const override { return FInner->IsActive(); }

private:
    Trace& FTrace;
    std::unique_ptr<platform::PlatformTimer> FInner;
};

TEST(ViewerStartTrace, ThirteenStepsInOrderAndSevenFreesInOrder)
{
    FakeClock clock;
    Trace t;
    GlobalCharSet().clear();
    platform::PlatformControl::SetScreenCursor(0);
    TabViewerFactories f;
    f.userInterface = [&t](platform::PlatformControl*) {
        t.Add("Windows made");
        return std::make_unique<TracedWindows>(t);
    };
    f.sourceManager = [&t] { return std::make_unique<TracedSources>(t); };
    f.localizer = [&t] { return std::make_shared<TracedLocolizer>(t); };
    f.timers = [&t, &clock] { return std::make_unique<TracedTimer>(t, clock.NewTimer()); };
    f.processMessages = [&t] { t.Add("ProcessMessages"); };
    f.folder = "/nonexistent-folder";
    auto viewer = std::make_unique<TabViewerManager>(&t.form, f);
    t.viewer = viewer.get();
    t.Add("Constructed");

    EXPECT_EQ(viewer->Start(), "");
    t.Add("Started");
    // 1-2 before the windows; 3 in the windows' own order; 4 the hourglass
    // before the sources (5); the load queue's timer (9) once the memory
    // manager (6) and the package manager (7) exist; the localizer (10,
    // which installs itself as it is made) once the queue exists; the show
    // manager (11, stored before its Init) making one controller per
    // viewport, each switching its empty viewport's cine controls off;
    // then the patient list's calls (12); the arrow cursor again (13).
    const std::vector<std::string> start = {
        "Constructed []",
        "Windows made [CF]",
        "UI.Create",
        "General.SetAboutVisible 1",
        "ProcessMessages [CFU]",
        "Canvas.MakeUsualViewport 1",
        "Canvas.MakeUsualViewport 2",
        "Canvas.MakeUsualViewport 3",
        "Canvas.MakeUsualViewport 4",
        "Canvas.SetLayout 0",
        "Sources made [CFUVGH]",
        "Sources.Initialization OrveNix [CFUVGHS]",
        "Timer made [CFUVGHSMP]",
        "Localizer made [CFUVGHSMPQL]",
        "Localizer.SetMemoryManager [CFUVGHSMPQL]",
        "Timer made [CFUVGHSMPQLW]",
        "Cinemator.SetEnabled 0",
        "Timer made [CFUVGHSMPQLW]",
        "Cinemator.SetEnabled 0",
        "Timer made [CFUVGHSMPQLW]",
        "Cinemator.SetEnabled 0",
        "Timer made [CFUVGHSMPQLW]",
        "Cinemator.SetEnabled 0",
        "Sources.DefaultLoading [CFUVGHSMPQLW]",
        "Sources.ShowPatientList [CFUVGHSMPQLW]",
        "Started [CFUVGSMPQLW]",
    };
    EXPECT_EQ(t.lines, start);

    // The frees: the show manager first (its four controllers switch their
    // viewports' tools off and free their timers while W is still set);
    // the package manager and the memory manager make no call, but both
    // are gone (P, M) when the load queue frees its timer; then the
    // localizer, the sources and the windows, whose tool-bar events were
    // cleared first (G).
    t.lines.clear();
    viewer.reset();
    t.viewer = nullptr;
    std::vector<std::string> frees;
    for (int i = 0; i < 4; ++i)
        frees.insert(frees.end(),
                     {"Cinemator.SetEnabled 0", "Cinemator.SetInterval 40", "Timer freed [CFUVGSMPQLW]"});
    frees.insert(frees.end(), {
                                  "Timer freed [CFUVGSL]",
                                  "Localizer freed [CFUVGS]",
                                  "Sources freed [CFUVGS]",
                                  "Windows freed [CFUV]",
                              });
    EXPECT_EQ(t.lines, frees);
    t.Add("Destroyed");
    EXPECT_EQ(t.lines.back(), "Destroyed [C]") << "the main form's events cleared last";
}

}  // namespace
