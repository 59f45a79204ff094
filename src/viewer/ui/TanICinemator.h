/*
 * The setters push cine state to the screen and the events bring the user's actions back; firing
 * an event does nothing until a handler is assigned to it.
 */
#pragma once
// The cine row of the navigator window.

#include <cstdint>

#include "viewer/ui/UiEvent.h"

class TanICinemator {
public:
    virtual void SetForward(bool forward) = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual void SetInterval(std::int32_t ms) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetStopped(bool stopped) = 0;

    UiEvent<> OnPlay;
    UiEvent<> OnStop;
    UiEvent<> OnDefaultSpeed;
    UiEvent<bool> OnScanDirection;
    UiEvent<bool> OnLoop;
    UiEvent<std::int32_t> OnInterval;

protected:
    ~TanICinemator() = default;
};
