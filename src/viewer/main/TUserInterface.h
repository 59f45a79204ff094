#pragma once
// The main form: a borderless window over the workstation's display area with
// two speed buttons (Select Patient and Close). Its creation asks the start
// question; Yes builds the viewer on a one-tick timer, every refusal takes the
// orderly stop: a second one-tick timer tears the viewer down and closes the
// form.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformForm.h"
#include "viewer/main/TabViewerManager.h"
#include "viewer/main/TanStartQuestion.h"
#include "viewer/main/TiaMainForm.h"

class TabFullScreenForm;

class TUserInterface : public platform::PlatformForm, public TiaMainForm {
public:
    static constexpr const char* kTitle = " Kaliport OrveNix  ";
    static constexpr int kTimerMs = 50;
    // Hints show 10 ms after the pointer rests on a control and stay 10 s.
    static constexpr int kHintPauseMs = 10;
    static constexpr int kHintHidePauseMs = 10000;
    static constexpr std::int32_t kButtonWidth = 39;
    static constexpr std::int32_t kButtonHeight = 35;
    // The speed buttons' ground, the grey of the viewer's tool bar.
    static constexpr std::uint32_t kButtonsColour = 0xC0C0C0;

    // `folder`: where "QVNQRClient.ini" is read (when empty, where all
    // settings files are found: the current folder's, else the user's
    // settings folder's); the viewer manager gets `viewer` when the start is answered Yes.
    TUserInterface(TanStartQuestion::Factory question, TabViewerFactories viewer);
    ~TUserInterface() override;

    // Placement, the start question and the start or stop timer.
    void FormCreate();
    void FOnStartTimer();
    void FStopTimerTimer();
    void sbPreselectFormClick();
    // Ends the process at once with exit code 0.
    void sbCloseClick();

    void StopViewer() override;
    void Show() override { PlatformForm::Show(); }
    void Hide() override { SetVisible(false); }

    bool IsStopping() const { return FStopping; }
    bool IsClosed() const { return FClosed; }
    platform::PlatformTimer* GetStartTimer() const { return FStartTimer.get(); }
    platform::PlatformTimer* GetStopTimer() const { return FStopTimer.get(); }
    TabViewerManager* GetViewerManager() const { return FViewerManager.get(); }

    std::unique_ptr<platform::PlatformPanel> PanelSpeedButtons;
    std::unique_ptr<platform::PlatformSpeedButton> sbPreselectForm;
    std::unique_ptr<platform::PlatformSpeedButton> sbClose;

    // The form was closed by the stop timer (the program's loop ends there).
    std::function<void()> OnFormClosed;

private:
    TanStartQuestion::Factory FQuestion;
    TabViewerFactories FViewer;
    std::unique_ptr<platform::PlatformTimer> FStartTimer;
    std::unique_ptr<platform::PlatformTimer> FStopTimer;
    std::unique_ptr<TabFullScreenForm> FFullScreen;
    std::unique_ptr<TabViewerManager> FViewerManager;
    bool FStopping = false;
    bool FClosed = false;
};

// The program entry: the application object, its title, the exception
// barrier, the main form and the loop. Returns the loop's end code (0).
int OrvenixMain(int& argc, char** argv, TanStartQuestion::Factory question, TabViewerFactories viewer);

extern TUserInterface* UserInterface;
