#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/ThreadCache.h"

namespace {

using namespace std::chrono_literals;
using platform::ThreadCache;

// A flag a thread waits on until another raises it.
struct Gate {
    std::mutex lock;
    std::condition_variable raised;
    bool open = false;

    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        raised.notify_all();
    }
    // False when it stayed shut for the whole wait.
    bool Wait(std::chrono::milliseconds limit = 20s)
    {
        std::unique_lock<std::mutex> guard(lock);
        return raised.wait_for(guard, limit, [this] { return open; });
    }
};

// Waits until `done` holds, for at most a long while.
template <class Done>
bool Eventually(Done done)
{
    for (int i = 0; i < 4000 && !done(); ++i) std::this_thread::sleep_for(5ms);
    return done();
}

TEST(ThreadCache, TasksRunConcurrentlyEachOnAThreadOfItsOwn)
{
    ThreadCache cache;
    Gate first;
    Gate second;
    std::atomic<int> met{0};
    // Each task opens its own gate, then waits for the other's: both end
    // only when they run at the same time.
    cache.Run([&] {
        first.Open();
        if (second.Wait()) met.fetch_add(1);
    });
    cache.Run([&] {
        second.Open();
        if (first.Wait()) met.fetch_add(1);
    });
    ASSERT_TRUE(Eventually([&] { return cache.Idle() == 2; }));
    EXPECT_EQ(met.load(), 2);
    EXPECT_EQ(cache.Workers(), 2);
}

TEST(ThreadCache, AFinishedWorkerTakesTheNextTask)
{
    ThreadCache cache;
    std::mutex lock;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 5; ++i) {
        cache.Run([&] {
            std::lock_guard<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        ASSERT_TRUE(Eventually([&] { return cache.Idle() == 1; }));
    }
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(cache.Workers(), 1);
}

TEST(ThreadCache, AWorkerWaitingInVainEndsAndANewOneServesTheNextTask)
{
    ThreadCache cache(20ms);
    std::atomic<int> ran{0};
    cache.Run([&] { ran.fetch_add(1); });
    ASSERT_TRUE(Eventually([&] { return cache.Workers() == 0; }));
    cache.Run([&] { ran.fetch_add(1); });
    ASSERT_TRUE(Eventually([&] { return ran.load() == 2; }));
}

TEST(ThreadCache, DestructorLetsBusyWorkersFinishAndJoinsIdleOnes)
{
    Gate started;
    std::atomic<bool> finished{false};
    auto held = std::make_shared<int>(0);
    {
        ThreadCache cache(1h);
        cache.Run([] {});
        ASSERT_TRUE(Eventually([&] { return cache.Idle() == 1; }));
        cache.Run([&started, &finished, held] {
            started.Open();
            std::this_thread::sleep_for(100ms);
            finished = true;
        });
        cache.Run([] {});  // a third task on a second worker: the first was taken
        ASSERT_TRUE(started.Wait());
    }
    // The busy task ran to its end and its captures are gone; an idle worker
    // waiting an hour did not hold the destructor up.
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(held.use_count(), 1);
}

// A task that hands on work while the cache is being destroyed: the work is
// refused (released without running) instead of starting a worker that the
// destructor would never join, which ended the program.
TEST(ThreadCache, WorkHandedOnDuringDestructionIsRefused)
{
    Gate leaving;
    std::atomic<bool> refused{false};
    std::atomic<int> ranLate{0};
    auto held = std::make_shared<int>(0);
    {
        ThreadCache cache(1h);
        cache.Run([&] {
            if (!leaving.Wait()) return;
            // Keeps handing on work until the destructor, which has begun
            // or is about to, refuses it.
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < until) {
                if (!cache.Run([&ranLate, held] { ranLate.fetch_add(1); })) {
                    refused = true;
                    return;
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        leaving.Open();
    }
    EXPECT_TRUE(refused.load());
    EXPECT_EQ(held.use_count(), 1) << "a refused task is released";
}

}  // namespace
