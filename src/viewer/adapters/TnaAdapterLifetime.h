#pragma once
// The handlers an adapter puts into a window's events outlive it when its
// viewport closes while another viewport holds the windows: each handler
// asks this token first and does nothing once its adapter is gone.

#include <functional>
#include <memory>
#include <utility>

#include "viewer/ui/UiEvent.h"

class TnaAdapterLifetime {
public:
    TnaAdapterLifetime() = default;
    TnaAdapterLifetime(const TnaAdapterLifetime&) = delete;
    TnaAdapterLifetime& operator=(const TnaAdapterLifetime&) = delete;

    // Fills `event` with `handler`, which runs only while this token lives.
    template <class... A, class F>
    void Bind(UiEvent<A...>& event, F handler) const
    {
        event = Guard<A...>(std::move(handler));
    }
    // `handler`, run only while this token lives.
    template <class... A, class F>
    std::function<void(A...)> Guard(F handler) const
    {
        return [alive = std::weak_ptr<const char>(FAlive), handler = std::move(handler)](A... args) {
            if (alive.lock()) handler(args...);
        };
    }

private:
    std::shared_ptr<const char> FAlive = std::make_shared<const char>('\0');
};
