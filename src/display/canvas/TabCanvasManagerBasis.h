#pragma once
// One viewport: a black main panel with a title bar (three title texts, a
// close button and, when the series information box is configured, an info
// button) above a grid of canvases.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/canvas/TabCanvasProcess.h"
#include "platform/gui/PlatformControls.h"

class TabInfoPanelOrveNixPackage;
class TabSeriesContainerNode;
class TvsLanguages;

class TabCanvasManagerBasis {
public:
    static constexpr std::uint32_t kActiveColour = 0x90D2F8;
    static constexpr std::uint32_t kSilver = 0xC0C0C0;
    static constexpr std::uint32_t kGrey = 0x808080;

    // `folder` is where "InfoCaption.ini" is looked for (the current folder
    // when empty).
    explicit TabCanvasManagerBasis(platform::PlatformControl* owner, const std::string& folder = std::string());
    virtual ~TabCanvasManagerBasis();
    TabCanvasManagerBasis(const TabCanvasManagerBasis&) = delete;
    TabCanvasManagerBasis& operator=(const TabCanvasManagerBasis&) = delete;

    virtual void SetWidth(std::int32_t w);
    virtual void SetHeight(std::int32_t h);
    virtual void AfterCanvasClick() {}
    void SetTop(std::int32_t top) { FPanel->SetTop(top); }
    void SetLeft(std::int32_t left) { FPanel->SetLeft(left); }
    void SetVisible(bool visible) { FPanel->SetVisible(visible); }
    void SetActive(bool active);
    bool IsActive() const { return FActive; }
    void SetFontCharset(const std::string& term);
    std::int32_t GetFontCharset() const { return FFontCharset; }
    void SetGrid(std::int32_t rows, std::int32_t columns, std::int32_t shown);
    void ShowCanvases(std::int32_t n);
    TabCanvasBasis* GetCanvas(std::int32_t i) const { return FCanvases[std::size_t(i)].get(); }
    std::int32_t GetCanvasCount() const { return std::int32_t(FCanvases.size()); }
    // The texts as stored (decoded by the character-set term of
    // SetFontCharset, in either order).
    void SetTitle(const std::string& text1, const std::string& text2, const std::string& text3);
    void FillInfoPanel(const TabSeriesContainerNode* series);
    // The info button's action.
    void ToggleInfoPanel();

    platform::PlatformPanel* GetPanel() const { return FPanel.get(); }
    platform::PlatformPanel* GetTitleBar() const { return FTitleBar.get(); }
    platform::PlatformLabel* GetTitle(int i) const { return i == 1 ? FTitle1.get() : i == 2 ? FTitle2.get() : FTitle3.get(); }
    platform::PlatformPanel* GetSeparator(int i) const { return i == 1 ? FSeparator1.get() : FSeparator2.get(); }
    platform::PlatformSpeedButton* GetCloseButton() const { return FCloseButton.get(); }
    platform::PlatformSpeedButton* GetInfoButton() const { return FInfoButton.get(); }
    TabInfoPanelOrveNixPackage* GetInfoPanel() const { return FInfoPanel.get(); }
    std::int32_t GetSlot() const { return FSlot; }

    // The language table that translates the buttons' hints and the MPR
    // captions (null: each key's own text).
    static void SetLanguages(const TvsLanguages* languages);
    static std::string Translate(const std::string& key);

    std::function<void()> OnActivated;
    std::function<void(std::int32_t index)> OnCanvasClick;
    std::function<void(std::int32_t slot)> OnClose;

protected:
    void LayoutCanvases();
    void LayoutTitle();
    // The titles decoded by the character-set term.
    void ShowTitles();
    void CanvasActivated(std::int32_t index);

    std::unique_ptr<platform::PlatformPanel> FPanel;
    std::unique_ptr<platform::PlatformPanel> FTitleBar;
    std::unique_ptr<platform::PlatformPanel> FSeparator1;
    std::unique_ptr<platform::PlatformPanel> FSeparator2;
    std::unique_ptr<platform::PlatformLabel> FTitle1;
    std::unique_ptr<platform::PlatformLabel> FTitle2;
    std::unique_ptr<platform::PlatformLabel> FTitle3;
    std::unique_ptr<platform::PlatformSpeedButton> FCloseButton;
    std::unique_ptr<platform::PlatformSpeedButton> FInfoButton;
    std::unique_ptr<TabInfoPanelOrveNixPackage> FInfoPanel;
    bool FActive = false;
    std::int32_t FGridRows = 1;
    std::int32_t FGridColumns = 1;
    std::int32_t FSlot = 0;
    std::vector<std::unique_ptr<TabCanvasProcess>> FCanvases;
    std::int32_t FBottomReserve = 0;
    std::int32_t FFontCharset = 1;
    std::string FCharsetTerm;
    std::array<std::string, 3> FRawTitles;
};
