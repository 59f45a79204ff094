// The main form: the start question, the one-tick start and stop timers, the
// close button and the program's title.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingUserInterface.h"
#include "TestSourceManager.h"
#include "platform/ProcessExit.h"
#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformProgram.h"
#include "records/FakeClock.h"
#include "viewer/main/TUserInterface.h"

namespace {

// Stands in for the start question: ShowModal returns at once with the number given at
// construction, so a test picks the user's reply through Make.
class Answer : public TanStartQuestion {
public:
    explicit Answer(std::int32_t a) : FAnswer(a) {}
    std::int32_t ShowModal() override { return FAnswer; }

private:
    std::int32_t FAnswer;
};

struct MainForm : ::testing::Test {
    // Exit requests land in exits instead of ending the test process. The handler captures this,
    // so the destructor has to replace it before the fixture goes away.
    MainForm() { platform::SetExitHandler([this](int code) { exits.push_back(code); }); }
    ~MainForm() override
    {
        // The form goes first, while the recording handler is still installed and the clock and
        // trace its factories refer to are alive.
        form.reset();
        platform::SetExitHandler({});
    }
    // Builds the form but does not start it; each test calls FormCreate itself. A second call
    // replaces the earlier form, while the counters and the trace carry over unless the test
    // resets them.
    void Make(std::int32_t answer)
    {
        TabViewerFactories f;
        f.userInterface = [this](platform::PlatformControl*) {
            return std::make_unique<viewertest::RecordingUserInterfaceComponent>(&trace);
        };
        f.sourceManager = [this] { return std::make_unique<viewertest::TestSourceManager>(&trace); };
        f.timers = [this] { return clock.NewTimer(); };
        f.processMessages = [] {};
        f.folder = "/nonexistent-folder";
        form = std::make_unique<TUserInterface>(
            [this, answer](platform::PlatformControl*) {
                // Counts how often the form asks for a question object, not how often ShowModal
                // runs.
                ++asked;
                return std::make_unique<Answer>(answer);
            },
            f);
        form->OnFormClosed = [this] { ++closed; };
    }

    FakeClock clock;
    std::vector<std::string> trace;
    std::vector<int> exits;
    int asked = 0;
    int closed = 0;
    // Declared last so that it is destroyed before the members its callbacks use.
    std::unique_ptr<TUserInterface> form;
};

TEST_F(MainForm, RefusalsStopAfterOneTickWithoutAViewer)
{
    for (std::int32_t answer : {TanStartQuestion::kNo, 2 /* Esc or the close button */}) {
        SCOPED_TRACE(answer);
        closed = 0;
        trace.clear();
        Make(answer);
        form->FormCreate();
        EXPECT_EQ(asked > 0, true);
        EXPECT_TRUE(form->IsStopping());
        EXPECT_FALSE(platform::PlatformIsEnabled(*form->sbPreselectForm));
        EXPECT_FALSE(platform::PlatformIsEnabled(*form->sbClose));
        // FormCreate only arms the stop; OnFormClosed fires when the clock reaches kTimerMs.
        EXPECT_EQ(closed, 0);
        clock.Advance(TUserInterface::kTimerMs);
        EXPECT_EQ(closed, 1);
        // Ten further intervals would raise closed above 1 if the stop timer repeated.
        clock.Advance(10 * TUserInterface::kTimerMs);
        EXPECT_EQ(closed, 1) << "one stop tick";
        EXPECT_EQ(form->GetViewerManager(), nullptr);
        EXPECT_TRUE(trace.empty()) << "no patient list";
        EXPECT_TRUE(exits.empty());
    }
}

TEST_F(MainForm, YesStartsTheViewerOnTheNextTickAndTheStopFreesIt)
{
    Make(TanStartQuestion::kYes);
    form->FormCreate();
    EXPECT_EQ(form->GetViewerManager(), nullptr);
    clock.Advance(TUserInterface::kTimerMs);
    ASSERT_NE(form->GetViewerManager(), nullptr);
    EXPECT_EQ(ViewerManager, form->GetViewerManager());
    EXPECT_EQ(trace.back(), "Sources.ShowPatientList");
    clock.Advance(10 * TUserInterface::kTimerMs);
    EXPECT_NE(form->GetViewerManager(), nullptr) << "the start timer ran once";

    // The tool bar's close event reaches the orderly stop once.
    form->GetViewerManager()->OnCloseViewer();
    // The second event arrives while the stop is still pending and must not cause another close,
    // hence closed is 1 below.
    form->GetViewerManager()->OnCloseViewer();
    EXPECT_FALSE(platform::PlatformIsEnabled(*form->sbClose));
    // Drops the start's lines so that only the teardown order, sources before windows, is
    // compared.
    trace.clear();
    clock.Advance(TUserInterface::kTimerMs);
    EXPECT_EQ(form->GetViewerManager(), nullptr);
    EXPECT_EQ(ViewerManager, nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"Sources destroyed", "UI destroyed"}));
    EXPECT_EQ(closed, 1);
}

TEST_F(MainForm, CloseButtonEndsAtOnceWithCodeZero)
{
    Make(TanStartQuestion::kYes);
    form->FormCreate();
    clock.Advance(TUserInterface::kTimerMs);
    form->sbCloseClick();
    // The recording handler returns, so the test can go on to see that the manager still exists.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_NE(form->GetViewerManager(), nullptr) << "nothing is torn down";
}

TEST_F(MainForm, SelectPatientReachesThePatientList)
{
    Make(TanStartQuestion::kYes);
    form->FormCreate();
    clock.Advance(TUserInterface::kTimerMs);
    // The start has already logged one ShowPatientList; without this clear the click could not be
    // told from it.
    trace.clear();
    form->sbPreselectFormClick();
    EXPECT_EQ(trace, std::vector<std::string>{"Sources.ShowPatientList"});
}

TEST(ProgramTitle, KeepsItsSpaces)
{
    platform::PlatformProgram::SetTitle(TUserInterface::kTitle);
    // The match is exact: one leading and two trailing spaces, so a trimmed title fails.
    EXPECT_EQ(platform::PlatformProgram::GetTitle(), " Kaliport OrveNix  ");
}

}  // namespace
