#include "app/TabProgramSetUp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/TabDefaultSettings.h"
#include "platform/AccountLanguage.h"
#include "platform/AnsiCodePage.h"
#include "platform/UserSettings.h"
#include "platform/XmlChildTextReader.h"
#include "sources/manager/TabSourceDicomFileManager.h"
#include "ui/query/dialogs/TDialogBoxForm.h"
#include "ui/query/logon/TfmLogonTelmora.h"
#include "ui/sourcelist/TSourceDicomFileUIForm.h"
#include "ui/sourcelist/TabPatientListManager.h"
#include "ui/viewer/TanOrvenixUserInterfaceManager.h"
#include "ui/viewer/UiTexts.h"
#include "viewer/TabQueueLoadFromFile.h"
#include "viewer/localizer/TanOldLocolizerObject.h"
#include "widgets/TabWidgetServices.h"

namespace {

// The folder whose "Languages" holds the user's language file: the current
// folder when it has one, else the user's configuration folder.
std::string LanguageFolder(const std::string& language)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(TvsLanguages::LanguageFilePath(language, std::string()), error))
        return std::string();
    return platform::UserSettingsFolder();
}

// The watchdogs of the tabs' queries and of the load queue: ORVENIX_WATCHDOG_MS
// (100 to 600000) replaces their 10 s interval, so that on-screen tests need
// not wait half a minute.
void ApplyWatchdogSetting(const std::string& who)
{
    const char* text = std::getenv("ORVENIX_WATCHDOG_MS");
    if (!text || !*text) return;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 100 || value > 600000) {
        std::fprintf(stderr, "%s: ORVENIX_WATCHDOG_MS=%s is not a number of milliseconds from 100 to 600000\n",
                     who.c_str(), text);
        return;
    }
    TabPatientListManager::SetWatchdogInterval(static_cast<std::int32_t>(value));
    TabQueueLoadFromFile::SetWatchdogInterval(static_cast<std::int32_t>(value));
}

}  // namespace

TabProgramSetUp::TabProgramSetUp(const std::string& who)
{
    // Typed filter and logon texts convert through the code page of the
    // user's language, as the archive's records are written in it.
    platform::SetAnsiCodePage(platform::AnsiCodePageOfLocale(platform::UserLocaleName()));
    // First run: the defaults of the user's settings (a user's file stays).
    for (const std::string& problem : TabDefaultSettings::WriteMissing(platform::UserSettingsFolder()))
        std::fprintf(stderr, "%s: %s\n", who.c_str(), problem.c_str());
    ApplyWatchdogSetting(who);
    // The one translation table of every window: the user's language file,
    // or the keys themselves (blanks for underscores) when there is none.
    const std::string language = platform::AccountLanguageName();
    FXml = platform::CreateXmlChildTextReader();
    FLanguages = std::make_unique<TvsLanguages>(language, *FXml, LanguageFolder(language));
    ui::SetLanguages(FLanguages.get());
    TabWidgetServices::SetLanguages(FLanguages.get());
}

TabProgramSetUp::~TabProgramSetUp()
{
    TabWidgetServices::SetLanguages(nullptr);
    ui::SetLanguages(nullptr);
}

TabViewerFactories TabProgramSetUp::Factories() const
{
    TabViewerFactories viewer;
    viewer.languages = FLanguages.get();
    viewer.userInterface = TanOrvenixUserInterfaseHolder::MakeFactory();
    TabSourceManagerParts sources;
    sources.patientListWindows = std::make_shared<TSourceDicomFileUIFactory>();
    sources.logonWindows = std::make_shared<TabLogonWindows>();
    sources.questionBox = std::make_shared<TabQuestionBoxes>();
    sources.languages = viewer.languages;
    viewer.sourceManager = [sources] { return std::make_unique<TabSourceDicomFileManager>(sources); };
    viewer.localizer = [] { return std::make_shared<TanOldLocolizerObject>(); };
    return viewer;
}
