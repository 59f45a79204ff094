// Radio choices. Radio buttons of the same parent exclude one another; a
// radio group is a captioned box of items of which one is chosen. Setting
// the choice from the program fires nothing; the user's choice fires
// OnClick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformRadioButton : public PlatformControl {
public:
    explicit PlatformRadioButton(PlatformControl* parent);
    ~PlatformRadioButton() override;
    void SetCaption(const std::string& utf8);
    std::string GetCaption() const;
    void SetChecked(bool checked);
    bool IsChecked() const;
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // The user's choice of the button.
    void Click();
    // A released key: 13 Enter, 27 Escape, other keys by their code.
    std::function<void(std::int32_t key)> OnKeyUp;
};

class PlatformRadioGroup : public PlatformControl {
public:
    explicit PlatformRadioGroup(PlatformControl* parent);
    ~PlatformRadioGroup() override;
    void SetCaption(const std::string& utf8);
    std::string GetCaption() const;
    void SetItems(const std::vector<std::string>& utf8);
    std::vector<std::string> GetItems() const;
    // -1 chooses none; an index outside the items changes nothing.
    void SetItemIndex(std::int32_t index);
    std::int32_t GetItemIndex() const;
    // The user's choice of an item.
    void ClickItem(std::int32_t index);

private:
    struct Group;
    Group* FGroup = nullptr;  // owned by the widget
};

}  // namespace platform
