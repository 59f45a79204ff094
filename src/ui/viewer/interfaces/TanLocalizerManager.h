/*
 * Fills the localizer interface with empty methods, so callers can use it like the other managers
 * while nothing is shown or stored.
 */
#pragma once
// A localizer interface without behaviour.

#include "viewer/ui/TanILocalizer.h"

class TanLocalizerManager : public TanILocalizer {
public:
    void SetVisible(bool) override {}
    void SetEnabled(bool) override {}
    void SetPosition(std::int32_t) override {}
    void SetCount(std::int32_t) override {}
    void SetLinesVisible(bool) override {}
    void SetFirstLine(std::int32_t) override {}
    void SetLastLine(std::int32_t) override {}
    void SetCurrentLine(std::int32_t) override {}
    void SetSeries(std::int32_t) override {}
    // Gives 0 whatever was passed to SetSeries, as no value is kept.
    std::int32_t GetSeries() override { return 0; }
    void Refresh() override {}
    void Bind() {}
};
