#pragma once
// The tool events a canvas raises from its mouse drags, which its canvas
// manager raises again to the viewer.

#include <cstdint>
#include <functional>

struct TnaToolEvents {
    std::function<void(std::int32_t dx, std::int32_t dy)> OnPan;
    std::function<void(std::int32_t dy, std::int32_t dx)> OnWindowLevelDrag;
    std::function<void(float delta)> OnZoomDrag;
    std::function<void(std::int32_t x, std::int32_t y)> OnMeasureDown;
    std::function<void(std::int32_t dx, std::int32_t dy)> OnMeasureMove;
    std::function<void()> OnMeasureUp;
    std::function<void(std::int32_t x, std::int32_t y)> OnMagnifierDown;
    std::function<void(std::int32_t x, std::int32_t y)> OnMagnifierMove;
    std::function<void()> OnMagnifierUp;
    std::function<void(std::int32_t steps)> OnStackStep;

    // Makes each of these events raise the same event of `to`, as `to` holds
    // it at the time (none set there: nothing happens).
    void RaiseAgainIn(const TnaToolEvents* to)
    {
        OnPan = Again(to, &TnaToolEvents::OnPan);
        OnWindowLevelDrag = Again(to, &TnaToolEvents::OnWindowLevelDrag);
        OnZoomDrag = Again(to, &TnaToolEvents::OnZoomDrag);
        OnMeasureDown = Again(to, &TnaToolEvents::OnMeasureDown);
        OnMeasureMove = Again(to, &TnaToolEvents::OnMeasureMove);
        OnMeasureUp = Again(to, &TnaToolEvents::OnMeasureUp);
        OnMagnifierDown = Again(to, &TnaToolEvents::OnMagnifierDown);
        OnMagnifierMove = Again(to, &TnaToolEvents::OnMagnifierMove);
        OnMagnifierUp = Again(to, &TnaToolEvents::OnMagnifierUp);
        OnStackStep = Again(to, &TnaToolEvents::OnStackStep);
    }

private:
    template <class... A>
    static std::function<void(A...)> Again(const TnaToolEvents* to, std::function<void(A...)> TnaToolEvents::*event)
    {
        return [to, event](A... a) {
            if (to->*event) (to->*event)(a...);
        };
    }
};
