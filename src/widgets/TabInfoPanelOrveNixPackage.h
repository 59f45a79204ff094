#pragma once
// The series information box of a viewport: chosen patient, study and series
// texts in the top right corner. Which lines appear, with which captions, is
// read from "InfoCaption.ini" in the current folder; without that file the
// box never shows.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/TabInfoPanel.h"

class TabSeriesContainerNode;
class TvsLanguages;

class TabInfoPanelOrveNixPackage : public TabInfoPanel {
public:
    static constexpr std::int32_t kItemCount = 17;
    // The item keys of section "InfoCaption", in line order.
    static const std::array<const char*, kItemCount> kItemKeys;
    // The file's font size is kept within these points: beyond them the
    // lines no longer fit a viewport, and their places overflow.
    static constexpr std::int32_t kMinFontSize = 6, kMaxFontSize = 72;

    // `languages` translates the close button's hint (null: the key's text).
    explicit TabInfoPanelOrveNixPackage(platform::PlatformControl* owner, const TvsLanguages* languages = nullptr,
                                        const std::string& folder = std::string());
    ~TabInfoPanelOrveNixPackage() override;

    platform::PlatformLabel* CreateLineLabel(std::int32_t line) override;
    void AddCaption(std::int32_t line, const std::string& text) override;
    void AddValue(std::int32_t line) override;
    void Show() override;

    bool IsVisible() const { return FPanel->IsVisible(); }
    void FillFromSeries(const TabSeriesContainerNode* series);
    void PlaceTopRight();

    bool IsConfigured() const { return FConfigured; }
    bool IsShowRequested() const { return FShowRequested; }
    void SetShowRequested(bool wanted) { FShowRequested = wanted; }
    std::int32_t GetFontSize() const { return FFontSize; }
    const std::string& GetItemCaption(std::int32_t item) const { return FItems[std::size_t(item)]; }
    platform::PlatformSpeedButton* GetCloseButton() const { return FCloseButton.get(); }

private:
    std::int32_t FFontSize = 12;
    std::array<std::string, kItemCount> FItems;
    std::unique_ptr<platform::PlatformSpeedButton> FCloseButton;
    bool FShowRequested = false;
    bool FConfigured = false;
};
