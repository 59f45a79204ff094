#pragma once
// The base of the viewer's floating tool windows: a thin title bar that drags
// the window, Close, and Minimize/Maximize buttons that collapse or expand a
// bottom panel; a binding to the tool-bar button and pop-up item that open
// and close it; and the activation rule that switches the canvases to the
// window's mouse mode.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformMenu.h"
#include "platform/gui/PlatformToolButton.h"

class TfmToolsBasis : public platform::PlatformForm {
public:
    static constexpr std::uint32_t kSilver = 0xC0C0C0;
    static constexpr std::uint32_t kGrey = 0x808080;
    // The title bar of the window being dragged or active.
    static constexpr std::uint32_t kTitleActive = 0x6A240A;
    static constexpr std::int32_t kTitleHeight = 19;

    TfmToolsBasis();
    ~TfmToolsBasis() override;

    void BindButton(platform::PlatformToolButton* button);
    void BindMenuItem(platform::PlatformMenuItem* item);
    platform::PlatformToolButton* GetBoundButton() const { return FBoundButton; }
    platform::PlatformMenuItem* GetBoundMenuItem() const { return FBoundMenuItem; }
    void SetExpanded(bool expanded);
    bool IsExpanded() const { return PanelBottom->IsVisible(); }
    void SetExpandable(bool expandable);
    bool IsExpandable() const { return FExpandable; }

    std::int32_t FActivationMode = -1;
    bool FActivationSuppressed = false;
    std::function<void(std::int32_t mode)> OnMouseMode;

    // The window's handlers (also called by tests on a platform without a
    // window manager).
    virtual void FormShow();
    virtual void FormClose();
    virtual void FormActivate();
    virtual void FormDeactivate();
    virtual void FormKeyPress(std::int32_t character);
    virtual void FormPaint() {}
    void TitleMouseDown(platform::PlatformButton button);
    void TitleMouseMove();
    void TitleMouseUp();
    bool IsDragging() const { return FDragging; }
    // Sizes the window to its panels.
    void Relayout();
    // Whether the window opens with its bottom panel shown.
    virtual bool OpensExpanded() const { return false; }
    // The window's size once it opens and is laid out: with its bottom panel
    // when it is expanded or opens expanded.
    std::int32_t LaidOutWidth() const;
    std::int32_t LaidOutHeight() const;

    std::unique_ptr<platform::PlatformPanel> pnlClose;
    std::unique_ptr<platform::PlatformLabel> lbCaption;
    std::unique_ptr<platform::PlatformToolButton> sbClose;
    std::unique_ptr<platform::PlatformToolButton> sbMinimize;
    std::unique_ptr<platform::PlatformToolButton> sbMaximize;
    std::unique_ptr<platform::PlatformPanel> PanelTop;
    std::unique_ptr<platform::PlatformPanel> PanelBottom;

protected:
    // Title text of the title bar.
    void SetTitle(const std::string& utf8);
    // Moves the window right by the display area's left edge and down by its
    // top edge: a place given from the area's top-left corner.
    void MoveByDisplayArea();
    // Moves the window down so that its title bar does not lie above the top
    // of the screen that holds its middle column.
    void KeepTitleBarOnScreen();
    // Keeps the window centred on the primary screen at its first showing.
    bool FCentreOnFirstShow = true;
    // With FCentreOnFirstShow: centred in the display area instead, kept
    // inside it (else on the monitor that holds its middle) where it fits.
    bool FCentreInDisplayArea = false;

private:
    void BaseSetUp();
    // The width of the panels inside the border, with the bottom panel or not.
    std::int32_t InnerWidth(bool expanded) const;
    bool LaidOutExpanded() const { return IsExpanded() || (FExpandable && OpensExpanded()); }
    void OpenOrClose(const void* sender);
    bool FDragging = false;
    platform::PlatformScreenPoint FDragPoint;
    platform::PlatformToolButton* FBoundButton = nullptr;
    platform::PlatformMenuItem* FBoundMenuItem = nullptr;
    // The bound button's and menu item's click events: binding another lets
    // go of the last; both are emptied when the window goes.
    platform::Lifetime FButtonLife, FMenuItemLife;
    bool FExpandable = true;
    bool FShownOnce = false;
};
