// A pop-up menu built of items with ticks, enabled states, shortcut texts
// and submenus. Items never tick themselves: a click leaves the tick as the
// program set it and fires OnClick. Shortcut texts are shown only; they bind
// no key. The menu is a PlatformPopupMenu, so controls can carry it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"

class QAction;
class QMenu;

namespace platform {

class PlatformMenuItem {
public:
    PlatformMenuItem(const PlatformMenuItem&) = delete;
    PlatformMenuItem& operator=(const PlatformMenuItem&) = delete;
    ~PlatformMenuItem();

    const std::string& GetName() const { return FName; }
    void SetCaption(const std::string& utf8);
    const std::string& GetCaption() const { return FCaption; }
    void SetShortcutText(const std::string& text);
    const std::string& GetShortcutText() const { return FShortcut; }
    void SetHint(const std::string& utf8);
    void SetChecked(bool checked);
    bool IsChecked() const { return FChecked; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return FEnabled; }
    // The user's choice of the item (nothing when disabled or a submenu).
    void Click();

    // Submenu items; the first AddItem makes the item a submenu.
    PlatformMenuItem* AddItem(const std::string& name);
    void AddSeparator();
    const std::vector<std::unique_ptr<PlatformMenuItem>>& Items() const { return FItems; }
    PlatformMenuItem* Find(const std::string& name);

    std::function<void()> OnClick;

private:
    friend class PlatformMenu;
    PlatformMenuItem(std::string name, QMenu* menu);
    void Refresh();

    std::string FName;
    std::string FCaption;
    std::string FShortcut;
    bool FChecked = false;
    bool FEnabled = true;
    QMenu* FOwnerMenu;
    QAction* FAction = nullptr;
    QMenu* FSubmenu = nullptr;
    std::vector<std::unique_ptr<PlatformMenuItem>> FItems;
};

class PlatformMenu {
public:
    PlatformMenu();
    ~PlatformMenu();
    PlatformMenu(const PlatformMenu&) = delete;
    PlatformMenu& operator=(const PlatformMenu&) = delete;

    PlatformMenuItem* AddItem(const std::string& name);
    void AddSeparator();
    // The item of that name at any depth (null when there is none).
    PlatformMenuItem* Find(const std::string& name);
    const std::vector<std::unique_ptr<PlatformMenuItem>>& Items() const { return FRoot->Items(); }
    // Frees every top-level item (and their submenus).
    void Clear();
    // Takes a top-level item out of the menu without freeing it (null when
    // the item is not one of the top level); Attach appends it again.
    std::unique_ptr<PlatformMenuItem> Detach(PlatformMenuItem* item);
    void Attach(std::unique_ptr<PlatformMenuItem> item);

    // Opens the menu at a screen point without waiting.
    void Popup(std::int32_t x, std::int32_t y);
    bool IsOpen() const;
    void CloseMenu();
    // The menu as controls carry it.
    PlatformPopupMenu* Popup() { return &FPopup; }

private:
    PlatformPopupMenu FPopup;
    std::unique_ptr<PlatformMenuItem> FRoot;
};

}  // namespace platform
