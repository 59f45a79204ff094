// The scrollable tree of a series list: the rows on a client panel and an
// upright scroll bar counted in rows. The wheel scrolls one row for every
// eleventh notch in one direction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"
#include "ui/patientlist/TabProxyContainerContains.h"

class TabContainsFrame {
public:
    explicit TabContainsFrame(platform::PlatformControl* owner);
    ~TabContainsFrame();
    TabContainsFrame(const TabContainsFrame&) = delete;
    TabContainsFrame& operator=(const TabContainsFrame&) = delete;

    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    void FillContainer(TabPatientList* list);
    void FSetPositionFScrollBar_0();
    void FOnChangeVisiblePotential();
    void FScrollBarChange(std::int32_t position);
    // One wheel notification (delta > 0 turns up).
    void FrameMouseWheel(std::int32_t delta);
    bool GetSelectedSeries(std::vector<TabSeriesContainerNode*>& series) const;
    void SelectedAll();
    void SelectedSeries(TabSeriesContainerNode* node, bool flag);
    void UnSelectedContainerContains();
    void Collapse();
    void SetEnabled(bool enabled);

    platform::PlatformPanel* GetFrame() const { return FFrame.get(); }
    platform::PlatformScrollBar* GetScrollBar() const { return FScrollBar.get(); }
    TabProxyContainerContains& GetContainer() { return *FContainer; }

    std::function<void(TabSeriesContainerNode*)> OnChangeSelected;

private:
    void FOnChangeStatusSelectedSeries(TabSeriesContainerNode* node, bool flag);
    void BindSelection(bool bound);
    void WheelTurned(std::int32_t dy);

    std::unique_ptr<platform::PlatformPanel> FFrame;
    std::unique_ptr<platform::PlatformPanel> FPanel;
    std::unique_ptr<platform::PlatformScrollBar> FScrollBar;
    std::int32_t FWheelDown = 0;
    std::int32_t FWheelUp = 0;
    // Eighths of a degree turned since the last whole notch.
    std::int32_t FWheelRest = 0;
    std::unique_ptr<TabProxyContainerContains> FContainer;
};
