#pragma once
// An event member of a user-interface contract: empty until the viewer core
// fills it; firing an empty member does nothing.

#include <functional>
#include <utility>

template <class... Args>
class UiEvent {
public:
    UiEvent() = default;
    UiEvent& operator=(std::function<void(Args...)> handler)
    {
        FHandler = std::move(handler);
        return *this;
    }
    void Clear() { FHandler = nullptr; }
    bool IsFilled() const { return static_cast<bool>(FHandler); }
    explicit operator bool() const { return IsFilled(); }
    // Calls the handler when filled; a copy is called, so the handler may
    // refill or empty the member while it runs.
    void operator()(Args... args) const
    {
        if (!FHandler) return;
        auto handler = FHandler;
        handler(args...);
    }

private:
    std::function<void(Args...)> FHandler;
};
