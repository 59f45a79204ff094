// Hand-over of work from other threads to the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/MainThread.h"

namespace {

TEST(MainThreadTest, PostedAndBlockingWorkRunOnTheMainThreadInTheOrderGiven) {
  std::vector<int> order;  // touched on the main thread only
  bool allOnMain = true;
  std::atomic<bool> finished{false};
  std::string caught;
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      auto step = [&order, &allOnMain, i] {
        allOnMain = allOnMain && platform::IsMainThread();
        order.push_back(i);
      };
      if (i % 3 == 0)
        platform::RunOnMain(step);
      else
        platform::PostToMain(step);
    }
    try {
      platform::RunOnMain([] { throw std::runtime_error("refused on the main thread"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    finished = true;
  });
  platform::WaitProcessingMainEvents([&] { return finished.load(); }, 1);
  worker.join();
  platform::ProcessMainEvents();  // posts after the last blocking call

  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(order[i], i);
  EXPECT_TRUE(allOnMain);
  EXPECT_EQ(caught, "refused on the main thread");
}

TEST(MainThreadTest, OnTheMainThreadWorkRunsAtOnce) {
  int runs = 0;
  platform::RunOnMain([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

// Work handed over by another thread while the main thread waits inside other
// main-thread work (a client stopped from a reply's hand-over waits for its
// listener's threads, one of which hands over a connection) runs during that
// wait, whether it was handed over before that work began or during the wait.
TEST(MainThreadTest, AWaitInsideMainWorkRunsWorkHandedOverMeanwhile) {
  for (const bool handedBefore : {true, false}) {
    SCOPED_TRACE(handedBefore ? "handed over before the waiting work began" : "handed over during the wait");
    std::atomic<bool> handing{false};
    std::atomic<bool> handed{false};
    std::atomic<bool> outerDone{false};
    bool handedDuringTheWait = false;
    std::thread worker;
    const auto hand = [&] {
      worker = std::thread([&] {
        handing = true;
        platform::RunOnMain([&] { handed = true; });
      });
      while (!handing.load()) std::this_thread::yield();
      // RunOnMain queues its work at once; give the thread the time to get there.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    platform::PostToMain([&] {
      if (!handedBefore) hand();
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      platform::WaitProcessingMainEvents(
          [&] { return handed.load() || std::chrono::steady_clock::now() > end; }, 1);
      handedDuringTheWait = handed.load();
      outerDone = true;
    });
    if (handedBefore) hand();
    platform::WaitProcessingMainEvents([&] { return outerDone.load() && handed.load(); }, 1);
    worker.join();
    EXPECT_TRUE(handedDuringTheWait) << "the handed-over work waited until the waiting work had ended";
  }
}

}  // namespace
