/*
 * Steps a series image by image from a repeating timer. The play state, pause count and interval
 * live here, and the cine row is told of each change. A tick passes through OnTimer, which reads
 * the index from the package's navigator manager and moves through the navigator adapter, so both
 * a package and a navigator must be set before anything steps.
 */
#include "viewer/adapters/TnaCinematorInterface.h"

#include "viewer/TnaDicomPackage.h"
#include "viewer/adapters/TnaNavigatorInterface.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TnaCinematorInterface::TnaCinematorInterface(TimerFactory timers)
    : FTimer(timers ? timers() : platform::CreatePrecisePlatformTimer())
{
    FTimer->SetInterval(kDefaultInterval);
    FTimer->SetHandler([this] { OnTimer(); });
}

TnaCinematorInterface::~TnaCinematorInterface()
{
    // The timer's handler captures this object without the lifetime guard, so it is stopped and
    // cleared first.
    FTimer->Stop();
    FTimer->SetHandler(nullptr);
}

TanICinemator* TnaCinematorInterface::Ui() const
{
    return FUserInterface ? FUserInterface->GetCinemator() : nullptr;
}

void TnaCinematorInterface::SetPackage(TnaDicomPackageBasis* package)
{
    FPackage = package;
    OnDefaultSpeed();
}

void TnaCinematorInterface::Activate(bool)
{
    TanICinemator* ui = Ui();
    if (ui) {
        ui->OnPlay.Clear();
        ui->OnStop.Clear();
        ui->OnDefaultSpeed.Clear();
        ui->OnScanDirection.Clear();
        ui->OnLoop.Clear();
        ui->OnInterval.Clear();
    }
    FTimer->SetHandler(nullptr);
    // Without a package the row is disabled and the handler stays off, so a timer still running
    // steps nothing.
    if (!FPackage) {
        if (ui) ui->SetEnabled(false);
        return;
    }
    if (ui) {
        ui->SetEnabled(true);
        // The window can outlive this adapter, so its handlers are guarded by the lifetime object.
        ui->OnPlay = FLife.Guard([this] { OnPlay(); });
        ui->OnStop = FLife.Guard([this] { Stop(); });
        ui->OnDefaultSpeed = FLife.Guard([this] { OnDefaultSpeed(); });
        ui->OnScanDirection = FLife.Guard([this](bool back) { OnScanDirection(back); });
        ui->OnLoop = FLife.Guard([this](bool loop) { OnLoop(loop); });
        ui->OnInterval = FLife.Guard([this](std::int32_t ms) { SetInterval(ms); });
    }
    FTimer->SetHandler([this] { OnTimer(); });
}

void TnaCinematorInterface::RunTimer()
{
    FTimer->SetHandler([this] { OnTimer(); });
    FTimer->SetInterval(FInterval);
    FTimer->Start();
}

void TnaCinematorInterface::HaltTimer()
{
    FTimer->Stop();
    FTimer->SetHandler(nullptr);
}

void TnaCinematorInterface::OnPlay()
{
    FPlaying = true;
    // Starting anew cancels pauses still open.
    FPauseCount = 0;
    if (TanICinemator* ui = Ui()) ui->SetStopped(false);
    if (OnStarted) OnStarted();
    RunTimer();
}

void TnaCinematorInterface::Stop()
{
    // A repeated stop returns here, so OnStopped fires once per run.
    if (!FPlaying) return;
    FPlaying = false;
    FPauseCount = 0;
    HaltTimer();
    if (TanICinemator* ui = Ui()) ui->SetStopped(true);
    if (OnStopped) OnStopped();
}

void TnaCinematorInterface::OnDefaultSpeed()
{
    SetInterval(FPackage ? FPackage->GetCineInterval() : kDefaultInterval);
}

void TnaCinematorInterface::OnScanDirection(bool back)
{
    FForward = !back;
    if (TanICinemator* ui = Ui()) ui->SetForward(FForward);
}

void TnaCinematorInterface::OnLoop(bool loop)
{
    FLoop = loop;
    if (TanICinemator* ui = Ui()) ui->SetLoop(FLoop);
}

void TnaCinematorInterface::SetInterval(std::int32_t ms)
{
    // A value of 9 becomes 40, while 10 is kept; the row is shown the value actually used.
    FInterval = ms < kShortestInterval ? kDefaultInterval : ms;
    FTimer->SetInterval(FInterval);
    // A running timer takes the new interval from its next start.
    if (FTimer->IsActive()) FTimer->Start();
    if (TanICinemator* ui = Ui()) ui->SetInterval(FInterval);
}

void TnaCinematorInterface::Pause()
{
    ++FPauseCount;
    // The clock keeps its beat and its ticks are dropped: a pause around one
    // frame's page layout does not push the next frame back by that work.
    FTimer->SetHandler(nullptr);
}

void TnaCinematorInterface::Resume()
{
    --FPauseCount;
    // After two pauses, the first resume leaves the count at 1 and ticks stay dropped.
    if (!FPlaying || FPauseCount > 0) return;
    FPauseCount = 0;
    if (OnStarted) OnStarted();
    FTimer->SetHandler([this] { OnTimer(); });
    // Pause leaves the timer running, so it is started only if something else halted it; a restart
    // would shift the beat.
    if (!FTimer->IsActive()) RunTimer();
}

void TnaCinematorInterface::PushState()
{
    TanICinemator* ui = Ui();
    if (!ui) return;
    ui->SetForward(FForward);
    ui->SetLoop(FLoop);
    ui->SetInterval(FInterval);
}

void TnaCinematorInterface::OnTimer()
{
    if (!FPlaying || FPauseCount > 0 || !FPackage || !FNavigator) return;
    TnaNavigatorManagerBasis* navigator = FPackage->GetNavigatorManager();
    if (!navigator) return;
    const std::int32_t index = navigator->GetIndex();
    // With 5 images, the tick at index 4 wraps or stops instead of stepping, so the last image
    // stays for a full interval.
    if (FForward && index + 1 >= FPackage->GetCount()) {
        if (FLoop)
            FNavigator->OnFirst();
        else
            Stop();
        return;
    }
    if (!FForward && index <= 0) {
        if (FLoop)
            FNavigator->OnLast();
        else
            Stop();
        return;
    }
    FNavigator->OnStep(FForward ? 1 : -1);
}
