/*
 * Runs the program's life from entry to exit around one form that owns the viewer manager.
 * OrvenixMain builds the form, lets FormCreate place it and ask the start question, then runs the
 * message loop. The answer arms one of two repeating timers whose handlers stop them on their
 * first tick: one builds the manager, the other destroys it and closes the form. StopViewer is the
 * common way into that second path, and OnFormClosed then ends the loop.
 */
#include "viewer/main/TUserInterface.h"

#include <exception>
#include <typeinfo>

#include "display/canvas/TabFullScreenForm.h"
#include "platform/ProcessExit.h"
#include "platform/gui/PlatformApplication.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformListControls.h"
#include "platform/gui/PlatformProgram.h"
#include "viewer/TnaViewerLog.h"

TUserInterface* UserInterface = nullptr;

TUserInterface::TUserInterface(TanStartQuestion::Factory question, TabViewerFactories viewer)
    : FQuestion(std::move(question)), FViewer(std::move(viewer))
{
    SetCaption("9");
    SetKeyPreview(true);
    PanelSpeedButtons = std::make_unique<platform::PlatformPanel>(this);
    // Wide enough for two buttons side by side: 2 * 39 = 78 by 35, with the second button starting
    // at x = 39.
    PanelSpeedButtons->SetBounds(0, 0, 2 * kButtonWidth, kButtonHeight);
    // In the viewer tool bar's look: its grey, its pictures.
    PanelSpeedButtons->SetColor(kButtonsColour);
    sbPreselectForm = std::make_unique<platform::PlatformSpeedButton>(PanelSpeedButtons.get());
    sbPreselectForm->SetBounds(0, 0, kButtonWidth, kButtonHeight);
    sbPreselectForm->SetHint("Select Patient");
    sbPreselectForm->SetGlyph("GLYPH_TB_SELECT_PATIENT");
    sbPreselectForm->OnClick = [this] { sbPreselectFormClick(); };
    sbClose = std::make_unique<platform::PlatformSpeedButton>(PanelSpeedButtons.get());
    sbClose->SetBounds(kButtonWidth, 0, kButtonWidth, kButtonHeight);
    sbClose->SetHint("Close");
    sbClose->SetGlyph("GLYPH_TB_CLOSE");
    sbClose->OnClick = [this] { sbCloseClick(); };

    auto timers = FViewer.timers ? FViewer.timers : [] { return platform::CreatePlatformTimer(); };
    // Both timers are only prepared here. The start timer gets its handler in FormCreate, and only
    // after a Yes.
    FStartTimer = timers();
    FStartTimer->SetInterval(kTimerMs);
    FStartTimer->SetSingleShot(false);
    FStopTimer = timers();
    FStopTimer->SetInterval(kTimerMs);
    FStopTimer->SetSingleShot(false);
    FStopTimer->SetHandler([this] { FStopTimerTimer(); });
}

TUserInterface::~TUserInterface()
{
    FStartTimer->Stop();
    FStopTimer->Stop();
    // The manager's destructor writes to this form's event fields, so it has to go while the form
    // still exists.
    FViewerManager.reset();
    ViewerManager = nullptr;
    if (FullScreenForm == FFullScreen.get()) FullScreenForm = nullptr;
}

void TUserInterface::FormCreate()
{
    // The display area from "QVNQRClient.ini".
    FFullScreen = std::make_unique<TabFullScreenForm>();
    FullScreenForm = FFullScreen.get();
    if (FViewer.folder.empty()) FFullScreen->Load();
    else FFullScreen->LoadFrom(FViewer.folder);
    SetTop(FFullScreen->GetTop());
    SetLeft(FFullScreen->GetLeft());
    SetWidth(FFullScreen->GetWidth());
    SetHeight(FFullScreen->GetHeight());

    OnSelectPatient = nullptr;
    OnCloseViewer = nullptr;

    // No is the default, so a missing factory or a factory that returns null leads to the stop
    // path.
    std::int32_t answer = TanStartQuestion::kNo;
    if (FQuestion) {
        if (auto question = FQuestion(this)) answer = question->ShowModal();
    }
    if (answer == TanStartQuestion::kYes) {
        FStartTimer->SetHandler([this] { FOnStartTimer(); });
        FStartTimer->Start();
    } else {
        StopViewer();
    }
}

void TUserInterface::FOnStartTimer()
{
    // Stopped before anything else because the timer repeats and Start processes pending window
    // events: a second tick there would build another manager over this one.
    FStartTimer->Stop();
    FViewerManager = std::make_unique<TabViewerManager>(this, FViewer);
    ViewerManager = FViewerManager.get();
    const std::string result = FViewerManager->Start();
    if (!result.empty()) {
        platform::PlatformDialogs::ShowMessage(this, std::string(), result, platform::PlatformMessageIcon::None);
        StopViewer();
    }
}

void TUserInterface::FStopTimerTimer()
{
    FStopTimer->Stop();
    if (FViewerManager) {
        // The manager is destroyed on a tick and not in StopViewer, because its own OnCloseViewer
        // calls StopViewer and would otherwise return into a deleted object.
        FViewerManager.reset();
        ViewerManager = nullptr;
    }
    Close();
    // Set before the callback, so OrvenixMain can skip the loop if the form closed before Run was
    // reached.
    FClosed = true;
    if (OnFormClosed) OnFormClosed();
}

void TUserInterface::sbPreselectFormClick()
{
    if (!platform::PlatformIsEnabled(*sbPreselectForm)) return;
    // Empty until the manager's Start fills it, so earlier clicks do nothing.
    if (OnSelectPatient) OnSelectPatient();
}

void TUserInterface::sbCloseClick() { platform::ExitProcess(0); }

void TUserInterface::StopViewer()
{
    // OrvenixMain reads this after FormCreate to keep a refused start from showing the form, while
    // the loop still runs to deliver the stop tick.
    FStopping = true;
    platform::PlatformSetEnabled(*sbPreselectForm, false);
    platform::PlatformSetEnabled(*sbClose, false);
    FStopTimer->Start();
}

int OrvenixMain(int& argc, char** argv, TanStartQuestion::Factory question, TabViewerFactories viewer)
{
    try {
        platform::PlatformProgram program(argc, argv);
        platform::PlatformProgram::SetTitle(TUserInterface::kTitle);
        platform::PlatformApplication::SetHintTimes(TUserInterface::kHintPauseMs, TUserInterface::kHintHidePauseMs);
        // An exception that reaches the loop is logged and the program goes on.
        platform::PlatformProgram::SetExceptionHandler([](const std::string& type, const std::string& text) {
            ViewerLog("Stopped an exception " + type + ": " + text);
        });
        auto form = std::make_unique<TUserInterface>(std::move(question), std::move(viewer));
        UserInterface = form.get();
        // Must be set before FormCreate, which can already start the stop timer.
        form->OnFormClosed = [] { platform::PlatformProgram::Quit(); };
        form->FormCreate();
        // The loop shows the main form first, as an application's main form
        // is shown when its loop starts: the patient list opens in front of
        // it, and its Close button is the way out while nothing is viewed.
        if (!form->IsClosed()) {
            if (!form->IsStopping()) form->Show();
            program.Run();
        }
        form.reset();
        UserInterface = nullptr;
    } catch (const std::exception& e) {
        ViewerLog(std::string("Stopped an exception ") + typeid(e).name() + ": " + e.what());
    } catch (...) {
        ViewerLog("Stopped an exception of unknown type");
    }
    return 0;
}
