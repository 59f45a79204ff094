/*
 * Checks timers from CreatePlatformTimer against a live Qt event loop: which thread runs a
 * handler, how often it runs, and that stopping or destroying a timer silences it. Handlers record
 * into locals captured by reference, and each test then enters RunUntil to let events arrive on
 * the main thread. A QCoreApplication must already exist.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/PlatformTimer.h"

namespace {

// Runs the main thread's event loop until `done` holds or a generous limit passes.
template <typename Done>
void RunUntil(Done done, int limitMs = 20000) {
  // The nested loop tests the condition about once a millisecond while other timers fire in
  // between. Reaching the limit quits in the same way and reports nothing, so callers assert on
  // their own counters afterwards. A condition that stays false makes this a plain wait of
  // limitMs.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(PlatformTimer, OneShotEventArrivesOnTheMainThread) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  const std::thread::id mainThread = std::this_thread::get_id();
  auto timer = platform::CreatePlatformTimer();
  timer->SetInterval(30);
  timer->SetSingleShot(true);
  EXPECT_EQ(timer->Interval(), 30);
  EXPECT_TRUE(timer->IsSingleShot());
  EXPECT_FALSE(timer->IsActive());

  std::vector<std::thread::id> calls;
  bool activeInHandler = true;
  timer->SetHandler([&] {
    calls.push_back(std::this_thread::get_id());
    activeInHandler = timer->IsActive();
  });
  timer->Start();
  EXPECT_TRUE(timer->IsActive());
  RunUntil([&] { return !calls.empty(); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], mainThread);
  EXPECT_FALSE(activeInHandler);  // a one-shot timer is idle before its event
  // It does not fire again.
  RunUntil([] { return false; }, 150);
  EXPECT_EQ(calls.size(), 1u);
}

TEST(PlatformTimer, PeriodicStopAndReArmFromHandler) {
  auto timer = platform::CreatePlatformTimer();
  timer->SetInterval(10);
  timer->SetSingleShot(false);
  int ticks = 0;
  timer->SetHandler([&] {
    if (++ticks == 3) timer->Stop();
  });
  timer->Start();
  RunUntil([&] { return ticks >= 3; });
  EXPECT_EQ(ticks, 3);
  // Long enough for about ten more 10 ms periods, so a Stop that did not hold would push the count
  // past 3.
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer->IsActive());

  // A one-shot timer re-armed from its own handler fires again.
  auto oneShot = platform::CreatePlatformTimer();
  oneShot->SetInterval(10);
  oneShot->SetSingleShot(true);
  int fired = 0;
  oneShot->SetHandler([&] {
    if (++fired < 2) oneShot->Start();
  });
  oneShot->Start();
  RunUntil([&] { return fired >= 2; });
  EXPECT_EQ(fired, 2);
}

TEST(PlatformTimer, StoppedOrDestroyedTimerStaysQuiet) {
  int fired = 0;
  {
    auto timer = platform::CreatePlatformTimer();
    timer->SetInterval(10);
    timer->SetHandler([&] { ++fired; });
    timer->Start();
    timer->Stop();
    RunUntil([] { return false; }, 60);
    // Armed again only to be destroyed at the closing brace while the event is still pending.
    timer->Start();
  }
  RunUntil([] { return false; }, 60);
  EXPECT_EQ(fired, 0);
}

}  // namespace
