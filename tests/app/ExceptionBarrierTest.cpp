// The program entry's exception barrier: an exception thrown by a handler
// that the loop runs is logged with its type and text, and the program goes
// on until its orderly stop.
#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ProcessExit.h"
#include "ui/viewer/TanOrvenixUserInterfaceManager.h"
#include "viewer/TnaViewerLog.h"
#include "viewer/localizer/TanOldLocolizerObject.h"
#include "viewer/main/TUserInterface.h"
#include "viewer/main/TabViewerManager.h"

namespace {

// Answers the start question with kYes at once, so the run needs no user at a dialog.
class Yes : public TanStartQuestion {
public:
    std::int32_t ShowModal() override { return kYes; }
};

// Sources with nothing to read; the steps run once the viewer has started.
class StepSources : public TiaSourceDicomFileManager {
public:
    explicit StepSources(std::function<void()> steps) : FSteps(std::move(steps)) {}
    void ReadFileRange(std::uint32_t, const std::string&, const TanBufferObject*, std::int64_t, std::int64_t,
                       std::uint8_t, std::uint8_t) override
    {
    }
    void ReadHeaderInfo(std::uint32_t, const std::string&, const TanBufferObject*) override {}
    std::string Initialization(const std::string&) override { return std::string(); }
    // Queued rather than called directly, so DefaultLoading returns before the steps run and they
    // start from a timer event of the loop.
    void DefaultLoading() override { QTimer::singleShot(0, FSteps); }
    void ShowPatientList() override {}
    void HidePatientList() override {}
    void SetParametersForButtons(const std::string&) override {}

private:
    std::function<void()> FSteps;
};

TEST(ExceptionBarrier, AThrowingHandlerIsLoggedAndTheProgramGoesOn)
{
    std::vector<std::string> log;
    SetViewerLogHandler([&](std::string_view line) { log.emplace_back(line); });
    std::vector<int> exits;
    platform::SetExitHandler([&](int code) { exits.push_back(code); });
    std::vector<std::string> reached;
    TabViewerFactories viewer;
    viewer.userInterface = TanOrvenixUserInterfaseHolder::MakeFactory();
    viewer.localizer = [] { return std::make_shared<TanOldLocolizerObject>(); };
    viewer.sourceManager = [&] {
        return std::make_unique<StepSources>([&] {
            // All three timers are set before any of them fires, and each has its own handler, so
            // a throw cuts short only the handler it leaves. The delays of 0, 5 and 10 ms set the
            // order that `reached` is checked for.
            QTimer::singleShot(0, [&] {
                reached.push_back("first");
                throw std::runtime_error("a handler failed");
            });
            QTimer::singleShot(5, [&] {
                reached.push_back("second");
                // An int has no type derived from std::exception and no what() text, so this
                // covers the case where the log line can only say "unknown".
                throw 42;
            });
            QTimer::singleShot(10, [&] {
                reached.push_back("after");
                // Ends the run; it is reached only if the loop outlives both throws.
                UserInterface->StopViewer();
            });
        });
    };
    // Static because Qt's application object refers to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "app_e2e_tests";
    static char* argv[] = {name, nullptr};
    const int code = OrvenixMain(
        argc, argv, [](platform::PlatformControl*) { return std::make_unique<Yes>(); }, std::move(viewer));
    // Both handlers hold references to this test's local vectors, so they are replaced before
    // those vectors are destroyed.
    SetViewerLogHandler({});
    platform::SetExitHandler({});

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(reached, (std::vector<std::string>{"first", "second", "after"}));
    std::vector<std::string> stopped;
    for (const std::string& line : log)
        if (line.rfind("Stopped an exception", 0) == 0) stopped.push_back(line);
    // An ASSERT, since the checks below index stopped[0] and stopped[1].
    ASSERT_EQ(stopped.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_NE(stopped[0].find("runtime_error"), std::string::npos) << stopped[0];
    EXPECT_NE(stopped[0].find(": a handler failed"), std::string::npos) << stopped[0];
    EXPECT_NE(stopped[1].find("unknown"), std::string::npos) << stopped[1];
}

}  // namespace
