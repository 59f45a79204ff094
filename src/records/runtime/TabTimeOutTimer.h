#pragma once
// A one-shot 10000 ms watchdog. Its owner restarts it whenever it sends a
// request and stops it when the reply arrives; when it fires, the owner
// decides whether to resend or give up.
//
// A watchdog counts no time while it is held: while the call that sent its
// request is still running (a local source may ask the user to insert a
// disk inside it, and the question's box runs the main loop), and while any
// such question to the user is open (a hold of every watchdog). A time-out
// that falls in a hold is kept back; when the last hold ends, a watchdog
// that is armed or has a time-out kept back runs its full interval anew.
// Watchdogs and holds live on the main thread.

#include <functional>
#include <memory>

#include "platform/PlatformTimer.h"

struct TabTimeOutTimerState;

class TabTimeOutTimer {
public:
    static constexpr int kIntervalMs = 10000;

    // Holds one watchdog for its lifetime; harmless when the watchdog goes
    // first.
    class Hold {
    public:
        explicit Hold(TabTimeOutTimer& watchdog);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::shared_ptr<TabTimeOutTimerState> FState;
    };
    // Holds every watchdog of the program for its lifetime.
    class HoldAll {
    public:
        HoldAll();
        ~HoldAll();
        HoldAll(const HoldAll&) = delete;
        HoldAll& operator=(const HoldAll&) = delete;
    };

    // Takes the timer it runs on (platform::CreatePlatformTimer in the
    // program); the timer is left disabled.
    explicit TabTimeOutTimer(std::unique_ptr<platform::PlatformTimer> timer);
    ~TabTimeOutTimer();
    TabTimeOutTimer(const TabTimeOutTimer&) = delete;
    TabTimeOutTimer& operator=(const TabTimeOutTimer&) = delete;

    // Disables and re-enables the timer: the full interval runs from now.
    void Restart();
    void Stop();
    bool IsArmed() const;
    // Held, with a time-out kept back for the end of the hold.
    bool IsKeptBack() const;
    // The interval in milliseconds (kIntervalMs unless set); a change takes
    // effect at the next Restart.
    void SetInterval(int milliseconds);
    int GetInterval() const;

    // Disables the timer (it fires once), then calls OnTimeOut when set and
    // not held; the handler may re-arm it.
    void OnTimer();

    std::function<void()> OnTimeOut;

private:
    bool IsHeld() const;
    // A hold ended: the full interval anew when armed or kept back.
    void Resume();

    std::unique_ptr<platform::PlatformTimer> FTimer;
    std::shared_ptr<TabTimeOutTimerState> FState;
};
