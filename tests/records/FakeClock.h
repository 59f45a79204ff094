// A clock for timer tests: time moves only when the test advances it, and the
// timers created from it fire in due order on the calling thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/PlatformTimer.h"

class FakeClock {
 public:
  class Timer final : public platform::PlatformTimer {
   public:
    explicit Timer(FakeClock& clock) : FClock(clock) { FClock.FTimers.push_back(this); }
    ~Timer() override {
      auto& list = FClock.FTimers;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    void SetInterval(int milliseconds) override { FInterval = milliseconds; }
    int Interval() const override { return FInterval; }
    void SetSingleShot(bool singleShot) override { FSingleShot = singleShot; }
    bool IsSingleShot() const override { return FSingleShot; }
    void SetHandler(Handler handler) override { FHandler = std::move(handler); }
    void Start() override {
      FActive = true;
      FDue = FClock.FNow + FInterval;
      FStarts++;
    }
    void Stop() override { FActive = false; }
    bool IsActive() const override { return FActive; }
    int Starts() const { return FStarts; }

   private:
    friend class FakeClock;
    FakeClock& FClock;
    int FInterval = 0;
    bool FSingleShot = false;
    bool FActive = false;
    std::int64_t FDue = 0;
    int FStarts = 0;
    Handler FHandler;
  };

  // A new timer on this clock; `last` (when given) receives a view of it.
  std::unique_ptr<platform::PlatformTimer> NewTimer(Timer** last = nullptr) {
    auto timer = std::make_unique<Timer>(*this);
    if (last != nullptr) *last = timer.get();
    return timer;
  }

  std::int64_t Now() const { return FNow; }

  // Moves time forward by `milliseconds`, firing every timer that falls due
  // on the way, in order of time.
  void Advance(std::int64_t milliseconds) {
    const std::int64_t target = FNow + milliseconds;
    for (;;) {
      Timer* next = nullptr;
      for (Timer* t : FTimers) {
        if (t->FActive && t->FDue <= target && (next == nullptr || t->FDue < next->FDue)) next = t;
      }
      if (next == nullptr) break;
      FNow = next->FDue;
      if (next->FSingleShot) {
        next->FActive = false;
      } else {
        next->FDue += std::max(next->FInterval, 1);
      }
      if (next->FHandler) next->FHandler();
    }
    FNow = target;
  }

 private:
  std::int64_t FNow = 0;
  std::vector<Timer*> FTimers;
};
