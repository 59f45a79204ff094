// Combo boxes: a drop-down list whose text is its chosen entry, or an
// editable box whose text may be typed and whose entries may be kept sorted.
// Setting entries, the choice or the text from the program fires nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformComboBox : public PlatformControl {
public:
    enum class Kind { DropDownList, Editable };
    PlatformComboBox(PlatformControl* parent, Kind kind, bool sorted = false);
    // An editable box whose entries are kept sorted.
    explicit PlatformComboBox(PlatformControl* parent) : PlatformComboBox(parent, Kind::Editable, true) {}
    ~PlatformComboBox() override;

    Kind GetKind() const { return FKind; }
    bool IsSorted() const { return FSorted; }
    void Clear();
    // Adds an entry (at its sorted place when sorted); its index.
    std::int32_t AddItem(const std::string& utf8);
    void SetItems(const std::vector<std::string>& utf8);
    std::vector<std::string> GetItems() const;
    std::int32_t GetCount() const;
    // The index of the entry equal to the text; -1 for none.
    std::int32_t IndexOf(const std::string& utf8) const;
    // -1 chooses nothing (an editable box's text is then empty).
    void SetItemIndex(std::int32_t index);
    std::int32_t GetItemIndex() const;
    // The chosen entry's text (list), or the text as typed (editable).
    std::string GetText() const;
    // Editable boxes only.
    void SetText(const std::string& utf8);
    void SetFocus();

    // Fired when the user chooses an entry or edits the text.
    std::function<void()> OnChange;
    // Every typed character first (13 Enter, 27 Escape, 8 Backspace); 0 drops it.
    std::function<void(std::int32_t& character)> OnKeyPress;

private:
    Kind FKind;
    bool FSorted;
    bool FQuiet = false;
};

}  // namespace platform
