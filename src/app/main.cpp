// The program: hands the viewer core the windows of the user interface, the
// patient-list sources and the start question, then runs the main form's loop.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/OffscreenExport.h"
#include "app/RunOptions.h"
#include "app/TabDefaultSettings.h"
#include "platform/AccountLanguage.h"
#include "platform/AnsiCodePage.h"
#include "platform/XmlChildTextReader.h"
#include "platform/UserSettings.h"
#include "sources/TabSourceDicomFileManager.h"
#include "ui/query/TDialogBoxForm.h"
#include "ui/query/TabMediumQuestion.h"
#include "ui/query/TfmLogonTelmora.h"
#include "records/runtime/TvsLanguages.h"
#include "ui/sourcelist/TSourceDicomFileUIForm.h"
#include "ui/sourcelist/TabPatientListManager.h"
#include "ui/viewer/TanOrvenixUserInterfaceManager.h"
#include "ui/viewer/TfmExecutionQuery.h"
#include "ui/viewer/UiTexts.h"
#include "viewer/localizer/TanOldLocolizerObject.h"
#include "viewer/main/TUserInterface.h"
#include "widgets/TabWidgetServices.h"

namespace {

// The start question window of the user interface.
class StartQuestion : public TanStartQuestion {
public:
    std::int32_t ShowModal() override { return FWindow.ShowModal(); }

private:
    TfmExecutionQuery FWindow;
};

// The folder whose "Languages" holds the user's language file: the current
// folder when it has one, else the user's configuration folder.
std::string LanguageFolder(const std::string& language)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(TvsLanguages::LanguageFilePath(language, std::string()), error))
        return std::string();
    return platform::UserSettingsFolder();
}

// The tabs' query watchdog: ORVENIX_WATCHDOG_MS (100 to 600000) replaces the
// 10 s interval, so that on-screen tests need not wait half a minute.
void ApplyWatchdogSetting()
{
    const char* text = std::getenv("ORVENIX_WATCHDOG_MS");
    if (!text || !*text) return;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 100 || value > 600000) {
        std::fprintf(stderr, "orvenix: ORVENIX_WATCHDOG_MS=%s is not a number of milliseconds from 100 to 600000\n",
                     text);
        return;
    }
    TabPatientListManager::SetWatchdogInterval(static_cast<std::int32_t>(value));
}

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
    ApplyWatchdogSetting();
    // The one translation table of every window: the user's language file,
    // or the keys themselves (blanks for underscores) when there is none.
    const std::string language = platform::AccountLanguageName();
    const std::unique_ptr<platform::XmlChildTextReader> xml = platform::CreateXmlChildTextReader();
    const TvsLanguages languages(language, *xml, LanguageFolder(language));
    ui::SetLanguages(&languages);
    TabWidgetServices::SetLanguages(&languages);
    TabViewerFactories viewer;
    viewer.languages = &languages;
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
    } else {
        // A folder or CD that can no longer be read asks the user to put the
        // disk back; an export has no one to ask and answers Cancel.
        TabMediumQuestion::Install();
    }
    const int code = OrvenixMain(argc, argv, std::move(question), std::move(viewer));
    const int result = exportRun ? exportRun->Finish() : code;
    TabMediumQuestion::Remove();
    TabWidgetServices::SetLanguages(nullptr);
    ui::SetLanguages(nullptr);
    return result;
}
