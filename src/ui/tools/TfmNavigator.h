#pragma once
// The stack navigator: a row of stepping buttons with the image number, the
// count and a position indicator, and a cine row (play, stop, direction,
// loop, frame rate) shown while the window is expanded. The window keeps no
// navigation state: the user's actions leave as events and the stack and
// cine managers push the state back.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformTrackBar.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

class TiaIndicator;

class TfmNavigator : public TfmToolsBasis {
public:
    static constexpr std::int32_t kHoldInterval = 300;
    using TimerFactory = std::function<std::unique_ptr<platform::PlatformTimer>()>;

    // `timers` makes the hold-to-repeat timer (empty: the main loop's).
    explicit TfmNavigator(TimerFactory timers = {});
    ~TfmNavigator() override;

    // The stack navigator's state.
    void SetFirstEnabled(bool enabled) { tbFirst->SetEnabled(enabled); }
    void SetPreviousPageEnabled(bool enabled) { tbPreviousPage->SetEnabled(enabled); }
    void SetPreviousEnabled(bool enabled) { tbPrevious->SetEnabled(enabled); }
    void SetNextEnabled(bool enabled) { tbNext->SetEnabled(enabled); }
    void SetNextPageEnabled(bool enabled) { tbNextPage->SetEnabled(enabled); }
    void SetLastEnabled(bool enabled) { tbLast->SetEnabled(enabled); }
    void SetPosition(std::int32_t index);
    void RefreshPosition() {}
    void SetCount(std::int32_t n);

    // The cine state.
    void SetForward(bool forward);
    void SetLoop(bool loop) { sbLoop->SetDown(loop); }
    void SetInterval(std::int32_t ms);
    void SetCineEnabled(bool enabled);
    void SetStopped(bool stopped);

    // The tool bar's Cinema button and the pop-up's cine item.
    void BindCineButton(platform::PlatformToolButton* button);
    void BindCineMenuItem(platform::PlatformMenuItem* item);

    // The cine row shown with the cine buttons down and the menu item
    // ticked, or hidden with them up and unticked.
    void Expand();
    void Collapse();

    void FormClose() override;
    // The viewer shows it with its cine row (the tool bar's button without).
    bool OpensExpanded() const override { return true; }
    void sbMaximizeClick();
    void sbMinimizeClick();

    UiEvent<std::int32_t> OnNavigate;  // 1 first, 2 previous page, 3 previous, 4 next, 5 next page, 6 last
    UiEvent<std::int32_t> OnGoTo;
    UiEvent<> OnPlay;
    UiEvent<> OnStop;
    UiEvent<std::int32_t> OnScanDirection;  // 1 forward, 0 back
    UiEvent<bool> OnLoop;
    UiEvent<std::int32_t> OnInterval;
    UiEvent<> OnDefaultSpeed;

    std::unique_ptr<platform::PlatformPanel> Panel1;
    std::unique_ptr<platform::PlatformToolButton> tbFirst, tbPreviousPage, tbPrevious, tbNext, tbNextPage, tbLast;
    std::unique_ptr<platform::PlatformLabel> Label1, Label3;
    std::unique_ptr<platform::PlatformToolButton> sbCinemator;
    std::unique_ptr<TiaIndicator> Indicator;
    std::unique_ptr<platform::PlatformToolButton> sbResumeForward, sbResumeBack, sbStop, sbForward, sbBack, sbLoop;
    std::unique_ptr<platform::PlatformTrackBar> TrackBarSpeed;
    std::unique_ptr<platform::PlatformLabel> Label2;
    std::unique_ptr<platform::PlatformToolButton> sbDefraultSpeed;
    std::unique_ptr<platform::PlatformTimer> FHoldingTimer;

private:
    void CineToggle(bool expand);
    void HoldDown(std::int32_t code);
    void HoldUp();
    void AttachIndicator();
    platform::PlatformToolButton* FCineButton = nullptr;
    platform::PlatformMenuItem* FCineMenuItem = nullptr;
    // The bound button's and menu item's events: binding another lets go of
    // the last; both end first in the destructor.
    platform::Lifetime FCineButtonLife, FCineMenuItemLife;
    std::int32_t FHoldTag = 0;
};
