#pragma once
// A one-shot 10000 ms watchdog. Its owner restarts it whenever it sends a
// request and stops it when the reply arrives; when it fires, the owner
// decides whether to resend or give up.

#include <functional>
#include <memory>

#include "platform/PlatformTimer.h"

class TabTimeOutTimer {
public:
    static constexpr int kIntervalMs = 10000;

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
    // The interval in milliseconds (kIntervalMs unless set); a change takes
    // effect at the next Restart.
    void SetInterval(int milliseconds);
    int GetInterval() const;

    // Disables the timer (it fires once), then calls OnTimeOut when set; the
    // handler may re-arm it.
    void OnTimer();

    std::function<void()> OnTimeOut;

private:
    std::unique_ptr<platform::PlatformTimer> FTimer;
};
