#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "records/FakeClock.h"
#include "records/runtime/TabTimeOutTimer.h"

namespace {

TEST(TabTimeOutTimer, FiresOnceTenSecondsAfterRestart) {
  FakeClock clock;
  FakeClock::Timer* raw = nullptr;
  TabTimeOutTimer watchdog(clock.NewTimer(&raw));
  std::vector<std::int64_t> fired;
  watchdog.OnTimeOut = [&] { fired.push_back(clock.Now()); };

  EXPECT_EQ(raw->Interval(), 10000);
  EXPECT_FALSE(watchdog.IsArmed());
  clock.Advance(60000);  // created disabled
  EXPECT_TRUE(fired.empty());

  watchdog.Restart();
  EXPECT_TRUE(watchdog.IsArmed());
  clock.Advance(9999);
  EXPECT_TRUE(fired.empty());
  clock.Advance(1);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], 70000);
  EXPECT_FALSE(watchdog.IsArmed());
  clock.Advance(100000);
  EXPECT_EQ(fired.size(), 1u);
}

TEST(TabTimeOutTimer, RestartedEveryFiveSecondsNeverFires) {
  FakeClock clock;
  TabTimeOutTimer watchdog(clock.NewTimer());
  int fired = 0;
  watchdog.OnTimeOut = [&] { ++fired; };
  watchdog.Restart();
  for (int i = 0; i < 100; ++i) {
    clock.Advance(5000);
    watchdog.Restart();
  }
  EXPECT_EQ(fired, 0);
  // Stopped, it stays quiet too.
  watchdog.Stop();
  clock.Advance(30000);
  EXPECT_EQ(fired, 0);
}

TEST(TabTimeOutTimer, ReArmedFromItsHandlerFiresAgain) {
  FakeClock clock;
  TabTimeOutTimer watchdog(clock.NewTimer());
  std::vector<std::int64_t> fired;
  watchdog.OnTimeOut = [&] {
    fired.push_back(clock.Now());
    if (fired.size() < 3) watchdog.Restart();  // resend, up to three tries
  };
  watchdog.Restart();
  clock.Advance(100000);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{10000, 20000, 30000}));
  EXPECT_FALSE(watchdog.IsArmed());
}

TEST(TabTimeOutTimer, SetIntervalTakesEffectAtTheNextRestart) {
  FakeClock clock;
  TabTimeOutTimer watchdog(clock.NewTimer());
  std::vector<std::int64_t> fired;
  watchdog.OnTimeOut = [&] { fired.push_back(clock.Now()); };
  watchdog.Restart();
  watchdog.SetInterval(1000);  // the running period keeps its 10000 ms
  EXPECT_EQ(watchdog.GetInterval(), 1000);
  clock.Advance(10000);
  watchdog.Restart();
  clock.Advance(5000);
  watchdog.SetInterval(0);  // no zero period: 1 ms at least
  EXPECT_EQ(watchdog.GetInterval(), 1);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{10000, 11000}));
}

TEST(TabTimeOutTimer, NoHandlerAndDestructionWhileArmed) {
  FakeClock clock;
  {
    TabTimeOutTimer watchdog(clock.NewTimer());
    watchdog.Restart();
    clock.Advance(10000);  // fires with no event set
    watchdog.Restart();
  }
  clock.Advance(20000);  // the destroyed watchdog's timer is gone
}

// Held (its own hold, or every watchdog's), a watchdog keeps its time-out
// back; when the last hold ends it runs its full interval from then. An idle
// one stays idle, and a hold may outlive its watchdog.
TEST(TabTimeOutTimer, HoldsKeepTheTimeOutBackAndRunTheIntervalAnew) {
  FakeClock clock;
  TabTimeOutTimer watchdog(clock.NewTimer());
  TabTimeOutTimer idle(clock.NewTimer());
  std::vector<std::int64_t> fired;
  watchdog.OnTimeOut = [&] { fired.push_back(clock.Now()); };
  idle.OnTimeOut = [&] { fired.push_back(-1); };

  watchdog.Restart();
  {
    TabTimeOutTimer::Hold own(watchdog);
    {
      TabTimeOutTimer::HoldAll all;
      clock.Advance(25000);
      EXPECT_TRUE(watchdog.IsKeptBack());
    }
    clock.Advance(5000);  // still held by its own hold
    EXPECT_TRUE(fired.empty());
  }
  EXPECT_TRUE(watchdog.IsArmed());
  clock.Advance(9999);
  EXPECT_TRUE(fired.empty());
  clock.Advance(1);
  EXPECT_EQ(fired, std::vector<std::int64_t>{40000});

  // Armed and not yet due when the hold ends: the time held does not count.
  watchdog.Restart();
  {
    TabTimeOutTimer::HoldAll all;
    clock.Advance(6000);
  }
  clock.Advance(9999);
  EXPECT_EQ(fired.size(), 1u);
  clock.Advance(1);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{40000, 56000}));
  // A reply stops a kept-back watchdog for good.
  watchdog.Restart();
  {
    TabTimeOutTimer::HoldAll all;
    clock.Advance(20000);
    watchdog.Stop();
  }
  clock.Advance(100000);
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_FALSE(idle.IsArmed());

  auto gone = std::make_unique<TabTimeOutTimer>(clock.NewTimer());
  gone->Restart();
  {
    TabTimeOutTimer::Hold hold(*gone);
    gone.reset();
  }
  clock.Advance(100000);
}

}  // namespace
