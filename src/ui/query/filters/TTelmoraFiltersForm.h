// The floating "Filter Settings" window of a patient list: hosts the filter
// frame; Apply (or Enter in any entry) hands the filled filter to the bound
// event, Clear resets the frame. Its colours follow the screen's depth and
// stay through activation and dragging.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Lifetime.h"

#include "ui/query/filters/TabTelmoraFilterFrame.h"
#include "ui/viewer/TfmToolsBasis.h"

class TTelmoraFiltersForm : public TfmToolsBasis {
public:
    TTelmoraFiltersForm();
    ~TTelmoraFiltersForm() override;

    TabTelmoraFilterFrame* GetFilterFrame() const { return FFrame.get(); }
    void Apply();
    void ClearFilters() { FFrame->Clear(); }

    void FormActivate() override;
    void FormDeactivate() override;

    std::unique_ptr<platform::PlatformPanel> Shape1;
    std::uint32_t FCaptionBarColour = 0;
    std::uint32_t FCaptionTextColour = 0;
    std::uint32_t FHeaderColour = 0;
    std::function<void(TabFiltersContainer&)> OnApplyFilters;

private:
    void ApplyColours();
    std::unique_ptr<TabTelmoraFilterFrame> FFrame;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
