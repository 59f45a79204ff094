#pragma once
// A panel of lines in the tooltip colour, each line a caption on the left and
// a value on the right, sized to its texts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"
#include "widgets/TiaPanelCloser.h"

class TabInfoPanel {
public:
    // The tooltip background (0x00BBGGRR).
    static constexpr std::uint32_t kInfoBackground = 0xE1FFFF;

    explicit TabInfoPanel(platform::PlatformControl* owner);
    virtual ~TabInfoPanel();
    TabInfoPanel(const TabInfoPanel&) = delete;
    TabInfoPanel& operator=(const TabInfoPanel&) = delete;

    virtual platform::PlatformLabel* CreateLineLabel(std::int32_t line);
    virtual void AddCaption(std::int32_t line, const std::string& text);
    virtual void AddValue(std::int32_t line);
    virtual void Show();

    // Sizes the panel to its labels.
    void Layout();
    // Every value label takes the font character set of the term; the font
    // itself does not change.
    void SetCharset(const std::string& term);
    // Stops the closer, then hides the panel.
    void Hide();
    // Opens the panel after the open delay when the pointer still rests on
    // the anchor, and closes it once the pointer has left both.
    void PlaceNear(platform::PlatformControl* anchor);
    void MoveTo(std::int32_t top, std::int32_t left);
    void KeepInsideOwner();
    std::int32_t GetHeight() const { return FPanel->Height(); }
    platform::PlatformControl* GetParent() const { return FOwner; }
    platform::PlatformPanel* GetPanel() const { return FPanel.get(); }
    const std::vector<std::unique_ptr<platform::PlatformLabel>>& GetCaptions() const { return FCaptions; }
    const std::vector<std::unique_ptr<platform::PlatformLabel>>& GetValues() const { return FValues; }
    const std::vector<std::int32_t>& GetValueCharsets() const { return FValueCharsets; }
    TiaPanelCloser& GetCloser() { return *FCloser; }

protected:
    platform::PlatformControl* FOwner;
    std::unique_ptr<platform::PlatformPanel> FPanel;
    std::unique_ptr<TiaPanelCloser> FCloser;
    std::vector<std::unique_ptr<platform::PlatformLabel>> FCaptions;
    std::vector<std::unique_ptr<platform::PlatformLabel>> FValues;
    std::vector<std::int32_t> FValueCharsets;
    std::int32_t FMargin = 10;
    std::int32_t FGap = 20;
};
