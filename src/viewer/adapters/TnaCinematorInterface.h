#pragma once
// Plays a viewport's series as a movie: its own timer steps the viewport's
// navigator adapter forward or back at a fixed interval, wrapping around or
// stopping at the ends; the cine row of the navigator window starts, stops
// and tunes it.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Lifetime.h"
#include "platform/PlatformTimer.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TnaDicomPackageBasis;
class TnaNavigatorInterface;
class TanICinemator;

class TnaCinematorInterface : public TiaToolsInterface {
public:
    static constexpr std::int32_t kDefaultInterval = 40;
    // Intervals below this become the default one.
    static constexpr std::int32_t kShortestInterval = 10;
    using TimerFactory = std::function<std::unique_ptr<platform::PlatformTimer>()>;

    // Without a factory the timer is the platform's precise one.
    explicit TnaCinematorInterface(TimerFactory timers = {});
    ~TnaCinematorInterface() override;

    // Stores the package and applies its default speed.
    void SetPackage(TnaDicomPackageBasis* package);
    void SetNavigator(TnaNavigatorInterface* navigator) { FNavigator = navigator; }
    // Binds the cine row to this viewport whatever `on` says: the viewport
    // activated last holds it.
    void Activate(bool on) override;
    void SetCanvasManager(TabCanvasManagerBasis*) override {}

    void OnPlay();
    void Stop();
    void OnDefaultSpeed();
    // false: forward, true: back.
    void OnScanDirection(bool back);
    void OnLoop(bool loop);
    void SetInterval(std::int32_t ms);

    bool IsPlaying() const { return FPlaying; }
    bool IsForward() const { return FForward; }
    bool IsLoop() const { return FLoop; }
    std::int32_t GetInterval() const { return FInterval; }
    std::int32_t GetPauseCount() const { return FPauseCount; }
    void StopCine() { Stop(); }
    // Pauses nest: each Pause needs its Resume before a tick steps again.
    void Pause();
    void Resume();
    void PushState();
    // One tick of the timer.
    void OnTimer();

    std::function<void()> OnStarted;
    std::function<void()> OnStopped;

private:
    platform::Lifetime FLife;
    TanICinemator* Ui() const;
    void RunTimer();
    void HaltTimer();

    std::unique_ptr<platform::PlatformTimer> FTimer;
    TnaNavigatorInterface* FNavigator = nullptr;
    TnaDicomPackageBasis* FPackage = nullptr;
    bool FLoop = true;
    bool FForward = true;
    std::int32_t FInterval = kDefaultInterval;
    bool FPlaying = false;
    std::int32_t FPauseCount = 0;
};
