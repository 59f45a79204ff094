// The filter window on plain controls: a frameless window above the others
// with a navy caption bar that drags it (teal while dragging), the filter
// frame with fixed captions, and painted Apply and Clear buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformToolButton.h"
#include "ui/patientlist/TdpProxyButtonPress.h"
#include "ui/query/TabCaptionDrag.h"
#include "ui/query/filters/TabFilterFrame.h"

class TFiltersForm : public platform::PlatformForm {
public:
    TFiltersForm();
    ~TFiltersForm() override;

    TabFilterFrame* FGetFilterFrame() const { return FFrame.get(); }
    void FbtApplyClick();
    void FbtClearClick() { FFrame->Clear(); }
    void FOnKeyPressFIlterFrame(std::int32_t character);
    void FSetInterfaceEnable(bool enabled);
    bool FGetInterfaceEnable() const { return FInterfaceEnabled; }
    void pnlCloseMouseDown(platform::PlatformButton button) { FDrag->Down(button); }
    void pnlCloseMouseMove() { FDrag->Move(); }
    void pnlCloseMouseUp() { FDrag->Up(); }
    bool IsDragging() const { return FDrag->IsDragging(); }

    std::unique_ptr<platform::PlatformPanel> Image1;
    std::unique_ptr<platform::PlatformPanel> pnlClose;
    std::unique_ptr<platform::PlatformToolButton> sbClose;
    std::unique_ptr<TdpProxyButtonPress> FApply;
    std::unique_ptr<TdpProxyButtonPress> FClear;
    std::function<void(TabFiltersContainer&)> OnApplyFilters;

private:
    std::unique_ptr<TabFilterFrame> FFrame;
    std::unique_ptr<TabCaptionDrag> FDrag;
    bool FInterfaceEnabled = true;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
