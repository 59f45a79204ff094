#pragma once
// Stack navigation from the navigator window, the keys and the mouse wheel.
// The navigator window's own controls are not part of the bare tool window:
// its operations have nothing to show yet.

#include "viewer/ui/TanINavigator.h"

class TanStackNavigatorManager : public TanINavigator {
public:
    void SetFirstEnabled(bool) override {}
    void SetPreviousPageEnabled(bool) override {}
    void SetPreviousEnabled(bool) override {}
    void SetNextEnabled(bool) override {}
    void SetNextPageEnabled(bool) override {}
    void SetLastEnabled(bool) override {}
    void SetPosition(std::int32_t) override {}
    void RefreshPosition() override {}
    void SetCount(std::int32_t) override {}
    // Navigation codes 1-6 of the navigator window.
    void Navigate(std::int32_t code);
    void Bind();
};
