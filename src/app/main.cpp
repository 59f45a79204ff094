// The program: hands the viewer core the windows of the user interface, the
// patient-list sources and the start question, then runs the main form's loop.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/OffscreenExport.h"
#include "app/RunOptions.h"
#include "app/TabDefaultSettings.h"
#include "platform/AnsiCodePage.h"
#include "platform/UserSettings.h"
#include "sources/TabSourceDicomFileManager.h"
#include "ui/query/TDialogBoxForm.h"
#include "ui/query/TfmLogonTelmora.h"
#include "ui/sourcelist/TSourceDicomFileUIForm.h"
#include "ui/viewer/TanOrvenixUserInterfaceManager.h"
#include "ui/viewer/TfmExecutionQuery.h"
#include "viewer/localizer/TanOldLocolizerObject.h"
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
    // Typed filter and logon texts convert through the code page of the
    // user's language, as the archive's records are written in it.
    platform::SetAnsiCodePage(platform::AnsiCodePageOfLocale(platform::UserLocaleName()));
    const RunOptions options = RunOptions::Take(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "orvenix: %s\n", options.error.c_str());
        return OffscreenExport::kNothingShown;
    }
    // First run: the defaults of the user's settings (a user's file stays).
    for (const std::string& problem : TabDefaultSettings::WriteMissing(platform::UserSettingsFolder()))
        std::fprintf(stderr, "orvenix: %s\n", problem.c_str());
    TabViewerFactories viewer;
    viewer.userInterface = TanOrvenixUserInterfaseHolder::MakeFactory();
    // The patient-list sources with their windows: the patient list, the
    // archive logon and the question box.
    TabSourceManagerParts sources;
    sources.patientListWindows = std::make_shared<TSourceDicomFileUIFactory>();
    sources.logonWindows = std::make_shared<TabLogonWindows>();
    sources.questionBox = std::make_shared<TabQuestionBoxes>();
    sources.languages = viewer.languages;
    viewer.sourceManager = [sources] { return std::make_unique<TabSourceDicomFileManager>(sources); };
    viewer.localizer = [] { return std::make_shared<TanOldLocolizerObject>(); };
    TanStartQuestion::Factory question = [](platform::PlatformControl*) { return std::make_unique<StartQuestion>(); };
    std::unique_ptr<OffscreenExport> exportRun;
    if (!options.exportFolder.empty()) {
        exportRun = std::make_unique<OffscreenExport>(options.exportFolder, options.exportWaitSeconds);
        question = exportRun->QuestionFactory();
    }
    const int code = OrvenixMain(argc, argv, std::move(question), std::move(viewer));
    return exportRun ? exportRun->Finish() : code;
}
