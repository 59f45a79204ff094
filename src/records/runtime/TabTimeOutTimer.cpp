#include "records/runtime/TabTimeOutTimer.h"

TabTimeOutTimer::TabTimeOutTimer(std::unique_ptr<platform::PlatformTimer> timer)
    : FTimer(std::move(timer)) {
    FTimer->Stop();
    FTimer->SetInterval(kIntervalMs);
    FTimer->SetSingleShot(true);
    FTimer->SetHandler([this] { OnTimer(); });
}

TabTimeOutTimer::~TabTimeOutTimer() {
    FTimer->Stop();
    FTimer->SetHandler(nullptr);
}

void TabTimeOutTimer::Restart() {
    FTimer->Stop();
    FTimer->Start();
}

void TabTimeOutTimer::Stop() { FTimer->Stop(); }

bool TabTimeOutTimer::IsArmed() const { return FTimer->IsActive(); }

void TabTimeOutTimer::SetInterval(int milliseconds) { FTimer->SetInterval(milliseconds > 0 ? milliseconds : 1); }

int TabTimeOutTimer::GetInterval() const { return FTimer->Interval(); }

void TabTimeOutTimer::OnTimer() {
    FTimer->Stop();
    if (OnTimeOut) OnTimeOut();
}
