/*
 * Builds a window/level pop-up menu from a table of presets and turns clicks on it into events.
 * LoadPresets sorts the records into one package per modality, whose submenu stays out of the menu
 * until it is needed. ShowPresets then rebuilds the top level for an image and attaches the
 * submenu of its modality, so loading has to come first for one to appear. An item's action
 * travels as text in its hint, which ItemClick parses to raise OnApply, OnPreset or OnReset.
 */
#include "ui/tools/TabPopupMenuPresetWL.h"

#include <charconv>

#include "platform/IniFile.h"
#include "platform/UserSettings.h"
#include "sources/localdb/TabIniDataSet.h"
#include "ui/viewer/UiTexts.h"
#include "viewer/TnaViewerLog.h"

namespace {

std::string Hint(std::int32_t first, std::int32_t second) { return std::to_string(first) + "," + std::to_string(second); }

// A whole decimal integer of 32 bits (an optional minus sign, digits only).
bool ParseInt(std::string_view text, std::int32_t& out)
{
    if (text.empty()) return false;
    // Parsing stops at the first character that does not fit: "40.5" yields 40 with `end` at the
    // point, so the end test refuses it. A leading blank, a plus sign or an overflow fails through
    // `ec`.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

TabItemsPackage::TabItemsPackage(TabPopupMenuPresetWL& menu, std::string modality)
    : FModality(std::move(modality)), FMenu(menu)
{
    // Made at the top level, then kept out of it until a modality shows it.
    FSubmenu = menu.AddItem(menu.NextName());
    FSubmenu->SetCaption(FModality);
    // FSubmenu keeps pointing at the item whoever owns it; a filled FDetached is what marks it as
    // out of the menu.
    FDetached = menu.Detach(FSubmenu);
}

TabItemsPackage::~TabItemsPackage()
{
    if (FDetached) return;  // freed with the member
    FMenu.Detach(FSubmenu);  // the returned holder frees it
}

void TabItemsPackage::AddItem(const std::string& caption, std::int32_t window, std::int32_t level)
{
    FMenu.NewItem(FSubmenu, caption, Hint(window, level));
}

TabPopupMenuPresetWL::TabPopupMenuPresetWL(const std::string& folder)
{
    if (folder.empty()) {
        FPath = platform::FindSettingsFile("PresetWL.ini");
    } else {
        std::string dir = folder;
        if (dir.back() != '/') dir += '/';
        FPath = dir + "PresetWL.ini";
    }
    OnApply.Clear();
    OnPreset.Clear();
    OnReset.Clear();
}

TabPopupMenuPresetWL::~TabPopupMenuPresetWL()
{
    FCurrent = nullptr;
    // The packages go before the items: a package whose submenu is attached detaches it through
    // this menu, and after Clear its pointer would refer to a freed item.
    FPackages.clear();
    Clear();
}

platform::PlatformMenuItem* TabPopupMenuPresetWL::NewItem(platform::PlatformMenuItem* submenu,
                                                          const std::string& caption, const std::string& hint)
{
    const std::string name = NextName();
    platform::PlatformMenuItem* item = submenu ? submenu->AddItem(name) : AddItem(name);
    item->SetCaption(caption);
    item->SetHint(hint);
    // The hint is captured by value, because the reference passed in may end long before the
    // click.
    item->OnClick = [this, hint] { ItemClick(hint); };
    return item;
}

std::string TabPopupMenuPresetWL::LoadPresets()
{
    TabIniDataSet table;
    table.SetMaxSize(platform::IniFile::kMaxFileSize);
    if (!table.Open(FPath) || table.GetColumns().empty()) return ui::Tr("Not_Open_Data_Base") + " " + FPath;
    if (table.GetRecordCount() == 0) return ui::Tr("Data_Base") + " " + FPath + " " + ui::Tr("is_empty");
    std::int32_t taken = 0;
    for (int i = 0; i < table.GetRecordCount(); ++i) {
        // Only records that gave an item are counted, so those left out do not use up the limit.
        if (taken == kMaxPresets) {
            ViewerLog("\"" + FPath + "\" holds more than " + std::to_string(kMaxPresets) +
                      " presets: the menu takes the first " + std::to_string(kMaxPresets));
            break;
        }
        table.SetCursor(i);
        const std::string modality = table.GetValue("s_modality");
        const std::string caption = table.GetValue("s_caption");
        std::int32_t window = 0;
        std::int32_t level = 0;
        // A record without a whole window and level is left out.
        if (!ParseInt(table.GetValue("s_window"), window) || !ParseInt(table.GetValue("s_level"), level)) continue;
        TabItemsPackage* package = FindPackage(modality);
        if (!package) {
            // Held by pointer, so a package keeps its address when the vector grows and FCurrent
            // stays valid.
            FPackages.push_back(std::make_unique<TabItemsPackage>(*this, modality));
            package = FPackages.back().get();
        }
        package->AddItem(caption, window, level);
        ++taken;
    }
    return std::string();
}

TabItemsPackage* TabPopupMenuPresetWL::FindPackage(const std::string& modality) const
{
    for (const auto& p : FPackages)
        if (p->FModality == modality) return p.get();
    return nullptr;
}

void TabPopupMenuPresetWL::ShowPresets(const std::string& modality, std::int32_t count)
{
    // 1. The current submenu leaves the top level, so that clearing keeps it.
    if (FCurrent) {
        // Going from "CT" to "MR", the CT submenu returns to its own package here and can be shown
        // again later. An unknown modality leaves FCurrent null, and no submenu is attached.
        if (!FCurrent->FDetached) FCurrent->FDetached = Detach(FCurrent->FSubmenu);
        if (FCurrent->FModality != modality) FCurrent = FindPackage(modality);
    } else {
        FCurrent = FindPackage(modality);
    }
    // 2. The top level is freed.
    Clear();
    // 3. Reset, or the image's own presets.
    if (count == 0) AddResetItem();
    else if (count > 0) AddImagePresetItems(count);
    // 4. The modality's submenu last.
    if (FCurrent && FCurrent->FDetached) Attach(std::move(FCurrent->FDetached));
}

void TabPopupMenuPresetWL::AddResetItem() { NewItem(nullptr, ui::Tr("Reset"), Hint(kAbsent, kAbsent)); }

void TabPopupMenuPresetWL::AddImagePresetItems(std::int32_t count)
{
    const std::string preset = ui::Tr("Preset");
    // The hint counts from 0 and the caption from 1: of three presets, the first has caption
    // number 1 and hint "0,-100000". A single preset gets no number.
    for (std::int32_t i = 0; i < count; ++i)
        NewItem(nullptr, count == 1 ? preset : preset + std::to_string(i + 1), Hint(i, kAbsent));
}

void TabPopupMenuPresetWL::ItemClick(const std::string& hint)
{
    const std::size_t comma = hint.find(',');
    if (comma == std::string::npos) return;
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (!ParseInt(std::string_view(hint).substr(0, comma), first) ||
        !ParseInt(std::string_view(hint).substr(comma + 1, 20), second))
        return;
    // An absent second number means the first is a preset index, or Reset when it is absent too;
    // "400,40" goes on to OnApply as window 400 and level 40.
    if (second == kAbsent) {
        if (first == kAbsent) OnReset();
        else if (first >= kAbsent + 1) OnPreset(first);
        return;
    }
    OnApply(first, second);
}
