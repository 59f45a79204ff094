#pragma once
// The base of the localizer window: a frameless stay-on-top window with a
// title bar that drags it, Close, and Minimize/Maximize buttons that only
// swap which of the two is shown. The title bar is coloured while the window
// is active and grey while it is not.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformToolButton.h"

class TfmToolsBasisLocalizer : public platform::PlatformForm {
public:
    static constexpr std::uint32_t kTitleActive = 0x6A240A;
    static constexpr std::uint32_t kGrey = 0x808080;
    static constexpr std::int32_t kTitleHeight = 22;

    TfmToolsBasisLocalizer();
    ~TfmToolsBasisLocalizer() override;

    // Handlers (tests on a platform without a window manager call them).
    void pnlCloseMouseDown(platform::PlatformButton button);
    void pnlCloseMouseMove();
    void pnlCloseMouseUp();
    void sbCloseClick();
    void sbUpClick();
    void FormActivate();
    void FormDeactivate();
    virtual void sbMaximizeClick();
    virtual void sbMinimizeClick();
    bool IsDragging() const { return FDragging; }

    std::unique_ptr<platform::PlatformPanel> Panel1;
    std::unique_ptr<platform::PlatformPanel> pnlClose;
    std::unique_ptr<platform::PlatformLabel> lbCaption;
    std::unique_ptr<platform::PlatformToolButton> sbClose;
    std::unique_ptr<platform::PlatformToolButton> sbUp;
    std::unique_ptr<platform::PlatformToolButton> sbMinimize;
    std::unique_ptr<platform::PlatformToolButton> sbMaximize;

    std::int32_t FIdentifier = -1;
    std::function<void(std::int32_t identifier)> OnActivated;
    std::function<void(TfmToolsBasisLocalizer* window)> OnUp;
    std::function<void(TfmToolsBasisLocalizer* window)> OnClosePressed;

protected:
    void SetTitle(const std::string& utf8);

private:
    bool FDragging = false;
    platform::PlatformScreenPoint FDragPoint;
};
