// Hand-over of work from other threads to the main thread.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
