// A layout picture: a titled thumbnail of the viewer's viewport layout whose
// cells light up under the pointer and report the chosen viewport (1-4) when
// clicked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/PlatformControls.h"

class TabProxyButtonsPanel {
public:
    explicit TabProxyButtonsPanel(platform::PlatformControl* owner);
    ~TabProxyButtonsPanel();
    TabProxyButtonsPanel(const TabProxyButtonsPanel&) = delete;
    TabProxyButtonsPanel& operator=(const TabProxyButtonsPanel&) = delete;

    void SetCaption(const std::string& utf8);
    std::string GetCaption() const { return FTitleLabel->GetText(); }
    void SetTop(std::int32_t v) { FBody->SetTop(v); }
    std::int32_t GetLeft() const { return FBody->Left(); }
    void SetLeft(std::int32_t v) { FBody->SetLeft(v); }
    // Arranges the four cells like the viewer's layout type (0-8) and shows
    // the cells whose digit in `slots` is not 0; "0000" hides the picture.
    void SetLayout(std::int32_t type, const std::string& slots);
    const std::string& GetSlots() const { return FSlots; }

    // The pointer moved to (x, y) of the body: cells strictly containing it turn grey.
    void PointerMoved(std::int32_t x, std::int32_t y);
    // A click on the body: the first visible lit cell is chosen.
    void Clicked();

    platform::PlatformPanel* GetBody() const { return FBody.get(); }
    platform::PlatformLabel* GetTitleLabel() const { return FTitleLabel.get(); }
    platform::PlatformPanel* GetCell(std::int32_t index) const { return FCells[std::size_t(index)].get(); }

    // (title caption, cell tag 1-4)
    std::function<void(const std::string&, std::int32_t)> OnSelect;

private:
    std::unique_ptr<platform::PlatformPanel> FBody;
    std::unique_ptr<platform::PlatformPanel> FTitle;
    std::unique_ptr<platform::PlatformLabel> FTitleLabel;
    std::array<std::unique_ptr<platform::PlatformPanel>, 4> FCells;
    std::string FSlots;
};
