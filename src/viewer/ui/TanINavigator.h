/*
 * The setters enable the movement buttons one by one and show position and count, and the events
 * report which movement the user asked for.
 */
#pragma once
// Stack navigation: the navigator window's buttons and position, the
// navigation keys and the mouse wheel.

#include <cstdint>

#include "viewer/ui/UiEvent.h"

class TanINavigator {
public:
    virtual void SetFirstEnabled(bool enabled) = 0;
    virtual void SetPreviousPageEnabled(bool enabled) = 0;
    virtual void SetPreviousEnabled(bool enabled) = 0;
    virtual void SetNextEnabled(bool enabled) = 0;
    virtual void SetNextPageEnabled(bool enabled) = 0;
    virtual void SetLastEnabled(bool enabled) = 0;
    virtual void SetPosition(std::int32_t index) = 0;
    virtual void RefreshPosition() = 0;
    virtual void SetCount(std::int32_t n) = 0;

    UiEvent<> OnFirst;
    UiEvent<> OnPreviousPage;
    // The step travels as a number, whereas the page events carry none, so their receiver must
    // know the page size itself.
    UiEvent<std::int32_t> OnStep;
    UiEvent<> OnNextPage;
    UiEvent<> OnLast;
    UiEvent<std::int32_t> OnGoTo;

protected:
    ~TanINavigator() = default;
};
