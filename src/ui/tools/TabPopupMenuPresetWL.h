#pragma once
// The preset menu of the window/level window: the image's own presets (or
// Reset) at the top level, then the submenu of the image's modality built
// from "PresetWL.ini". Every item carries its action in its hint as two
// integers joined by a comma; -100000 stands for an absent value.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformMenu.h"
#include "viewer/ui/UiEvent.h"

class TabPopupMenuPresetWL;

// The presets of one modality: a submenu owned by the pop-up menu.
class TabItemsPackage {
public:
    TabItemsPackage(TabPopupMenuPresetWL& menu, std::string modality);
    ~TabItemsPackage();
    const std::string& GetModality() const { return FModality; }
    void AddItem(const std::string& caption, std::int32_t window, std::int32_t level);
    platform::PlatformMenuItem* GetSubmenu() const { return FSubmenu; }

private:
    friend class TabPopupMenuPresetWL;
    std::string FModality;
    TabPopupMenuPresetWL& FMenu;
    platform::PlatformMenuItem* FSubmenu;             // in the menu, or held by FDetached
    std::unique_ptr<platform::PlatformMenuItem> FDetached;  // while out of the menu
};

class TabPopupMenuPresetWL : public platform::PlatformMenu {
public:
    static constexpr std::int32_t kAbsent = -100000;
    // The menu takes at most this many presets of the file, in file order;
    // the file itself is read under the settings files' size limit.
    static constexpr std::int32_t kMaxPresets = 256;

    // `folder`: where "PresetWL.ini" is read (empty: the current folder's
    // file, else the user's configuration folder's).
    explicit TabPopupMenuPresetWL(const std::string& folder = std::string());
    ~TabPopupMenuPresetWL();

    // Reads the preset file; an error text, empty on success.
    std::string LoadPresets();
    void ShowPresets(const std::string& modality, std::int32_t count);
    TabItemsPackage* FindPackage(const std::string& modality) const;
    void AddResetItem();
    void AddImagePresetItems(std::int32_t count);
    // The click of any item: decodes the hint.
    void ItemClick(const std::string& hint);

    const std::vector<std::unique_ptr<TabItemsPackage>>& Packages() const { return FPackages; }
    TabItemsPackage* CurrentPackage() const { return FCurrent; }
    const std::string& GetPath() const { return FPath; }

    UiEvent<std::int32_t, std::int32_t> OnApply;
    UiEvent<std::int32_t> OnPreset;
    UiEvent<> OnReset;

    // A new item of the top level or of a submenu, named "menuitem" and a
    // number, whose click decodes `hint`.
    platform::PlatformMenuItem* NewItem(platform::PlatformMenuItem* submenu, const std::string& caption,
                                        const std::string& hint);
    // "menuitem" and a number no other item of the menu has.
    std::string NextName() { return "menuitem" + std::to_string(FNextNumber++); }

private:
    std::vector<std::unique_ptr<TabItemsPackage>> FPackages;
    TabItemsPackage* FCurrent = nullptr;
    std::string FPath;
    std::int32_t FNextNumber = 1;
};
