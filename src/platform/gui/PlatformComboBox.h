// An editable combo box whose list is kept sorted; the text may be any typed
// text, not only an item. Setters fire nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformComboBox : public PlatformControl {
public:
    explicit PlatformComboBox(PlatformControl* parent);
    void SetItems(const std::vector<std::string>& utf8);
    std::vector<std::string> GetItems() const;
    void SetText(const std::string& utf8);
    std::string GetText() const;
};

}  // namespace platform
