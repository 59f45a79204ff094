/*
 * Checks that a handler handed to something longer-lived stops running once the object it reaches
 * into has gone. An Owner's Lifetime wraps lambdas in two ways: Guard returns a callable for the
 * test to keep, and Bind stores one in a Button event that the lifetime later empties. The tests
 * then end the lifetime by destroying the owner or through End or Renew, and use the wrapped
 * handlers or events again. A Watcher only reports whether the lifetime is still running. The last
 * test does the same across two threads, where a call may overlap the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Lifetime.h"

namespace {

// An owner whose handlers reach into its own members: once it is freed, a
// handler that still ran would write freed memory (AddressSanitizer).
struct Owner {
    int clicks = 0;
    // Declared last, so it is destroyed first: handlers are cut off before the members above it
    // go.
    platform::Lifetime life;
};

// The other object's event member, as the windows declare theirs.
struct Button {
    std::function<void()> OnClick;
    std::function<void(int, const std::string&)> OnText;
};

TEST(Lifetime, AGuardedHandlerRunsWhileItsOwnerLivesAndNotAfter)
{
    // Held by pointer so that the owner can be freed while both guarded callables remain.
    auto owner = std::make_unique<Owner>();
    Owner* o = owner.get();
    std::function<void()> click = owner->life.Guard([o] { ++o->clicks; });
    std::function<void(int)> add = owner->life.Guard([o](int n) { o->clicks += n; });
    click();
    add(10);
    EXPECT_EQ(owner->clicks, 11);
    owner.reset();
    // The captured pointer dangles from here on, so both calls must return without entering their
    // lambdas. There is nothing left to compare: a lambda that ran would show only as a write to
    // freed memory.
    click();
    add(10);
}

TEST(Lifetime, ABoundEventIsEmptiedWhenItsOwnerGoesAndRunsBeforeThat)
{
    // Stands outside the inner block because the owner empties both events as it goes, so they
    // must still exist at that moment.
    Button button;
    std::string seen;
    {
        Owner owner;
        Owner* o = &owner;
        owner.life.Bind(button.OnClick, [o] { ++o->clicks; });
        owner.life.Bind(button.OnText, [&seen](int n, const std::string& text) { seen = text + std::to_string(n); });
        button.OnClick();
        button.OnText(2, "x");
        EXPECT_EQ(owner.clicks, 1);
        EXPECT_EQ(seen, "x2");
    }
    EXPECT_FALSE(button.OnClick);
    EXPECT_FALSE(button.OnText);
}

TEST(Lifetime, EndingEarlyStopsHandlersAndEmptiesEventsOnce)
{
    Button button;
    Owner owner;
    Owner* o = &owner;
    auto guard = owner.life.Guard([o] { ++o->clicks; });
    owner.life.Bind(button.OnClick, [o] { ++o->clicks; });
    EXPECT_TRUE(owner.life.Alive());
    // Ends the lifetime while the owner itself still exists, so its click count can be read
    // afterwards to show that the guard did nothing.
    owner.life.End();
    EXPECT_FALSE(owner.life.Alive());
    EXPECT_FALSE(button.OnClick);
    guard();
    EXPECT_EQ(owner.clicks, 0);
    // Refilled by someone else after the end: ending again leaves it alone.
    button.OnClick = [] {};
    owner.life.End();
    EXPECT_TRUE(button.OnClick);
}

TEST(Lifetime, RenewingEmptiesTheOldBindingAndKeepsTheNewOneTillTheEnd)
{
    Button first, second;
    Owner owner;
    Owner* o = &owner;
    owner.life.Bind(first.OnClick, [o] { ++o->clicks; });
    // A copy, because Renew empties only the event itself. The copy still holds the old wrapper,
    // which must refuse to run although the lifetime is alive again.
    auto oldGuard = first.OnClick;
    owner.life.Renew();
    EXPECT_TRUE(owner.life.Alive());
    EXPECT_FALSE(first.OnClick);
    oldGuard();
    EXPECT_EQ(owner.clicks, 0);
    owner.life.Bind(second.OnClick, [o] { ++o->clicks; });
    second.OnClick();
    EXPECT_EQ(owner.clicks, 1);
    // Rebinding the same event: emptied, then filled again.
    owner.life.Renew();
    // The count stood at 1, so 11 means that only the new handler ran. Had the earlier one still
    // been attached as well, the result would be 12.
    owner.life.Bind(second.OnClick, [o] { o->clicks += 10; });
    second.OnClick();
    EXPECT_EQ(owner.clicks, 11);
    owner.life.End();
    EXPECT_FALSE(second.OnClick);
}

TEST(Lifetime, AWatcherOutlivesItsOwnerAndTellsItIsGone)
{
    auto owner = std::make_unique<Owner>();
    // Held apart from the owner, so it can still be asked after the owner has been freed.
    const platform::Lifetime::Watcher watcher = owner->life.Watch();
    EXPECT_TRUE(watcher.Alive());
    owner.reset();
    EXPECT_FALSE(watcher.Alive());
}

TEST(Lifetime, AHandlerMayEndItsOwnLifetimeWhileItRuns)
{
    Button button;
    auto owner = std::make_unique<Owner>();
    bool ranToTheEnd = false;
    owner->life.Bind(button.OnClick, [&owner, &ranToTheEnd] {
        // Destroying the owner empties button.OnClick while this very handler is running. The next
        // line still reads a captured reference, so the running callable has to outlive the
        // event's own copy.
        owner.reset();
        ranToTheEnd = true;
    });
    // The window fires through a copy, as the product's events do.
    auto fire = button.OnClick;
    fire();
    EXPECT_TRUE(ranToTheEnd);
    EXPECT_FALSE(button.OnClick);
}

TEST(Lifetime, AGuardCalledOnAnotherThreadAfterTheEndDoesNotRun)
{
    auto owner = std::make_unique<Owner>();
    std::atomic<int> runs{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> ranAfterEnd{false};
    std::atomic<bool> stop{false};
    // Captures only the counter, not the owner, so a late run would be counted instead of touching
    // freed memory.
    auto guard = owner->life.Guard([&runs] { runs.fetch_add(1); });
    std::thread worker([&, guard] {
        while (!stop.load()) {
            // Read before the guard is called. Read afterwards, it could be true for a call that
            // began before the end, and a permitted run would be reported as an error.
            const bool after = ended.load(std::memory_order_acquire);
            const int before = runs.load();
            guard();
            // Only this thread runs the guard, so a changed counter means that this call ran the
            // lambda.
            if (after && runs.load() != before) ranAfterEnd = true;
        }
    });
    while (runs.load() == 0) std::this_thread::yield();
    // At least one run has been seen by now, so the end meets a worker that is already calling.
    owner->life.End();
    // Stored only after End has returned. With the acquire load in the worker, seeing true there
    // means that the end is complete.
    ended.store(true, std::memory_order_release);
    // One run is allowed on top, for a call that got past its check before the end but had not yet
    // counted. With 500 runs read here, 501 is still accepted.
    const int settled = runs.load() + 1;
    // Let the worker call it many times more after the end.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    stop = true;
    worker.join();
    owner.reset();
    EXPECT_FALSE(ranAfterEnd.load());
    EXPECT_LE(runs.load(), settled);
}

}  // namespace
