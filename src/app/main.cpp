// The program: hands the viewer core the windows of the user interface, the
// patient-list sources and the start question, then runs the main form's loop.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/OffscreenExport.h"
#include "app/RunOptions.h"
#include "app/TabProgramSetUp.h"
#include "ui/query/TabMediumQuestion.h"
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

}  // namespace

int main(int argc, char** argv)
{
    const RunOptions options = RunOptions::Take(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "orvenix: %s\n", options.error.c_str());
        return OffscreenExport::kNothingShown;
    }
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
    }
    const int code = OrvenixMain(argc, argv, std::move(question), std::move(viewer));
    const int result = exportRun ? exportRun->Finish() : code;
    TabMediumQuestion::Remove();
    return result;
}
