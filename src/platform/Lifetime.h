// The life of an object that leaves handlers in objects which may outlive it
// (windows, timers, the main thread's queue). A handler made by Guard runs
// only while the lifetime lasts; an event filled by Bind is also emptied when
// it ends. It ends with its owner (declare it after the members whose events
// it empties), or earlier by End(), first thing in a destructor whose body
// tears down members that could still fire.
//
// Guarded handlers may be copied and called on any thread: the check is
// atomic. The lifetime does not wait for a handler already running; Bind,
// End and the destructor belong to the owner's thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Lifetime {
public:
    Lifetime();
    ~Lifetime();
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Tells whether the lifetime lasts; copies outlive the owner, for code
    // that may see its owner go meanwhile (a nested event loop).
    class Watcher {
    public:
        bool Alive() const { return FAlive->load(std::memory_order_acquire); }

    private:
        friend class Lifetime;
        explicit Watcher(std::shared_ptr<const std::atomic<bool>> alive) : FAlive(std::move(alive)) {}
        std::shared_ptr<const std::atomic<bool>> FAlive;
    };
    Watcher Watch() const { return Watcher(FAlive); }

    // `handler` as a callable of any arguments it accepts, which does nothing
    // once the lifetime has ended.
    template <class F>
    auto Guard(F handler) const
    {
        return [alive = Watch(), handler = std::move(handler)](auto&&... args) -> void {
            if (alive.Alive()) handler(std::forward<decltype(args)>(args)...);
        };
    }

    // Fills `event` (a std::function or an event member assignable from one
    // and from nullptr) with the guarded `handler`, and empties it when the
    // lifetime ends: `event` must outlive this lifetime.
    template <class Event, class F>
    void Bind(Event& event, F handler)
    {
        event = Guard(std::move(handler));
        FUnbinds.push_back([&event] { event = nullptr; });
    }

    // Ends the lifetime now: guarded handlers stop running and bound events
    // are emptied, the last bound first. Ending again does nothing.
    void End();
    // Ends the lifetime and starts a new one: for the events of one binding
    // that is replaced (a window bound to another button, a tool to another
    // canvas). The old handlers stay dead; the old events are emptied.
    void Renew();
    bool Alive() const;

private:
    std::shared_ptr<std::atomic<bool>> FAlive;
    std::vector<std::function<void()>> FUnbinds;
};

}  // namespace platform
