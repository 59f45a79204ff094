#pragma once
// Stack navigation from the navigator window, the keys and the mouse wheel.

#include "viewer/ui/TanINavigator.h"

class TanStackNavigatorManager : public TanINavigator {
public:
    void SetFirstEnabled(bool enabled) override;
    void SetPreviousPageEnabled(bool enabled) override;
    void SetPreviousEnabled(bool enabled) override;
    void SetNextEnabled(bool enabled) override;
    void SetNextPageEnabled(bool enabled) override;
    void SetLastEnabled(bool enabled) override;
    void SetPosition(std::int32_t index) override;
    void RefreshPosition() override;
    void SetCount(std::int32_t n) override;
    // Navigation codes 1-6 of the navigator window.
    void Navigate(std::int32_t code);
    void Bind();
};
