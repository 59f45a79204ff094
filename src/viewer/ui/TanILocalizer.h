#pragma once
// A localizer contract without behaviour: the localizer has a window of its
// own; nothing calls these operations or fills these events.

#include <cstdint>

#include "viewer/ui/UiEvent.h"

class TanILocalizer {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetPosition(std::int32_t position) = 0;
    virtual void SetCount(std::int32_t count) = 0;
    virtual void SetLinesVisible(bool visible) = 0;
    virtual void SetFirstLine(std::int32_t line) = 0;
    virtual void SetLastLine(std::int32_t line) = 0;
    virtual void SetCurrentLine(std::int32_t line) = 0;
    virtual void SetSeries(std::int32_t series) = 0;
    virtual std::int32_t GetSeries() = 0;
    virtual void Refresh() = 0;

    UiEvent<> OnShow;
    UiEvent<> OnHide;
    UiEvent<std::int32_t> OnPosition;
    UiEvent<std::int32_t> OnSeries;
    UiEvent<bool> OnLines;
    UiEvent<> OnRefresh;
    UiEvent<> OnClose;

protected:
    ~TanILocalizer() = default;
};
