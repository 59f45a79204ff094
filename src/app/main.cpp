// The program: hands the viewer core the windows of the user interface, the
// patient-list sources and the start question, then runs the main form's loop.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/OffscreenExport.h"
#include "app/RunOptions.h"
#include "app/TabProgramSetUp.h"
#include "platform/gui/PlatformProgram.h"
#include "ui/query/dialogs/TabMediumQuestion.h"
#include "ui/viewer/TabRefusalNotice.h"
#include "ui/viewer/TfmExecutionQuery.h"
#include "viewer/main/TUserInterface.h"

namespace {

// The start question window of the user interface.
class StartQuestion : public TanStartQuestion {
public:
    std::int32_t ShowModal() override { return FWindow.ShowModal(); }

private:
    TfmExecutionQuery FWindow;
};

// The end code of a refused command line or of a start without a screen.
constexpr int kRefused = 2;

// Said in place of Qt's messages and abort when the window system cannot be reached.
std::string NoScreenText()
{
    const char* display = std::getenv("DISPLAY");
    const std::string why = display && *display ? "the X display \"" + std::string(display) + "\" cannot be reached"
                                                : "DISPLAY is not set";
    return "orvenix: needs an X display (" + why + "); without one, `bash scripts/run --offscreen` draws offscreen";
}

}  // namespace

int main(int argc, char** argv)
{
    const RunOptions options = RunOptions::Take(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "orvenix: %s\n%s", options.error.c_str(), RunOptions::Usage());
        return kRefused;
    }
    if (options.help) {
        std::fputs(RunOptions::Usage(), stdout);
        return 0;
    }
    platform::PlatformProgram::SetNoScreenText(NoScreenText(), kRefused);
    const TabProgramSetUp setUp("orvenix");
    TabViewerFactories viewer = setUp.Factories();
    TanStartQuestion::Factory question = [](platform::PlatformControl*) { return std::make_unique<StartQuestion>(); };
    std::unique_ptr<OffscreenExport> exportRun;
    if (!options.exportFolder.empty()) {
        exportRun = std::make_unique<OffscreenExport>(options.exportFolder, options.exportWaitSeconds);
        question = exportRun->QuestionFactory();
    } else {
        // A folder or CD that can no longer be read asks the user to put the
        // disk back; an export has no one to ask and answers Cancel.
        TabMediumQuestion::Install();
        // A file the viewer refuses is told in a box; an export says it on
        // standard error.
        viewer.refusalNotice = &TabRefusalNotice::Tell;
    }
    const int code = OrvenixMain(argc, argv, std::move(question), std::move(viewer));
    const int result = exportRun ? exportRun->Finish() : code;
    TabMediumQuestion::Remove();
    return result;
}
