#pragma once
// The layout chooser: four buttons (one viewport, two side by side, two one
// above the other, two by two) dropping down from the tool bar; it closes
// itself when the mouse leaves it.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformToolButton.h"
#include "ui/viewer/TAutoCloseFrameFrame.h"
#include "viewer/ui/UiEvent.h"

class TfmCanvasViewStatusForm : public platform::PlatformForm {
public:
    explicit TfmCanvasViewStatusForm(std::unique_ptr<platform::PlatformTimer> timer = nullptr);
    ~TfmCanvasViewStatusForm() override;

    void tbViewButtonClick(platform::PlatformToolButton* button);

    std::unique_ptr<platform::PlatformPanel> pnlLocationPackages;
    std::unique_ptr<platform::PlatformToolButton> tbViewSingle;
    std::unique_ptr<platform::PlatformToolButton> tbViewHorizontal;
    std::unique_ptr<platform::PlatformToolButton> tbViewVertical;
    std::unique_ptr<platform::PlatformToolButton> tbViewFour;
    TAutoCloseFrameFrame AutoCloseFrameFrame1;

    UiEvent<std::int32_t> OnLayout;
};
