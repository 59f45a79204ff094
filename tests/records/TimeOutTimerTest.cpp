#include <gtest/gtest.h>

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

}  // namespace
