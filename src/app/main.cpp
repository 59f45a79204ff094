// The program: hands the viewer core the windows of the user interface and
// the start question, then runs the main form's loop.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/AnsiCodePage.h"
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

// Until the patient-list sources are part of the program there is nothing to
// read from: every read stays unanswered and the list shows nothing.
class NoSources : public TiaSourceDicomFileManager {
public:
    void ReadFileRange(std::uint32_t, const std::string&, const TanBufferObject*, std::int64_t, std::int64_t,
                       std::uint8_t, std::uint8_t) override
    {
    }
    void ReadHeaderInfo(std::uint32_t, const std::string&, const TanBufferObject*) override {}
    std::string Initialization(const std::string&) override { return std::string(); }
    void DefaultLoading() override {}
    void ShowPatientList() override {}
    void HidePatientList() override {}
    void SetParametersForButtons(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    // Typed filter and logon texts convert through the code page of the
    // user's language, as the archive's records are written in it.
    platform::SetAnsiCodePage(platform::AnsiCodePageOfLocale(platform::UserLocaleName()));
    TabViewerFactories viewer;
    viewer.userInterface = TanOrvenixUserInterfaseHolder::MakeFactory();
    viewer.sourceManager = [] { return std::make_unique<NoSources>(); };
    viewer.localizer = [] { return std::make_shared<TanOldLocolizerObject>(); };
    return OrvenixMain(
        argc, argv, [](platform::PlatformControl*) { return std::make_unique<StartQuestion>(); }, std::move(viewer));
}
